#include <QFile>
#include <QSignalSpy>

#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/AppBundle.h"
#include "tests/support/ModelFixture.h"

using namespace vorodudov;
using namespace tolvi;
using tolvi::test::ModelFixture;

namespace {

QStringList ids(const QList<FocusRecord>& records) {
    QStringList out;
    for (const auto& r : records) out << r.id;
    return out;
}

}  // namespace

using ModelState = ModelFixture;

TEST_F(ModelState, CreationFromAnEmptyStoreStoresAtOnce) {
    auto model = makeModel();
    EXPECT_FALSE(model->session().running());
    EXPECT_EQ(model->session().duration, 1500);
    EXPECT_TRUE(model->records().isEmpty());
    EXPECT_TRUE(model->recordingEnabled());
    EXPECT_TRUE(model->notificationsEnabled());
    EXPECT_TRUE(model->completionSound());
    EXPECT_TRUE(model->breakMusic());
    EXPECT_FALSE(model->detailsEnabled());
    EXPECT_FALSE(model->repeatOne());
    EXPECT_FALSE(model->notificationsAllowed());
    EXPECT_TRUE(model->notice().isEmpty());
    EXPECT_EQ(model->now(), clock.now());

    EXPECT_EQ(store->boolean("native.recording"), true);
    EXPECT_EQ(storedSession(), model->session());
    EXPECT_EQ(store->data("native.records"), QByteArray("[]"));
    EXPECT_FALSE(store->contains("native.notifications"));
}

