#include <gtest/gtest.h>

#include <QMap>
#include <QRandomGenerator>
#include <QSet>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/LoopTrack.h"
#include "Core/Playlist.h"
#include "Core/SoundGroup.h"
#include "tests/support/TempHome.h"

using namespace vorodudov;

namespace {

LoopTrack track(const QString& id, const QString& group) {
    LoopTrack t;
    t.id = id;
    t.group = group;
    t.title = id;
    t.file = id + ".wav";
    t.seconds = 30;
    return t;
}

QStringList ids(const QList<LoopTrack>& tracks) {
    QStringList result;
    for (const auto& t : tracks) result.append(t.id);
    return result;
}

}  // namespace

TEST(LoopTrackTest, JsonKeepsKeyOrderAndWritesOptionalsOnlyWhenPresent) {
    LoopTrack plain = track("waves_1", "waves");
    EXPECT_EQ(
        json::dump(plain.toJson()),
        R"({"id":"waves_1","group":"waves","title":"waves_1","file":"waves_1.wav","seconds":30.0})");

    LoopTrack full = plain;
    full.composer = "C";
    full.localized = QMap<QString, LoopTrack::Names>{{"ko", {"파도", std::nullopt}}};
    full.cover = "waves";
    EXPECT_EQ(
        json::dump(full.toJson()),
        R"({"id":"waves_1","group":"waves","title":"waves_1","file":"waves_1.wav","seconds":30.0,)"
        R"("composer":"C","localized":{"ko":{"title":"파도"}},"cover":"waves"})");
    EXPECT_EQ(LoopTrack::fromJson(full.toJson()), full);
    EXPECT_EQ(LoopTrack::decodeCatalog(LoopTrack::encodeCatalog({plain, full})),
              (QList<LoopTrack>{plain, full}));
}

TEST(LoopTrackTest, DecodingIsStrictAndOneBadEntrySpoilsTheCatalog) {
    const QByteArray good =
        R"({"id":"a","group":"jazz","title":"A","file":"a.wav","seconds":12,"extra":[1],)"
        R"("composer":null,"localized":{"ko":{"title":null,"composer":"작곡"}},"cover":null})";
    const auto decoded = LoopTrack::decodeCatalog("[" + good + "]");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1);
    const LoopTrack& a = decoded->first();
    EXPECT_EQ(a.seconds, 12.0);  // an integer is a number too
    EXPECT_FALSE(a.composer);
    EXPECT_FALSE(a.cover);
    ASSERT_TRUE(a.localized);
    EXPECT_FALSE(a.localized->value("ko").title);
    EXPECT_EQ(a.localized->value("ko").composer, "작곡");

    for (const char* bad : {
             R"({"group":"jazz","title":"B","file":"b.wav","seconds":1})",  // no id
             R"({"id":"b","group":"jazz","title":"B","file":"b.wav"})",     // no seconds
             R"({"id":"b","group":"jazz","title":"B","file":"b.wav","seconds":"1"})",
             R"({"id":7,"group":"jazz","title":"B","file":"b.wav","seconds":1})",
             R"({"id":"b","group":"jazz","title":"B","file":"b.wav","seconds":1,"cover":3})",
             R"({"id":"b","group":"jazz","title":"B","file":"b.wav","seconds":1,"localized":[]})",
             R"({"id":"b","group":"jazz","title":null,"file":"b.wav","seconds":1})",
         }) {
        EXPECT_FALSE(LoopTrack::decodeCatalog("[" + good + "," + bad + "]")) << bad;
    }
    EXPECT_FALSE(LoopTrack::decodeCatalog(good));  // not an array
    EXPECT_FALSE(LoopTrack::decodeCatalog("[1e999]"));
    EXPECT_EQ(LoopTrack::decodeCatalog("[]"), QList<LoopTrack>{});
}

