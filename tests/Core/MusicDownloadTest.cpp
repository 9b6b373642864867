#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

#include "Core/MusicLibrary.h"
#include "Core/QtHttp.h"
#include "tests/support/LoopbackHttpServer.h"

using namespace vorodudov;
using tolvi::test::LoopbackHttpServer;
using Error = MusicLibrary::Error;
using Failure = MusicLibrary::Failure;

namespace {

LoopTrack downloadable(const QString& name, std::optional<QString> cover = std::nullopt) {
    LoopTrack t;
    t.id = "baroque_" + name;
    t.group = "baroque";
    t.title = name;
    t.file = "raraza/baroque/" + name + ".m4a";
    t.seconds = 60;
    t.cover = std::move(cover);
    return t;
}

QString audioPath(const QString& name) {
    return "audio/raraza/baroque/" + name + ".m4a";
}

QByteArray content(const QString& name, int size) {
    QByteArray data;
    data.reserve(size);
    while (data.size() < size) data += name.toUtf8() + QByteArray::number(data.size()) + ';';
    data.truncate(size);
    return data;
}

// The outcome handed to a download's completion.
struct Outcome {
    bool done = false;
    std::optional<Error> error;
};

class MusicDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(server_.listen());
        nam_.setProxy(QNetworkProxy::NoProxy);
    }

    QString folder() const { return dir_.path() + "/Tolvi/Music"; }

    // Serves `data` for `path` (or `served` in its place) and lists it in the manifest.
    void offer(const QString& path, const QByteArray& data,
               std::optional<LoopbackHttpServer::Response> served = std::nullopt) {
        const MusicAsset asset(data.size(), MusicAsset::digest(data));
        manifest_.insert(path, asset);
        LoopbackHttpServer::Response response;
        response.body = data;
        server_.setResponse("/objects/" + asset.objectName(path), served.value_or(response));
        files_.insert(path, data);
    }
    QString objectPath(const QString& path) const {
        return "/objects/" + manifest_.value(path).objectName(path);
    }
    QString localFile(const QString& path) const {
        return folder() + "/" + manifest_.value(path).objectName(path);
    }
    void placeLocally(const QString& path, const QByteArray& data) {
        QDir().mkpath(folder());
        QFile file(localFile(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    MusicLibrary& library() {
        if (!library_) {
            library_ =
                std::make_unique<MusicLibrary>(manifest_, server_.baseUrl(), folder(), &http_,
                                               MusicLibrary::AddressRule::httpsOrLoopbackHttp);
        }
        return *library_;
    }

    std::shared_ptr<Outcome> start(const QList<LoopTrack>& tracks,
                                   SoundGroup group = SoundGroup::baroque) {
        auto outcome = std::make_shared<Outcome>();
        library().download(group, tracks, [outcome](std::optional<Error> error) {
            EXPECT_FALSE(outcome->done) << "completed twice";
            outcome->done = true;
            outcome->error = std::move(error);
        });
        return outcome;
    }
    std::optional<Error> run(const QList<LoopTrack>& tracks) {
        const auto outcome = start(tracks);
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 20'000));
        return outcome->error;
    }

    // Every file in the folder, hidden ones included.
    QStringList folderFiles() const {
        QStringList files = QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        files.sort();
        return files;
    }
    // The folder holds exactly the files of `paths`, each complete and verified.
    void expectOnlyVerified(const QStringList& paths) {
        QStringList expected;
        for (const QString& path : paths) {
            expected.append(manifest_.value(path).objectName(path));
            const auto digest = MusicAsset::digestOfFile(localFile(path));
            ASSERT_TRUE(digest) << path.toStdString();
            EXPECT_EQ(digest->sha256, manifest_.value(path).sha256) << path.toStdString();
        }
        expected.sort();
        EXPECT_EQ(folderFiles(), expected);
        EXPECT_EQ(library().available(), QSet<QString>(paths.cbegin(), paths.cend()));
    }

    QTemporaryDir dir_;
    LoopbackHttpServer server_;
    QNetworkAccessManager nam_;
    vorodudov::QtHttp http_{&nam_};
    QMap<QString, MusicAsset> manifest_;
    QMap<QString, QByteArray> files_;
    std::unique_ptr<MusicLibrary> library_;
};

}  // namespace

TEST_F(MusicDownloadTest, FetchesEveryMissingFileInPathOrder) {
    offer(audioPath("a"), content("a", 3000));
    offer(audioPath("b"), content("b", 1000));
    offer("covers/art.jpg", content("art", 1000));
    QSignalSpy progress(&library(), &MusicLibrary::progressChanged);
    QSignalSpy downloading(&library(), &MusicLibrary::downloadingChanged);
    QList<double> seen;
    QObject::connect(&library(), &MusicLibrary::progressChanged,
                     [&] { seen.append(library().progress()); });

    const auto outcome = start({downloadable("b", "art"), downloadable("a")});
    EXPECT_EQ(library().downloading(), SoundGroup(SoundGroup::baroque));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 20'000));
    EXPECT_FALSE(outcome->error);

    EXPECT_EQ(server_.requests(),
              (QStringList{objectPath(audioPath("a")), objectPath(audioPath("b")),
                           objectPath("covers/art.jpg")}));
    EXPECT_EQ(seen, (QList<double>{0.6, 0.8, 1.0}));
    EXPECT_EQ(library().progress(), 1.0);
    EXPECT_FALSE(library().downloading());
    EXPECT_EQ(downloading.count(), 2);  // set, then cleared
    expectOnlyVerified({audioPath("a"), audioPath("b"), "covers/art.jpg"});
    EXPECT_TRUE(library().isComplete({downloadable("b", "art"), downloadable("a")}));
    EXPECT_EQ(library().localURL(audioPath("a")), QUrl::fromLocalFile(localFile(audioPath("a"))));
}

TEST_F(MusicDownloadTest, BadAnswersFailAndLeaveOnlyVerifiedFiles) {
    struct Case {
        const char* name;
        std::function<LoopbackHttpServer::Response(const QByteArray&)> serve;
        std::function<bool(const Error&)> expected;
    };
    using R = LoopbackHttpServer::Response;
    const auto damaged = [](const Error& e) { return e.is(Failure::damagedFile); };
    const auto invalid = [](const Error& e) { return e.is(Failure::invalidResponse); };
    const Case cases[] = {
        {"404", [](const QByteArray&) { return R::answer(404, "gone"); }, invalid},
        {"500", [](const QByteArray&) { return R::answer(500, "oops"); }, invalid},
        {"404 without a body", [](const QByteArray&) { return R::answer(404, QByteArray()); },
         invalid},
        {"wrong digest",
         [](const QByteArray& good) {
             QByteArray bad = good;
             bad[100] = bad[100] ^ 1;
             return R::answer(200, bad);
         },
         damaged},
        {"one byte short", [](const QByteArray& good) { return R::answer(200, good.chopped(1)); },
         damaged},
        {"one byte more", [](const QByteArray& good) { return R::answer(200, good + "x"); },
         damaged},
        {"no length, one byte more",
         [](const QByteArray& good) {
             R r = R::answer(200, good + "x");
             r.declaredLength = -1;
             return r;
         },
         damaged},
        {"a redirect that loops",
         [](const QByteArray& good) {
             const QString self =
                 "/objects/" +
                 MusicAsset(good.size(), MusicAsset::digest(good)).objectName(audioPath("b"));
             R r = R::answer(302, QByteArray());
             r.headers = {{"Location", self.toUtf8()}};
             return r;
         },
         [](const Error& e) {
             return e.kind == Error::Kind::network &&
                    e.code == int(QNetworkReply::TooManyRedirectsError);
         }},
        {"a redirect to where nothing answers",
         [](const QByteArray&) {
             R r = R::answer(301, QByteArray());
             r.headers = {{"Location", "http://127.0.0.1:1/objects/gone.m4a"}};
             return r;
         },
         [](const Error& e) {
             return e.kind == Error::Kind::network &&
                    e.code == int(QNetworkReply::ConnectionRefusedError);
         }},
        {"connection dropped half way",
         [](const QByteArray& good) {
             R r = R::answer(200, good);
             r.sendBytes = good.size() / 2;
             return r;
         },
         [](const Error& e) {
             return e.kind == Error::Kind::network &&
                    e.code == int(QNetworkReply::RemoteHostClosedError);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library_.reset();
        manifest_.clear();
        QDir(folder()).removeRecursively();
        const QByteArray bad = content("bad", 2000);
        offer(audioPath("a"), content("a", 500));
        offer(audioPath("b"), bad, c.serve(bad));
        offer(audioPath("c"), content("c", 700));

        const auto error = run({downloadable("a"), downloadable("b"), downloadable("c")});
        ASSERT_TRUE(error);
        EXPECT_TRUE(c.expected(*error))
            << int(error->kind) << " " << error->code << " " << error->description().toStdString();
        // "a" came before the failure and stays; "c" was never asked for.
        expectOnlyVerified({audioPath("a")});
        EXPECT_FALSE(server_.requests().contains(objectPath(audioPath("c"))));
        EXPECT_FALSE(library().downloading());
        EXPECT_DOUBLE_EQ(library().progress(), 500.0 / 3200.0);
    }
}

TEST_F(MusicDownloadTest, AnOversizedTransferStopsAtOnce) {
    // The server sends a chunk far beyond the manifest size, then waits: a
    // client that read on would hang here until the timeout.
    LoopbackHttpServer::Response flood;
    flood.body = QByteArray(4 << 20, 'z');
    flood.sendBytes = 256 * 1024;
    flood.stallAfterSending = true;
    offer(audioPath("a"), content("a", 1000), flood);
    QSignalSpy left(&server_, &LoopbackHttpServer::clientLeftEarly);

    QElapsedTimer timer;
    timer.start();
    const auto error = run({downloadable("a")});
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(Failure::damagedFile));
    EXPECT_LT(timer.elapsed(), 10'000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return left.count() == 1; }, 5'000));
    expectOnlyVerified({});
}

TEST_F(MusicDownloadTest, AGoodFileIsNeverReplacedByABadOne) {
    const QByteArray good = content("good", 1500);
    const auto garbage = LoopbackHttpServer::Response::answer(200, QByteArray(1500, '?'));
    offer(audioPath("kept"), good, garbage);
    // A stale file of the wrong size is not counted and is replaced by a good download.
    offer(audioPath("stale"), content("stale", 800));
    placeLocally(audioPath("kept"), good);
    placeLocally(audioPath("stale"), "old and short");

    EXPECT_FALSE(run({downloadable("kept"), downloadable("stale")}));
    EXPECT_EQ(server_.requests(), QStringList{objectPath(audioPath("stale"))});
    expectOnlyVerified({audioPath("kept"), audioPath("stale")});

    // A damaged download leaves an old file at its place as it was.
    offer(audioPath("old"), content("old", 900),
          LoopbackHttpServer::Response::answer(200, QByteArray(900, '!')));
    library_.reset();
    placeLocally(audioPath("old"), "older, shorter");
    const auto error = run({downloadable("old")});
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(Failure::damagedFile));
    QFile old(localFile(audioPath("old")));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "older, shorter");
    EXPECT_FALSE(library().available().contains(audioPath("old")));
}