TEST_F(ModelState, SettingFlagsAndTheirDefaults) {
    struct Case {
        std::function<void()> write;
        bool recording, details, notifications, completionSound, breakMusic, repeatOne;
    };
    const Case cases[] = {
        {[&] { store->setText("native.recording", "NO"); }, true, false, true, true, true, false},
        {[&] { store->setInteger("native.recording", 0); }, true, false, true, true, true, false},
        {[&] { store->setBoolean("native.recording", false); }, false, false, true, true, true,
         false},
        {[&] {
             store->setBoolean("native.notifications", false);
             store->setBoolean("native.completionSound", false);
             store->setBoolean("native.breakMusic", false);
         },
         true, false, false, false, false, false},
        // The two flags that default to off take the store's Boolean reading.
        {[&] {
             store->setText("native.details", "YES");
             store->setInteger("native.repeatOne", 2);
         },
         true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        for (const char* key :
             {"native.recording", "native.details", "native.notifications",
              "native.completionSound", "native.breakMusic", "native.repeatOne"}) {
            store->remove(key);
        }
        c.write();
        auto model = makeModel();
        EXPECT_EQ(model->recordingEnabled(), c.recording);
        EXPECT_EQ(model->detailsEnabled(), c.details);
        EXPECT_EQ(model->notificationsEnabled(), c.notifications);
        EXPECT_EQ(model->completionSound(), c.completionSound);
        EXPECT_EQ(model->breakMusic(), c.breakMusic);
        EXPECT_EQ(model->repeatOne(), c.repeatOne);
    }
}

TEST_F(ModelState, StoredSessionWhoseEndHasPassed) {
    struct Case {
        const char* name;
        std::optional<FocusPlan> plan;
        double endedAgo;
        FocusPhase phase;
        bool running;
        std::int64_t left;
    };
    const Case cases[] = {
        {"focus ended, no plan", {}, 60, FocusPhase::rest, false, 300},
        {"focus ended, automatic break still running", FocusPlan{25, 5, true}, 60, FocusPhase::rest,
         true, 240},
        {"focus ended, automatic break over too", FocusPlan{30, 5, true}, 400, FocusPhase::focus,
         false, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusSession s;
        s.savedPlan = c.plan;
        s.ends = clock.now() - c.endedAgo;
        store->setData("native.session", s.encode());
        auto model = makeModel();
        EXPECT_EQ(model->session().phase, c.phase);
        EXPECT_EQ(model->session().running(), c.running);
        EXPECT_EQ(model->session().left(clock.now()), c.left);
        EXPECT_EQ(model->session().completed, 1);
        EXPECT_NE(model->session().id, s.id);
        EXPECT_TRUE(model->notice().isEmpty());
        EXPECT_EQ(storedSession(), model->session());
    }
}

TEST_F(ModelState, UnreadableSessionFallsBackToTheDefault) {
    for (const QByteArray& data :
         {QByteArray("{\"id\":"), QByteArray("null"), QByteArray("\xff\xfe"),
          QByteArray(R"({"id":"X","phase":"focus","duration":1e300})")}) {
        store->setData("native.session", data);
        auto model = makeModel();
        EXPECT_EQ(model->session().duration, 1500);
        EXPECT_FALSE(model->session().running());
    }
}

TEST_F(ModelState, CutShortRecordIsFoldedIn) {
    struct Case {
        const char* name;
        QString activeID;
        double activeSeconds;
        int stored;  // records already stored, ids r0, r1, ...
        QStringList expectedIDs;
        double secondsOfActiveID;
    };
    const Case cases[] = {
        {"less time keeps the stored one", "r1", 10, 3, {"r0", "r1", "r2"}, 20},
        {"equal time keeps the stored one", "r1", 20, 3, {"r0", "r1", "r2"}, 20},
        {"more time replaces it in place", "r1", 30, 3, {"r0", "r1", "r2"}, 30},
        {"a new id goes to the front", "new", 5, 3, {"new", "r0", "r1", "r2"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<FocusRecord> list;
        for (int i = 0; i < c.stored; ++i) list << record(QString("r%1").arg(i), 20);
        store->setData("native.records", FocusRecord::encodeList(list));
        store->setData("native.activeRecord", record(c.activeID, c.activeSeconds).encode());
        auto model = makeModel();
        EXPECT_EQ(ids(model->records()), c.expectedIDs);
        for (const auto& r : model->records()) {
            if (r.id == c.activeID) {
                EXPECT_DOUBLE_EQ(r.total(), c.secondsOfActiveID);
            }
        }
        EXPECT_FALSE(store->contains("native.activeRecord"));
        EXPECT_EQ(ids(storedRecords()), c.expectedIDs);
    }
}

TEST_F(ModelState, CutShortRecordMakesA101stUntilTheNextHandOver) {
    QList<FocusRecord> list;
    for (int i = 0; i < 100; ++i) list << record(QString("r%1").arg(i), 20);
    store->setData("native.records", FocusRecord::encodeList(list));
    store->setData("native.activeRecord", record("cut", 5).encode());
    auto model = makeModel();
    ASSERT_EQ(model->records().size(), 101);
    EXPECT_EQ(model->records().first().id, "cut");
    EXPECT_EQ(storedRecords().size(), 101);
    model->handOver(record("next", 7));
    ASSERT_EQ(model->records().size(), 100);
    EXPECT_EQ(model->records().first().id, "next");
    EXPECT_EQ(model->records().last().id, "r97");
    EXPECT_EQ(storedRecords().size(), 100);
}

// A history or a running record that cannot be read, whatever its kind, is
// kept under its ".unreadable" key before anything writes over it.
TEST_F(ModelState, UnreadableStoredRecordsAreKeptBeforeAnythingOverwritesThem) {
    using Value = DefaultsStore::Value;
    using Kind = DefaultsStore::Kind;
    const QByteArray good = FocusRecord::encodeList({record("r0", 20)});
    struct Case {
        const char* name;
        std::optional<Value> records;
        std::optional<Value> active;
        QStringList expectedIDs;
    };
    const Case cases[] = {
        {"history as a text", Value{Kind::Text, QString::fromLatin1(good)}, {}, {}},
        {"history as an integer", Value{Kind::Integer, qint64(5)}, {}, {}},
        {"history as a double", Value{Kind::Real, 1.5}, {}, {}},
        {"history as a Boolean", Value{Kind::Boolean, true}, {}, {}},
        {"running record cut off",
         Value{Kind::Data, good},
         Value{Kind::Data, QByteArray("{\"id\":")},
         {"r0"}},
        {"running record as a text",
         Value{Kind::Data, good},
         Value{Kind::Text, QString::fromLatin1(record("cut", 5).encode())},
         {"r0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* key : {"native.records", "native.records.unreadable",
                                "native.activeRecord", "native.activeRecord.unreadable"}) {
            store->remove(key);
        }
        if (c.records) store->setValue("native.records", *c.records);
        if (c.active) store->setValue("native.activeRecord", *c.active);
        auto model = makeModel();
        EXPECT_EQ(ids(model->records()), c.expectedIDs);
        EXPECT_EQ(ids(storedRecords()), c.expectedIDs);
        if (c.records->kind != Kind::Data) {
            EXPECT_EQ(store->value("native.records.unreadable"), c.records);
        }
        if (c.active) {
            EXPECT_EQ(store->value("native.activeRecord.unreadable"), c.active);
            // The key itself stays for a later version to read.
            EXPECT_EQ(store->value("native.activeRecord"), c.active);
            // The next phase writes over it; the copy stays.
            model->start();
            clock.advance(5);
            model->tick();
            EXPECT_NE(store->value("native.activeRecord"), c.active);
            EXPECT_EQ(store->value("native.activeRecord.unreadable"), c.active);
        }
    }
}

TEST_F(ModelState, HandOverReplacesInPlaceOrInsertsAtTheFront) {
    auto model = makeModel();
    QSignalSpy spy(model.get(), &TolviModel::recordsChanged);
    model->handOver(record("a", 10));
    model->handOver(record("b", 10));
    model->handOver(record("a", 99));  // stays where it is
    EXPECT_EQ(ids(model->records()), (QStringList{"b", "a"}));
    EXPECT_DOUBLE_EQ(model->records().at(1).total(), 99);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(ids(storedRecords()), (QStringList{"b", "a"}));
}

TEST_F(ModelState, DamagedRecordListKeepsTheGoodRecordsAndTheData) {
    const QByteArray good = FocusRecord::encodeList({record("r0", 20), record("r1", 30)});
    // A list with one damaged record in the middle.
    QByteArray damaged = good;
    damaged.insert(good.indexOf("},{") + 2, R"({"id":5},)");
    store->setData("native.records", damaged);
    auto model = makeModel();
    EXPECT_EQ(ids(model->records()), (QStringList{"r0", "r1"}));
    EXPECT_EQ(store->data("native.records.unreadable"), damaged);
    model->persist();
    model->handOver(record("r2", 5));
    EXPECT_EQ(ids(storedRecords()), (QStringList{"r2", "r0", "r1"}));
    EXPECT_EQ(store->data("native.records.unreadable"), damaged);

    // A later damage never replaces the first copy.
    const QByteArray cut = good.left(good.size() / 2);
    store->setData("native.records", cut);
    auto again = makeModel();
    EXPECT_EQ(store->data("native.records.unreadable"), damaged);
    EXPECT_EQ(store->data("native.records.unreadable.2"), cut);
}

TEST_F(ModelState, SettersTellOnlyOfChanges) {
    auto model = makeModel();
    QSignalSpy breakMusic(model.get(), &TolviModel::breakMusicChanged);
    QSignalSpy notice(model.get(), &TolviModel::noticeChanged);
    QSignalSpy session(model.get(), &TolviModel::sessionChanged);
    QSignalSpy storeSpy(store.get(), &DefaultsStore::changed);

    model->setBreakMusic(true);  // same value: stored, nobody told
    EXPECT_EQ(breakMusic.count(), 0);
    EXPECT_EQ(store->boolean("native.breakMusic"), true);
    model->setBreakMusic(false);
    EXPECT_EQ(breakMusic.count(), 1);
    EXPECT_EQ(store->boolean("native.breakMusic"), false);

    model->setNotice("x");
    model->setNotice("x");
    EXPECT_EQ(notice.count(), 1);

    model->setSession(model->session());  // the session tells on every assignment
    model->setSession(model->session());
    EXPECT_EQ(session.count(), 2);
}

TEST_F(ModelState, LanguageChange) {
    auto model = makeModel();
    EXPECT_EQ(model->language(), AppLanguage::en);
    QSignalSpy spy(model.get(), &TolviModel::languageChanged);
    model->setNotice("something");
    model->setLanguage(AppLanguage::en);  // unchanged: nothing happens
    EXPECT_EQ(model->notice(), "something");
    EXPECT_EQ(spy.count(), 0);
    model->setLanguage(AppLanguage::ko);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(model->notice().isEmpty());
    EXPECT_TRUE(model->notificationStatus().isEmpty());
    EXPECT_EQ(AppLanguage::current(), AppLanguage::ko);
    EXPECT_EQ(store->text("native.language"), "ko");
}

TEST_F(ModelState, AssetLookup) {
    QDir(dir.path()).mkpath("bundle/assets/audio/jazz");
    for (const char* file :
         {"bundle/assets/audio/complete.wav", "bundle/assets/music_manifest.json",
          "bundle/assets/audio/jazz/one.m4a", "bundle/secret.txt"}) {
        QFile f(dir.path() + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    AppBundle::setRoot(dir.path() + "/bundle");
    const QString assets = dir.path() + "/bundle/assets/";
    struct Case {
        QString name, folder;
        std::optional<QString> expected;
    };
    for (const Case& c : {
             Case{"complete.wav", "audio", assets + "audio/complete.wav"},
             Case{"music_manifest.json", "", assets + "music_manifest.json"},
             Case{"jazz/one.m4a", "audio", assets + "audio/jazz/one.m4a"},
             Case{"/jazz//one.m4a", "audio", assets + "audio/jazz/one.m4a"},
             Case{"one.m4a", "audio//jazz/", assets + "audio/jazz/one.m4a"},
             Case{"missing.wav", "audio", std::nullopt},
             Case{"audio", "", std::nullopt},  // a folder is not a resource
             Case{"../secret.txt", "", std::nullopt},
             Case{"secret.txt", "..", std::nullopt},
             Case{"", "audio", std::nullopt},
         }) {
        EXPECT_EQ(TolviModel::asset(c.name, c.folder), c.expected)
            << c.name.toStdString() << " in " << c.folder.toStdString();
    }
    AppBundle::setRoot({});
}

// A history far longer than the model keeps: the model holds the first 100,
// decoded off the thread that built it, and the records arrive with
// `recordsChanged`. What the store holds beyond them stays until the next
// finished record trims the list, as the hand-over always did.
TEST_F(ModelState, ALongHistoryArrivesWithTheRecordsTheModelKeeps) {
    QList<FocusRecord> list;
    for (int i = 0; i < 20000; ++i) list << record(QString("r%1").arg(i), 20 + i % 7);
    store->setData("native.records", FocusRecord::encodeList(list));
    ASSERT_TRUE(store->waitForWrites());
    store = std::make_unique<DefaultsStore>(dir.path() + "/defaults.sqlite3");
    store->setData("native.activeRecord", record("cut", 5).encode());

    auto model = makeLoadingModel();
    QSignalSpy arrived(model.get(), &TolviModel::recordsChanged);
    // Nothing is written over the history before it has arrived.
    model->persist();
    ASSERT_TRUE(arrived.wait(10000));
    EXPECT_TRUE(model->recordsLoaded());
    ASSERT_EQ(model->records().size(), 101);
    EXPECT_EQ(model->records().first().id, "cut");
    EXPECT_EQ(QList<FocusRecord>(model->records().mid(1)), list.first(100));
    EXPECT_FALSE(store->contains("native.activeRecord"));
    EXPECT_EQ(storedRecords().size(), 101);

    model->handOver(record("next", 7));
    EXPECT_EQ(model->records().size(), 100);
    EXPECT_EQ(model->records().last().id, "r97");
    ASSERT_TRUE(store->waitForWrites());
    DefaultsStore reopened(dir.path() + "/defaults.sqlite3");
    EXPECT_EQ(FocusRecord::decodeList(*reopened.data("native.records")).size(), 100);
}

// A phase that was running when Tolvi stopped goes on with its own record,
// however early the clock or the user act: nothing starts a record of its own
// before the stored ones are in.
TEST_F(ModelState, ARunningPhaseGoesOnWithItsRecordEvenBeforeTheRecordsArrive) {
    FocusSession running;
    running.start(clock.now());
    store->setData("native.session", running.encode());
    FocusRecord cut(running.id, clock.now());
    cut.credit("Editor", clock.now(), clock.now() + 30);
    store->setData("native.activeRecord", cut.encode());
    store->setData("native.records", FocusRecord::encodeList({record("older", 20)}));
    clock.advance(40);

    auto model = makeLoadingModel();
    model->tick();
    model->syncActivity();
    ASSERT_TRUE(model->recordsLoaded());
    ASSERT_TRUE(model->activityRecorder().current());
    EXPECT_EQ(model->activityRecorder().current()->id, running.id);
    EXPECT_DOUBLE_EQ(model->activityRecorder().current()->total(), 30);
    EXPECT_EQ(ids(model->records()), (QStringList{running.id, "older"}));
}