TEST(LoopTrackTest, EqualityAndHashCoverEveryFieldAndTreatSignedZeroAlike) {
    LoopTrack a = track("a", "jazz");
    a.seconds = 0.0;
    LoopTrack b = a;
    b.seconds = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    QList<LoopTrack> variants;
    for (int field = 0; field < 8; ++field) {
        LoopTrack v = a;
        switch (field) {
            case 0:
                v.id = "x";
                break;
            case 1:
                v.group = "x";
                break;
            case 2:
                v.title = "x";
                break;
            case 3:
                v.file = "x";
                break;
            case 4:
                v.seconds = 1;
                break;
            case 5:
                v.composer = "";
                break;  // present but empty differs from absent
            case 6:
                v.localized = QMap<QString, LoopTrack::Names>{};
                break;
            case 7:
                v.cover = "";
                break;
        }
        EXPECT_NE(v, a) << field;
        variants.append(v);
    }
    QSet<LoopTrack> set(variants.cbegin(), variants.cend());
    set.insert(a);
    set.insert(b);
    EXPECT_EQ(set.size(), 9);
}

TEST(LoopTrackTest, NamedTakesOnlyWhatTheLanguageGives) {
    LoopTrack t = track("a", "baroque");
    t.title = "Air";
    t.composer = "Bach";
    t.localized = QMap<QString, LoopTrack::Names>{{"ko", {"아리아", std::nullopt}},
                                                  {"en", {std::nullopt, "J. S. Bach"}}};
    const LoopTrack ko = t.named(QString("ko"));
    EXPECT_EQ(ko.title, "아리아");
    EXPECT_EQ(ko.composer, "Bach");
    EXPECT_EQ(ko.localized, t.localized);
    const LoopTrack en = t.named(QString("en"));
    EXPECT_EQ(en.title, "Air");
    EXPECT_EQ(en.composer, "J. S. Bach");
    for (const std::optional<QString>& code :
         {std::optional<QString>(), std::optional<QString>("ja"), std::optional<QString>("ko-KR"),
          std::optional<QString>("KO"), std::optional<QString>("")}) {
        EXPECT_EQ(t.named(code), t) << code.value_or("<none>").toStdString();
    }
    LoopTrack bare = track("b", "jazz");
    EXPECT_EQ(bare.named(QString("ko")), bare);
}