TEST_F(MusicDownloadTest, CancelInTheMiddle) {
    LoopbackHttpServer::Response half;
    half.body = content("a", 200'000);
    half.sendBytes = 100'000;
    half.stallAfterSending = true;
    offer(audioPath("a"), half.body, half);
    QSignalSpy stalled(&server_, &LoopbackHttpServer::stalled);
    QSignalSpy left(&server_, &LoopbackHttpServer::clientLeftEarly);

    const auto outcome = start({downloadable("a")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.count() == 1; }, 10'000));
    QTest::qWait(100);  // the first half reaches the temporary file
    library().cancel();
    EXPECT_FALSE(library().downloading());
    EXPECT_EQ(library().progress(), 0.0);
    EXPECT_TRUE(folderFiles().isEmpty());  // the partial file is gone at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 10'000));
    ASSERT_TRUE(outcome->error);
    EXPECT_TRUE(outcome->error->isCancelled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return left.count() == 1; }, 5'000));
    expectOnlyVerified({});
}

// A handler of `availableChanged` may cancel the download that just put a
// file in place: the download stops there, with no progress left behind.
TEST_F(MusicDownloadTest, ACancelFromAnAvailabilityHandlerStopsTheDownload) {
    offer(audioPath("a"), content("a", 500));
    offer(audioPath("b"), content("b", 700));
    int cancels = 0;
    QObject::connect(&library(), &MusicLibrary::availableChanged, &library(), [&] {
        if (cancels++ == 0) library().cancel();
    });
    const auto error = run({downloadable("a"), downloadable("b")});
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isCancelled());
    EXPECT_EQ(library().progress(), 0.0);
    EXPECT_FALSE(library().downloading());
    expectOnlyVerified({audioPath("a")});
    EXPECT_FALSE(server_.requests().contains(objectPath(audioPath("b"))));
}

TEST_F(MusicDownloadTest, RemoveDuringADownloadCancelsIt) {
    LoopbackHttpServer::Response half;
    half.body = content("b", 100'000);
    half.sendBytes = 10'000;
    half.stallAfterSending = true;
    offer(audioPath("a"), content("a", 100'000));
    offer(audioPath("b"), half.body, half);
    QSignalSpy stalled(&server_, &LoopbackHttpServer::stalled);

    const auto outcome = start({downloadable("a"), downloadable("b")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.count() == 1; }, 10'000));
    EXPECT_EQ(library().progress(), 0.5);
    EXPECT_FALSE(library().remove({downloadable("a"), downloadable("b")}));
    EXPECT_EQ(library().progress(), 0.0);
    EXPECT_FALSE(library().downloading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 10'000));
    EXPECT_TRUE(outcome->error && outcome->error->isCancelled());
    expectOnlyVerified({});
}

TEST_F(MusicDownloadTest, ASecondDownloadSupersedesTheFirst) {
    LoopbackHttpServer::Response stall;
    stall.body = content("slow", 100'000);
    stall.sendBytes = 50'000;
    stall.stallAfterSending = true;
    offer(audioPath("slow"), stall.body, stall);
    offer(audioPath("fast"), content("fast", 5000));
    QSignalSpy stalled(&server_, &LoopbackHttpServer::stalled);

    const auto first = start({downloadable("slow")}, SoundGroup::baroque);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.count() == 1; }, 10'000));
    std::optional<SoundGroup> downloadingWhenFirstEnded;
    auto second = std::make_shared<Outcome>();
    library().download(SoundGroup::jazz, {downloadable("fast")},
                       [&, second](std::optional<Error> e) {
                           second->done = true;
                           second->error = std::move(e);
                       });
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->done; }, 10'000));
    downloadingWhenFirstEnded = library().downloading();
    ASSERT_TRUE(first->error);
    EXPECT_TRUE(first->error->isCancelled());
    // The first one's end left the second one's state alone.
    EXPECT_EQ(downloadingWhenFirstEnded, SoundGroup(SoundGroup::jazz));

    ASSERT_TRUE(QTest::qWaitFor([&] { return second->done; }, 10'000));
    EXPECT_FALSE(second->error);
    EXPECT_FALSE(library().downloading());
    EXPECT_EQ(library().progress(), 1.0);
    expectOnlyVerified({audioPath("fast")});
}

TEST_F(MusicDownloadTest, NothingToFetch) {
    offer(audioPath("a"), content("a", 400));
    offer(audioPath("b"), content("b", 600));
    placeLocally(audioPath("a"), files_.value(audioPath("a")));
    placeLocally(audioPath("b"), files_.value(audioPath("b")));
    QSignalSpy downloading(&library(), &MusicLibrary::downloadingChanged);

    // Everything in place: no request, the progress still runs to the end.
    EXPECT_FALSE(run({downloadable("a"), downloadable("b")}));
    EXPECT_TRUE(server_.requests().isEmpty());
    EXPECT_EQ(library().progress(), 1.0);
    EXPECT_FALSE(library().downloading());
    EXPECT_EQ(downloading.count(), 2);

    // Only shipped tracks: done at once, nothing touched.
    LoopTrack shipped = downloadable("w");
    shipped.file = "waves_1.wav";
    bool done = false;
    library().download(SoundGroup::waves, {shipped}, [&](std::optional<Error> e) {
        done = true;
        EXPECT_FALSE(e);
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(library().progress(), 0.0);
    EXPECT_FALSE(library().downloading());
    EXPECT_EQ(downloading.count(), 2);
}

TEST_F(MusicDownloadTest, UnavailableBeforeAnythingIsFetched) {
    offer(audioPath("a"), content("a", 400));
    struct Case {
        const char* name;
        std::optional<QUrl> base;
        QList<LoopTrack> tracks;
    };
    const Case cases[] = {
        {"no base address", std::nullopt, {downloadable("a")}},
        {"plain http is not a base address",
         QUrl("http://music.example.com/"),
         {downloadable("a")}},
        {"an audio path missing from the manifest",
         server_.baseUrl(),
         {downloadable("a"), downloadable("missing")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicLibrary library(manifest_, c.base, folder(), &http_,
                             MusicLibrary::AddressRule::httpsOrLoopbackHttp);
        std::optional<Error> error;
        library.download(SoundGroup::baroque, c.tracks, [&](std::optional<Error> e) { error = e; });
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->is(Failure::unavailable));
        EXPECT_FALSE(library.downloading());
        QTest::qWait(50);
    }
    EXPECT_TRUE(server_.requests().isEmpty());
    EXPECT_FALSE(QDir(folder()).exists());
}

TEST_F(MusicDownloadTest, ManifestSizesBeyondAnyFileNeitherOverflowNorPass) {
    // Sizes that add up past 64 bits: the total of the progress must not
    // overflow, and a served file can never match them.
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    offer(audioPath("a"), content("a", 300));
    offer(audioPath("b"), content("b", 300));
    manifest_[audioPath("a")].bytes = huge;
    manifest_[audioPath("b")].bytes = huge;
    const QList<LoopTrack> tracks{downloadable("a"), downloadable("b")};
    EXPECT_EQ(library().bytes(tracks, false), huge);

    const auto error = run(tracks);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(Failure::damagedFile));
    EXPECT_EQ(library().progress(), 0.0);
    expectOnlyVerified({});
}

TEST_F(MusicDownloadTest, ACoverMissingFromTheManifestIsPassedOver) {
    offer(audioPath("a"), content("a", 400));
    EXPECT_FALSE(run({downloadable("a", "unlisted")}));
    EXPECT_EQ(server_.requests(), QStringList{objectPath(audioPath("a"))});
    expectOnlyVerified({audioPath("a")});
}

TEST_F(MusicDownloadTest, TheStoreCanGoAwayInTheMiddle) {
    LoopbackHttpServer::Response half;
    half.body = content("a", 100'000);
    half.sendBytes = 50'000;
    half.stallAfterSending = true;
    offer(audioPath("a"), half.body, half);
    QSignalSpy stalled(&server_, &LoopbackHttpServer::stalled);
    QSignalSpy left(&server_, &LoopbackHttpServer::clientLeftEarly);

    const auto outcome = start({downloadable("a")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.count() == 1; }, 10'000));
    library_.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return left.count() == 1; }, 5'000));
    QTest::qWait(50);
    EXPECT_FALSE(outcome->done);  // nobody is left to tell
    EXPECT_TRUE(folderFiles().isEmpty());
}

TEST_F(MusicDownloadTest, AHostilePathNeverNamesAFile) {
    LoopTrack hostile = downloadable("x");
    hostile.file = "raraza/../../../escape.m4a";
    offer("audio/" + hostile.file, content("x", 300));
    EXPECT_FALSE(run({hostile}));
    EXPECT_EQ(server_.requests(), QStringList{objectPath("audio/" + hostile.file)});
    EXPECT_EQ(folderFiles(), QStringList{manifest_.first().sha256 + ".m4a"});
    const QStringList outside =
        QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(outside, QStringList{"Tolvi"});
}
