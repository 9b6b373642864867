#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/MusicLibrary.h"
#include "Core/QtHttp.h"
#include "tests/support/TempHome.h"

using namespace vorodudov;

namespace {

const QString kSha(64, u'a');

LoopTrack downloadable(const QString& id, const QString& file,
                       std::optional<QString> cover = std::nullopt) {
    LoopTrack t;
    t.id = id;
    t.group = "baroque";
    t.title = id;
    t.file = file;
    t.seconds = 60;
    t.cover = std::move(cover);
    return t;
}

class MusicLibraryTest : public ::testing::Test {
protected:
    QString folder() const { return dir_.path() + "/Tolvi/Music"; }

    // Writes `content` as the local copy of `path` and returns a matching entry.
    MusicAsset place(const QString& path, const QByteArray& content) {
        const MusicAsset asset(content.size(), MusicAsset::digest(content));
        QDir().mkpath(folder());
        QFile file(folder() + "/" + asset.objectName(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return asset;
    }

    std::unique_ptr<MusicLibrary> make(
        const QMap<QString, MusicAsset>& manifest,
        std::optional<QUrl> base = QUrl("https://music.example.com/store")) {
        return std::make_unique<MusicLibrary>(manifest, base, folder(), &http_);
    }

    QTemporaryDir dir_;
    QNetworkAccessManager nam_;
    vorodudov::QtHttp http_{&nam_};
};

}  // namespace

TEST_F(MusicLibraryTest, ManifestKeepsOnlyValidEntries) {
    const QString upper = QString(63, u'a') + "A";
    struct Case {
        QString path;
        MusicAsset asset;
        bool kept;
    };
    const Case cases[] = {
        {"audio/raraza/ok.m4a", {1, kSha}, true},
        {"covers/ok.jpg", {5'000'000'000LL, kSha}, true},
        {"thumbnails/a.b.jpg", {1, kSha}, true},
        {"audio/raraza/zero.m4a", {0, kSha}, false},
        {"audio/raraza/negative.m4a", {-1, kSha}, false},
        {"audio/raraza/short.m4a", {1, QString(63, u'a')}, false},
        {"audio/raraza/long.m4a", {1, QString(65, u'a')}, false},
        {"audio/raraza/upper.m4a", {1, upper}, false},
        {"audio/raraza/nothex.m4a", {1, QString(63, u'a') + "g"}, false},
        {"audio/raraza/caps.M4A", {1, kSha}, false},
        {"audio/raraza/other.mp3", {1, kSha}, false},
        {"audio/raraza/none", {1, kSha}, false},
        {"audio/raraza.m4a/none", {1, kSha}, false},  // a dot only in a folder
        {"audio/raraza/trailing.", {1, kSha}, false},
        {"covers/x.jpeg", {1, kSha}, false},
    };
    QMap<QString, MusicAsset> manifest;
    QStringList kept;
    for (const Case& c : cases) {
        manifest.insert(c.path, c.asset);
        if (c.kept) kept.append(c.path);
        EXPECT_EQ(c.asset.isValid(c.path), c.kept) << c.path.toStdString();
    }
    const auto library = make(manifest);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(library->manifest().keys(), kept);
    EXPECT_TRUE(library->available().isEmpty());
    EXPECT_FALSE(QDir(folder()).exists());  // the scan never creates the folder
}

TEST_F(MusicLibraryTest, ManifestJsonIsStrict) {
    const auto manifest = MusicAsset::decodeManifest(
        R"({"audio/raraza/a.m4a":{"bytes":12,"sha256":"ab"},"covers/c.jpg":{"sha256":"cd","bytes":1,"x":0}})");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->value("audio/raraza/a.m4a"), MusicAsset(12, "ab"));
    EXPECT_EQ(manifest->value("covers/c.jpg"), MusicAsset(1, "cd"));
    EXPECT_EQ(MusicAsset::decodeManifest(MusicAsset::encodeManifest(*manifest)), manifest);
    EXPECT_EQ(json::dump(MusicAsset(3, "ef").toJson()), R"({"bytes":3,"sha256":"ef"})");
    for (const char* bad :
         {R"([])", R"({"a.m4a":{"bytes":1.5,"sha256":"ab"}})",
          R"({"a.m4a":{"bytes":"1","sha256":"ab"}})", R"({"a.m4a":{"bytes":1}})",
          R"({"a.m4a":{"bytes":1e30,"sha256":"ab"}})", R"({"a.m4a":null})", "{"}) {
        EXPECT_FALSE(MusicAsset::decodeManifest(bad)) << bad;
    }
    EXPECT_EQ(MusicAsset::decodeManifest("{}"), (QMap<QString, MusicAsset>{}));
}

TEST_F(MusicLibraryTest, ObjectNamesComeFromTheDigestAndExtensionOnly) {
    const MusicAsset asset(1, kSha);
    EXPECT_EQ(asset.objectName("audio/raraza/jazz/x.m4a"), kSha + ".m4a");
    EXPECT_EQ(asset.objectName("covers/a.b.jpg"), kSha + ".jpg");
    // A hostile path never reaches the file system: only its validated extension does.
    QMap<QString, MusicAsset> manifest{{"audio/raraza/../../../../etc/passwd.m4a", asset},
                                       {"/abs/olute.jpg", asset}};
    const auto library = make(manifest);
    EXPECT_EQ(library->manifest().size(), 2);
    for (const QString& path : manifest.keys()) {
        EXPECT_EQ(library->remoteURL(path)->path(), "/store/objects/" + asset.objectName(path));
    }
}

TEST_F(MusicLibraryTest, BaseAddressRules) {
    using Rule = MusicLibrary::AddressRule;
    struct Case {
        const char* url;
        bool https;     // taken by default
        bool loopback;  // taken when tests allow loopback http
    };
    const Case cases[] = {
        {"https://music.example.com/store", true, true},
        {"https://music.example.com", true, true},
        {"https://127.0.0.1:8443/", true, true},
        {"http://music.example.com/store", false, false},
        {"http://127.0.0.1:8080/", false, true},
        {"http://[::1]:8080/", false, true},
        {"http://localhost/", false, true},
        {"http://127.0.0.1.example.com/", false, false},
        {"http://10.0.0.1/", false, false},
        // All of 127.0.0.0/8, also written as IPv4 inside IPv6; other mapped addresses are not.
        {"http://127.9.9.9/", false, true},
        {"http://[::ffff:127.0.0.1]/", false, true},
        {"http://[::ffff:10.0.0.1]/", false, false},
        {"http://[::2]/", false, false},
        {"ftp://music.example.com/", false, false},
        {"file:///srv/music", false, false},
        {"https:///nohost", false, false},
        {"https:", false, false},
        {"music.example.com/store", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(MusicLibrary::acceptsBaseURL(url), c.https) << c.url;
        EXPECT_EQ(MusicLibrary::acceptsBaseURL(url, Rule::httpsOrLoopbackHttp), c.loopback)
            << c.url;
        const MusicLibrary library({{"covers/a.jpg", {1, kSha}}}, url, folder(), &http_);
        EXPECT_EQ(library.baseURL().has_value(), c.https) << c.url;
        EXPECT_EQ(library.remoteURL("covers/a.jpg").has_value(), c.https) << c.url;
    }
    const MusicLibrary none({{"covers/a.jpg", {1, kSha}}}, std::nullopt, folder(), &http_);
    EXPECT_FALSE(none.remoteURL("covers/a.jpg"));
}

TEST_F(MusicLibraryTest, RemoteAddresses) {
    const QMap<QString, MusicAsset> manifest{{"audio/raraza/a.m4a", {1, kSha}},
                                             {"thumbnails/c.jpg", {1, kSha}}};
    struct Case {
        const char* base;
        const char* expected;
    };
    const Case cases[] = {
        {"https://h.example/store", "https://h.example/store/objects/%1.m4a"},
        {"https://h.example/store/", "https://h.example/store/objects/%1.m4a"},
        {"https://h.example", "https://h.example/objects/%1.m4a"},
        {"https://h.example:8443/a/b?k=v", "https://h.example:8443/a/b/objects/%1.m4a?k=v"},
    };
    for (const Case& c : cases) {
        const auto library = make(manifest, QUrl(c.base));
        EXPECT_EQ(library->remoteURL("audio/raraza/a.m4a"), QUrl(QString(c.expected).arg(kSha)))
            << c.base;
        EXPECT_EQ(library->remoteURL("thumbnails/c.jpg")->fileName(), kSha + ".jpg");
        EXPECT_FALSE(library->remoteURL("audio/raraza/missing.m4a"));
    }
}

TEST_F(MusicLibraryTest, LaunchScanComparesSizesOnly) {
    const MusicAsset right = place("audio/raraza/right.m4a", "right content");
    const MusicAsset wrong = place("audio/raraza/wrong.m4a", "short");
    // Right size, other content: counted, as the scan reads no content.
    const MusicAsset unread(13, QString(64, u'0'));
    QFile other(folder() + "/" + unread.objectName("audio/raraza/unread.m4a"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(QByteArray(13, 'x'));
    other.close();
    // A folder with the object's name is no file.
    const MusicAsset dirAsset(4096, QString(64, u'd'));
    QDir().mkpath(folder() + "/" + dirAsset.objectName("covers/d.jpg"));
    const QMap<QString, MusicAsset> manifest{
        {"audio/raraza/right.m4a", right},
        {"audio/raraza/unread.m4a", unread},
        {"audio/raraza/wrong.m4a", MusicAsset(wrong.bytes + 1, wrong.sha256)},
        {"audio/raraza/missing.m4a", {3, QString(64, u'e')}},
        {"covers/d.jpg", dirAsset},
    };
    const auto library = make(manifest);
    EXPECT_EQ(library->available(),
              (QSet<QString>{"audio/raraza/right.m4a", "audio/raraza/unread.m4a"}));
}

TEST_F(MusicLibraryTest, PathsOfTracks) {
    const QList<LoopTrack> tracks = {
        downloadable("b", "raraza/baroque/b.m4a", "shared"),
        downloadable("shipped", "waves_1.wav", "waves"),
        downloadable("a", "raraza/baroque/a.m4a", "shared"),
        downloadable("c", "raraza/baroque/c.m4a"),
        downloadable("a2", "raraza/baroque/a.m4a"),
        downloadable("prefix", "rarazaX/d.m4a"),
    };
    EXPECT_EQ(MusicLibrary::paths(tracks),
              (QStringList{"audio/raraza/baroque/a.m4a", "audio/raraza/baroque/b.m4a",
                           "audio/raraza/baroque/c.m4a", "covers/shared.jpg"}));
    EXPECT_TRUE(MusicLibrary::paths({tracks[1]}).isEmpty());
    EXPECT_TRUE(MusicLibrary::paths({}).isEmpty());
}

TEST_F(MusicLibraryTest, ContainsLocalCopiesAndShippedTracks) {
    const MusicAsset a = place("audio/raraza/a.m4a", "aaaa");
    const auto library = make({{"audio/raraza/a.m4a", a}, {"audio/raraza/b.m4a", {9, kSha}}});
    EXPECT_TRUE(library->contains(downloadable("a", "raraza/a.m4a")));
    EXPECT_FALSE(library->contains(downloadable("b", "raraza/b.m4a")));
    EXPECT_FALSE(library->contains(downloadable("x", "raraza/x.m4a")));
    const auto empty = make({});
    EXPECT_TRUE(empty->contains(downloadable("shipped", "waves_1.wav")));
}

TEST_F(MusicLibraryTest, LocalAddressDropsAFileThatVanished) {
    const MusicAsset a = place("audio/raraza/a.m4a", "aaaa");
    const auto library = make({{"audio/raraza/a.m4a", a}, {"covers/c.jpg", {1, kSha}}});
    QSignalSpy changed(library.get(), &MusicLibrary::availableChanged);
    EXPECT_EQ(library->localURL("audio/raraza/a.m4a"),
              QUrl::fromLocalFile(folder() + "/" + a.sha256 + ".m4a"));
    EXPECT_FALSE(library->localURL("covers/c.jpg"));         // not available
    EXPECT_FALSE(library->localURL("audio/raraza/zz.m4a"));  // not in the manifest
    EXPECT_EQ(changed.count(), 0);

    QFile::remove(folder() + "/" + a.sha256 + ".m4a");
    EXPECT_FALSE(library->localURL("audio/raraza/a.m4a"));
    EXPECT_TRUE(library->available().isEmpty());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(library->localURL("audio/raraza/a.m4a"));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(MusicLibraryTest, RemoveDeletesCopiesAndClearsPathsWhoseFilesAreGone) {
    const MusicAsset a = place("audio/raraza/a.m4a", "aaaa");
    const MusicAsset b = place("audio/raraza/b.m4a", "bbbbb");
    const MusicAsset cover = place("covers/s.jpg", "cover");
    const MusicAsset keep = place("audio/raraza/keep.m4a", "keep it");
    const auto library = make({{"audio/raraza/a.m4a", a},
                               {"audio/raraza/b.m4a", b},
                               {"covers/s.jpg", cover},
                               {"audio/raraza/keep.m4a", keep}});
    ASSERT_EQ(library->available().size(), 4);
    QFile::remove(folder() + "/" + b.objectName("audio/raraza/b.m4a"));  // gone behind its back

    const auto error =
        library->remove({downloadable("a", "raraza/a.m4a", "s"), downloadable("b", "raraza/b.m4a"),
                         downloadable("unlisted", "raraza/u.m4a", "u")});
    EXPECT_FALSE(error);
    EXPECT_EQ(library->available(), (QSet<QString>{"audio/raraza/keep.m4a"}));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{keep.objectName("audio/raraza/keep.m4a")});
}

TEST_F(MusicLibraryTest, RemoveStopsAtTheFirstDeletionThatFails) {
    const MusicAsset a = place("audio/raraza/a.m4a", "aaaa");
    const MusicAsset c = place("audio/raraza/c.m4a", "cccccc");
    // A folder where b's file should be cannot be deleted as a file.
    const MusicAsset b(5, QString(64, u'b'));
    QDir().mkpath(folder() + "/" + b.objectName("audio/raraza/b.m4a") + "/inside");
    const auto library =
        make({{"audio/raraza/a.m4a", a}, {"audio/raraza/b.m4a", b}, {"audio/raraza/c.m4a", c}});
    const auto error =
        library->remove({downloadable("c", "raraza/c.m4a"), downloadable("b", "raraza/b.m4a"),
                         downloadable("a", "raraza/a.m4a")});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, MusicLibrary::Error::Kind::fileSystem);
    EXPECT_FALSE(error->description().isEmpty());
    // Sorted order: a went, b failed, c was not reached.
    EXPECT_EQ(library->available(), (QSet<QString>{"audio/raraza/c.m4a"}));
    EXPECT_FALSE(QFile::exists(folder() + "/" + a.objectName("audio/raraza/a.m4a")));
    EXPECT_TRUE(QFile::exists(folder() + "/" + c.objectName("audio/raraza/c.m4a")));
}

TEST_F(MusicLibraryTest, ByteCountsAndCompleteness) {
    const MusicAsset a = place("audio/raraza/a.m4a", "aaaa");
    const auto library = make({{"audio/raraza/a.m4a", a},
                               {"audio/raraza/b.m4a", {100, kSha}},
                               {"covers/s.jpg", {10, kSha}}});
    const QList<LoopTrack> tracks = {downloadable("a", "raraza/a.m4a", "s"),
                                     downloadable("b", "raraza/b.m4a", "nocover"),
                                     downloadable("shipped", "waves_1.wav")};
    EXPECT_EQ(library->bytes(tracks, false), 4 + 100 + 10);
    EXPECT_EQ(library->bytes(tracks, true), 100 + 10);
    EXPECT_FALSE(library->isComplete(tracks));
    // A cover without a manifest entry is not a download path.
    EXPECT_TRUE(library->isComplete({downloadable("a", "raraza/a.m4a", "nocover")}));
    // An audio path without one is, and is never complete.
    EXPECT_FALSE(library->isComplete({downloadable("x", "raraza/x.m4a")}));
    EXPECT_TRUE(library->isComplete({downloadable("shipped", "waves_1.wav")}));
    EXPECT_TRUE(library->isComplete({}));
    EXPECT_EQ(library->bytes({downloadable("shipped", "waves_1.wav")}, false), 0);
}

TEST_F(MusicLibraryTest, FailureTextsFollowTheInterfaceLanguage) {
    using F = MusicLibrary::Failure;
    auto& store = tolvi::test::languageStore();
    store.setText(AppLanguage::key, "en");
    EXPECT_EQ(F(F::unavailable).description(), "Music downloads aren't available yet.");
    EXPECT_EQ(F(F::invalidResponse).description(),
              "Couldn't download the playlist. Check your connection and try again.");
    EXPECT_EQ(F(F::damagedFile).description(), "The download was incomplete. Please try again.");
    EXPECT_EQ(MusicLibrary::Error::store(F::damagedFile).description(),
              "The download was incomplete. Please try again.");
    store.setText(AppLanguage::key, "ko");
    EXPECT_EQ(F(F::unavailable).description(), "음악 다운로드는 아직 사용할 수 없어요.");
    EXPECT_EQ(MusicLibrary::Error::store(F::invalidResponse).description(),
              "재생 목록을 다운로드하지 못했어요. 연결을 확인하고 다시 시도해 주세요.");
    EXPECT_EQ(F(F::damagedFile).description(), "다운로드가 완료되지 않았어요. 다시 시도해 주세요.");
    store.remove(AppLanguage::key);
    EXPECT_EQ(MusicLibrary::Error::store(F::unavailable),
              MusicLibrary::Error::store(F::unavailable));
    EXPECT_NE(MusicLibrary::Error::store(F::unavailable),
              MusicLibrary::Error::store(F::damagedFile));
}

TEST(MusicLibraryFolderTest, TheMusicFolderIsInTheUsersDataFolder) {
    EXPECT_EQ(
        MusicLibrary::defaultDirectory(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tolvi/Music");
    EXPECT_TRUE(MusicLibrary::defaultDirectory().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
}