TEST(SoundGroupTest, TheTwentyThreeGroupsInOrderWithTheirKinds) {
    struct Row {
        const char* raw;
        const char* label;
        char kind;  // s silence, m music, a ambience, c classical, f folk
        const char* symbol;
    };
    const Row rows[] = {
        {"none", "Sound off", 's', "speaker.slash"},
        {"mix", "Random mix", 'm', "shuffle"},
        {"waves", "Waves", 'a', "water.waves"},
        {"rain", "Rain", 'a', "cloud.rain"},
        {"fire", "Fire", 'a', "flame"},
        {"jazz", "Jazz", 'm', "pianokeys"},
        {"lofi", "Lo-fi", 'm', "cup.and.saucer"},
        {"ancient", "Ancient", 'c', "music.note"},
        {"renaissance", "Renaissance", 'c', "music.note"},
        {"baroque", "Baroque", 'c', "music.note"},
        {"classical", "Classical", 'c', "music.note"},
        {"romantic", "Romantic", 'c', "music.note"},
        {"lateromantic", "Late Romantic", 'c', "music.note"},
        {"impressionism", "Impressionism", 'c', "music.note"},
        {"ragtime", "Ragtime", 'c', "music.note"},
        {"japan", "Japanese folk", 'f', "globe.asia.australia"},
        {"china", "Chinese folk", 'f', "globe.asia.australia"},
        {"southasia", "South Asian folk", 'f', "globe.asia.australia"},
        {"westasia", "West Asian folk", 'f', "globe.europe.africa"},
        {"africa", "African folk", 'f', "globe.europe.africa"},
        {"europe", "European folk", 'f', "globe.europe.africa"},
        {"americas", "Folk of the Americas", 'f', "globe.americas"},
        {"oceania", "Oceanian folk", 'f', "globe.asia.australia"},
    };
    const QList<SoundGroup> all = SoundGroup::allCases();
    ASSERT_EQ(all.size(), 23);
    QSet<size_t> hashes;
    for (int i = 0; i < 23; ++i) {
        const Row& row = rows[i];
        const SoundGroup g = all[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(g.rawValue(), row.raw);
        EXPECT_EQ(g.id(), row.raw);
        EXPECT_EQ(SoundGroup::fromRawValue(row.raw), g);
        EXPECT_EQ(g.labelKey(), row.label);
        EXPECT_EQ(g.symbol(), row.symbol);
        EXPECT_EQ(g.isASMR(), row.kind == 'a');
        EXPECT_EQ(g.isMusic(), row.kind == 'm' || row.kind == 'c' || row.kind == 'f');
        EXPECT_EQ(g.isClassical(), row.kind == 'c');
        EXPECT_EQ(g.isFolk(), row.kind == 'f');
        hashes.insert(qHash(g));
    }
    EXPECT_EQ(hashes.size(), 23u);
}

TEST(SoundGroupTest, LabelsFollowTheInterfaceLanguage) {
    auto& store = tolvi::test::languageStore();
    store.setText(AppLanguage::key, "ko");
    EXPECT_EQ(SoundGroup(SoundGroup::none).label(), "소리 끔");
    EXPECT_EQ(SoundGroup(SoundGroup::americas).label(), "아메리카 민요");
    // Every group has its own Korean label.
    QSet<QString> korean;
    for (SoundGroup g : SoundGroup::allCases()) {
        EXPECT_NE(g.label(), g.labelKey()) << g.rawValue().toStdString();
        korean.insert(g.label());
    }
    EXPECT_EQ(korean.size(), 23);
    store.setText(AppLanguage::key, "en");
    EXPECT_EQ(SoundGroup(SoundGroup::lateromantic).label(), "Late Romantic");
    store.remove(AppLanguage::key);
}

TEST(SoundGroupTest, RawValuesAndLegacyValues) {
    struct Case {
        const char* stored;
        std::optional<SoundGroup> raw;    // fromRawValue
        std::optional<SoundGroup> saved;  // saved
    };
    const Case cases[] = {
        {"mix", SoundGroup::mix, SoundGroup::mix},
        {"none", SoundGroup::none, SoundGroup::none},
        {"oceania", SoundGroup::oceania, SoundGroup::oceania},
        {"korea", std::nullopt, SoundGroup::japan},
        {"eastasia", std::nullopt, SoundGroup::japan},
        {"postimpressionism", std::nullopt, SoundGroup::lateromantic},
        {"traderoutes", std::nullopt, SoundGroup::westasia},
        {"oceans", std::nullopt, SoundGroup::europe},
        {"debussy", std::nullopt, SoundGroup::impressionism},
        {"ravel", std::nullopt, SoundGroup::impressionism},
        {"bach", std::nullopt, SoundGroup::baroque},
        {"chopin", std::nullopt, SoundGroup::romantic},
        {"Mix", std::nullopt, std::nullopt},
        {"KOREA", std::nullopt, std::nullopt},
        {" waves", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"Sound off", std::nullopt, std::nullopt},
        {"lo-fi", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SoundGroup::fromRawValue(c.stored), c.raw) << c.stored;
        EXPECT_EQ(SoundGroup::saved(c.stored), c.saved) << c.stored;
    }
}

TEST(PlaylistTest, TracksOfEveryKindOfGroup) {
    const QList<LoopTrack> catalog = {
        track("j1", "jazz"),    track("w1", "waves"),   track("n1", "none"),
        track("b1", "baroque"), track("x1", "unknown"), track("m1", "mix"),
        track("r1", "rain"),    track("f1", "fire"),    track("j2", "jazz"),
        track("k1", "korea"),   track("o1", "oceania"), track("l1", "lofi"),
        track("w1", "waves"),  // a duplicate stays
        track("J3", "Jazz"),
    };
    struct Case {
        SoundGroup group;
        QStringList expected;
    };
    const Case cases[] = {
        {SoundGroup::mix, {"j1", "b1", "m1", "j2", "o1", "l1"}},
        {SoundGroup::jazz, {"j1", "j2"}},
        {SoundGroup::waves, {"w1", "w1"}},
        {SoundGroup::none, {"n1"}},
        {SoundGroup::fire, {"f1"}},
        {SoundGroup::japan, {}},  // "korea" is only a stored group value
        {SoundGroup::baroque, {"b1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(Playlist::tracks(c.group, catalog)), c.expected)
            << c.group.rawValue().toStdString();
    }
    EXPECT_TRUE(Playlist::tracks(SoundGroup::mix, {}).isEmpty());
}

TEST(PlaylistTest, NextInListOrder) {
    const QList<LoopTrack> abc = {track("A", "jazz"), track("B", "jazz"), track("C", "jazz")};
    struct Case {
        std::optional<QString> current;
        QList<LoopTrack> tracks;
        bool shuffle;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"A", abc, false, "B"},
        {"C", abc, false, "A"},
        {std::nullopt, abc, false, "A"},
        {"Z", abc, false, "A"},
        {"A", {}, false, std::nullopt},
        {"A", {}, true, std::nullopt},
        {"S", {track("S", "jazz")}, false, "S"},
        {"S", {track("S", "jazz")}, true, "S"},
        {std::nullopt, {track("S", "jazz")}, true, "S"},
    };
    for (const Case& c : cases) {
        QStringList bag{"B", "X"};
        EXPECT_EQ(Playlist::next(c.current, c.tracks, c.shuffle, bag), c.expected)
            << c.current.value_or("<none>").toStdString() << " " << c.shuffle;
        EXPECT_EQ(bag, (QStringList{"B", "X"}));  // untouched without shuffle or with one track
    }
}

TEST(PlaylistTest, ShuffleCleansTheBagThenRefillsWithoutTheCurrentTrack) {
    const QList<LoopTrack> abc = {track("A", "jazz"), track("B", "jazz"), track("C", "jazz")};
    QRandomGenerator random(7);
    QStringList bag{"C", "X", "B"};
    EXPECT_EQ(Playlist::next(QString("B"), abc, true, bag, random), "C");
    EXPECT_TRUE(bag.isEmpty());
    const auto drawn = Playlist::next(QString("C"), abc, true, bag, random);
    ASSERT_TRUE(drawn == "A" || drawn == "B");
    EXPECT_EQ(bag, QStringList{*drawn == "A" ? "B" : "A"});

    // Two tracks alternate.
    const QList<LoopTrack> ab = {track("A", "jazz"), track("B", "jazz")};
    QStringList pair;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Playlist::next(QString("A"), ab, true, pair, random), "B");
        EXPECT_EQ(Playlist::next(QString("B"), ab, true, pair, random), "A");
    }

    // Every track carries the current id: nothing else to draw, and no failure.
    const QList<LoopTrack> same = {track("S", "jazz"), track("S", "jazz")};
    QStringList empty;
    EXPECT_EQ(Playlist::next(QString("S"), same, true, empty, random), "S");
}

TEST(PlaylistTest, ShuffleRoundsPlayEveryTrackOnceAndNeverRepeatAcrossARefill) {
    for (int size : {2, 3, 5, 8}) {
        QList<LoopTrack> tracks;
        for (int i = 0; i < size; ++i) tracks.append(track(QString("t%1").arg(i), "jazz"));
        for (quint32 seed : {1u, 2u, 3u, 42u}) {
            QRandomGenerator random(seed);
            QStringList bag;
            std::optional<QString> current = tracks[seed % size].id;
            QStringList sequence;
            for (int step = 0; step < 40 * size; ++step) {
                current = Playlist::next(current, tracks, true, bag, random);
                ASSERT_TRUE(current);
                if (!sequence.isEmpty()) {
                    ASSERT_NE(*current, sequence.last()) << size << " seed " << seed;
                }
                sequence.append(*current);
            }
            // A round is a refill: every track but the one playing, each once.
            QString before = tracks[seed % size].id;
            for (int start = 0; start + size - 1 <= sequence.size(); start += size - 1) {
                const QStringList round = sequence.mid(start, size - 1);
                EXPECT_EQ(QSet<QString>(round.cbegin(), round.cend()).size(), size - 1);
                EXPECT_FALSE(round.contains(before));
                before = round.last();
            }
        }
    }
}

TEST(PlaylistTest, ShuffleLetsEveryOtherTrackComeFirstAboutEquallyOften) {
    // A draw that can never leave an element in place (one short of the
    // range) still plays each track once a round, but fixes which comes first.
    for (int size = 2; size <= 5; ++size) {
        QList<LoopTrack> tracks;
        for (int i = 0; i < size; ++i) tracks.append(track(QString("t%1").arg(i), "jazz"));
        for (int playing = 0; playing < size; ++playing) {
            SCOPED_TRACE(testing::Message() << size << " tracks, t" << playing << " playing");
            const QString current = tracks[playing].id;
            QRandomGenerator random(quint32(100 * size + playing));
            const int draws = 600 * (size - 1);
            QMap<QString, int> first;
            for (int n = 0; n < draws; ++n) {
                QStringList bag;  // a fresh round each time
                const auto drawn = Playlist::next(current, tracks, true, bag, random);
                ASSERT_TRUE(drawn);
                ++first[*drawn];
            }
            EXPECT_FALSE(first.contains(current));
            for (const LoopTrack& t : tracks) {
                if (t.id == current) continue;
                // 600 expected; a fair draw stays well inside this with the seeds above.
                EXPECT_GT(first.value(t.id), 480) << t.id.toStdString();
                EXPECT_LT(first.value(t.id), 720) << t.id.toStdString();
            }
        }
    }
}

TEST(PlaylistTest, ShuffleIsDrivenByTheGivenRandomSource) {
    QList<LoopTrack> tracks;
    for (int i = 0; i < 10; ++i) tracks.append(track(QString("t%1").arg(i), "jazz"));
    auto draw = [&](quint32 seed) {
        QRandomGenerator random(seed);
        QStringList bag;
        Playlist::next(std::nullopt, tracks, true, bag, random);
        return bag;
    };
    EXPECT_EQ(draw(5), draw(5));
    QSet<QString> orders;
    for (quint32 seed = 0; seed < 20; ++seed) orders.insert(draw(seed).join(','));
    EXPECT_GT(orders.size(), 15);
}

TEST(PlaylistTest, StoredTrackIdResolution) {
    const QList<LoopTrack> catalog = {
        track("ambience_rain-2", "rain"), track("set_track", "jazz"), track("old_track", "jazz"),
        track("x_rain-2", "rain"),        track("lofi_b_c", "lofi"),  track("waves_1", "waves"),
        track("kr_a", "japan"),
    };
    struct Case {
        const char* stored;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"rain_2", "ambience_rain-2"},  // first candidate, first in catalog order
        {"old_track", "old_track"},     // an exact match wins
        {"older_track", "set_track"},   // second candidate
        {"a_b_c", "lofi_b_c"},          // split once: "b_c"
        {"waves_1", "waves_1"},
        {"1", "waves_1"},  // no "_": its own candidate
        {"__a", "kr_a"},   // leading empty parts dropped
        {"a_", "kr_a"},    // nothing after the "_": the part itself
        {"zz_nothing", std::nullopt},
        {"", std::nullopt},
        {"_", std::nullopt},
        {"RAIN_2", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = Playlist::saved(c.stored, catalog);
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.expected) << c.stored;
    }
}
