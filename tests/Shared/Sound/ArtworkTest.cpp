#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "Shared/Sound/Artwork.h"
#include "Shared/Sound/CoverArt.h"
#include "Shared/Sound/CoverCache.h"
#include "Shared/Design/DezedEdire.h"
#include "tests/Shared/Sound/CoverFixture.h"
#include "tests/Shared/Sound/HostileCovers.h"
#include "tests/support/Shots.h"

namespace tolvi {
namespace {

using test::CoverFixture;
using test::LoopbackHttpServer;
using test::settleCovers;

class ArtworkTest : public CoverFixture {
protected:
    // The cover of `name` as a view finds it, once any thumbnail has arrived.
    CoverSource sourceOf(TolviModel& model, const QString& name, bool previewOnly,
                         QColor* colour = nullptr) {
        CoverArt art(model, true, previewOnly);
        art.setCoverName(name);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !art.loading(); }, 5000));
        if (colour) *colour = art.picture().isNull() ? QColor() : art.picture().pixelColor(8, 8);
        return art.source();
    }

    static void expectColour(const QColor& seen, const QColor& wanted) {
        EXPECT_NEAR(seen.red(), wanted.red(), 12);
        EXPECT_NEAR(seen.green(), wanted.green(), 12);
        EXPECT_NEAR(seen.blue(), wanted.blue(), 12);
    }
};

TEST_F(ArtworkTest, SourcesAreTakenInOrderAndPreviewOnlyNeverAsksTheStore) {
    // "all": shipped, stored and served; "local": stored and served; "remote":
    // only served, with a preview; "bare": nothing at all.
    shipCover("all", jpeg(kBundle));
    storeCover("all", jpeg(kLocal));
    serveThumbnail("all", jpeg(kRemote));
    storeCover("local", jpeg(kLocal));
    serveThumbnail("local", jpeg(kRemote));
    const QString remoteObject = serveThumbnail("remote", jpeg(kRemote));
    shipPreview("remote", jpeg(kPreview));
    writeStore();
    auto model = build("jazz", std::nullopt);

    const struct {
        const char* name;
        bool previewOnly;
        CoverSource source;
        QColor colour;
    } cases[] = {
        {"all", false, CoverSource::bundle, kBundle},
        {"local", false, CoverSource::local, kLocal},
        {"remote", true, CoverSource::preview, kPreview},
        {"bare", true, CoverSource::fill, QColor()},
        {"bare", false, CoverSource::fill, QColor()},
        {"remote", false, CoverSource::remote, kRemote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.previewOnly ? " preview only" : ""));
        QColor colour;
        EXPECT_EQ(sourceOf(*model, c.name, c.previewOnly, &colour), c.source);
        if (c.colour.isValid()) expectColour(colour, c.colour);
    }
    // Only the last case went to the store: covers found here never do, and
    // previewOnly does not either.
    EXPECT_EQ(objectRequests(), QStringList{remoteObject});
}

TEST_F(ArtworkTest, NoTrackOrNoCoverMeansTheDefaultCoverInEverySource) {
    const QList<vorodudov::LoopTrack> tracks = coverTracks();
    const auto uncovered =
        *std::find_if(tracks.cbegin(), tracks.cend(), [](auto& t) { return t.id == "jazz_4"; });
    EXPECT_EQ(CoverArt::fileName(std::nullopt), "cma-93234.jpg");
    EXPECT_EQ(CoverArt::fileName(uncovered), "cma-93234.jpg");

    // Remote, then preview, then local, then shipped: each source in turn.
    const QString object = serveThumbnail("cma-93234", jpeg(kRemote));
    shipPreview("cma-93234", jpeg(kPreview));
    writeStore();
    {
        auto model = build("jazz", std::nullopt);
        CoverArt art(*model, false, false);
        art.setTrack(uncovered);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !art.loading(); }, 5000));
        EXPECT_EQ(art.source(), CoverSource::remote);
        EXPECT_EQ(objectRequests(), QStringList{object});
        CoverArt queueRow(*model, false, true);
        queueRow.setTrack(std::nullopt);
        EXPECT_TRUE(settleCovers());
        EXPECT_EQ(queueRow.source(), CoverSource::preview);
    }
    storeCover("cma-93234", jpeg(kLocal));
    writeStore();
    {
        auto model = build("jazz", std::nullopt);
        CoverArt art(*model, false, false);
        art.setTrack(std::nullopt);
        EXPECT_TRUE(settleCovers());
        EXPECT_EQ(art.source(), CoverSource::local);
    }
    shipCover("cma-93234", jpeg(kBundle));
    {
        auto model = build("jazz", std::nullopt);
        CoverArt art(*model, false, false);
        art.setTrack(uncovered);
        EXPECT_TRUE(settleCovers());
        EXPECT_EQ(art.source(), CoverSource::bundle);
    }
    EXPECT_EQ(objectRequests().size(), 1);
}

TEST_F(ArtworkTest, AThumbnailIsCheckedAgainstTheManifestAndAFailureShowsThePreview) {
    QByteArray big(3 * 1024 * 1024, 'x');
    const QByteArray good = jpeg(kRemote);
    const QByteArray other = jpeg(kBundle);
    // Served as listed but not what the manifest's digest says.
    serveThumbnail("wrongdigest", other, QByteArray(other.size(), 'y'));
    // Listed at 3 MB: never asked for.
    serveThumbnail("listedbig", big);
    // Listed small, sent at 3 MB.
    serveThumbnail("sentbig", big, good);
    // Listed and sent, but not a picture.
    serveThumbnail("notapicture", QByteArray(2000, 'p'));
    for (const char* name : {"wrongdigest", "listedbig", "sentbig", "notapicture"}) {
        shipPreview(name, jpeg(kPreview));
    }
    writeStore();
    auto model = build("jazz", std::nullopt);

    for (const char* name : {"wrongdigest", "listedbig", "sentbig", "notapicture"}) {
        SCOPED_TRACE(name);
        QColor colour;
        EXPECT_EQ(sourceOf(*model, name, false, &colour), CoverSource::preview);
        expectColour(colour, kPreview);
        EXPECT_FALSE(CoverCache::contains(bundle.path() + "/assets/covers/" + name + ".jpg"));
    }
    EXPECT_EQ(objectRequests().size(), 3);  // not the one listed at 3 MB
}

TEST_F(ArtworkTest, OneRequestPerViewAndAddressCancelledWhenTheCoverChanges) {
    // Another picture: the store addresses its objects by their content.
    const QByteArray slowPicture = jpeg(kRemote, {48, 48});
    const QString object = serveThumbnail("slow", slowPicture);
    serveThumbnail("fast", jpeg(kRemote));
    writeStore();
    auto model = build("jazz", std::nullopt);

    CoverArt art(*model, true, false);
    art.setCoverName("fast");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !art.loading(); }, 5000));
    EXPECT_EQ(art.source(), CoverSource::remote);
    // Asked again in the same view (another track with this cover): no request.
    art.reload();
    art.setCoverName("fast");
    EXPECT_FALSE(art.loading());
    EXPECT_EQ(art.source(), CoverSource::remote);
    EXPECT_EQ(objectRequests().size(), 1);

    // A response that stalls half way is dropped when the cover changes.
    LoopbackHttpServer::Response stall = LoopbackHttpServer::Response::answer(200, slowPicture);
    stall.sendBytes = 100;
    stall.stallAfterSending = true;
    server.setResponse(object, stall);
    QSignalSpy stalled(&server, &LoopbackHttpServer::stalled);
    QSignalSpy left(&server, &LoopbackHttpServer::clientLeftEarly);
    art.setCoverName("slow");
    EXPECT_TRUE(art.loading());
    ASSERT_TRUE(stalled.wait(5000));
    art.setCoverName("jazz_a");
    EXPECT_TRUE(left.count() > 0 || left.wait(5000));
    EXPECT_TRUE(settleCovers());
    EXPECT_FALSE(art.loading());
    EXPECT_EQ(art.source(), CoverSource::bundle);

    // A new view asks again.
    CoverArt another(*model, true, false);
    another.setCoverName("fast");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !another.loading(); }, 5000));
    EXPECT_EQ(objectRequests().size(), 3);
}

TEST_F(ArtworkTest, ADamagedCoverIsReadOncePerChangeNeverPerPaint) {
    shipCover("jazz_a", "not a picture at all");
    shipPreview("jazz_a", jpeg(kPreview));
    writeStore();
    auto model = build("jazz", QString("jazz_1"));
    const QList<vorodudov::LoopTrack> tracks = model->playlist();

    const int before = CoverCache::decodeCount();
    Artwork view(*model, tracks.at(0), true, true);
    view.resize(120, 120);
    ASSERT_TRUE(settleCovers());
    const int afterShow = CoverCache::decodeCount();
    EXPECT_EQ(afterShow - before, 2);  // the damaged cover, then the preview
    for (int i = 0; i < 3; ++i) test::grab(view, Qt::black);
    ASSERT_TRUE(settleCovers());
    EXPECT_EQ(CoverCache::decodeCount(), afterShow);
    EXPECT_EQ(view.art().source(), CoverSource::preview);

    // The next track (same cover) tries the file again, once; the preview is kept.
    view.setTrack(tracks.at(1));
    ASSERT_TRUE(settleCovers());
    EXPECT_EQ(CoverCache::decodeCount(), afterShow + 1);
    Artwork fresh(*model, tracks.at(0), true, true);
    ASSERT_TRUE(settleCovers());
    EXPECT_EQ(CoverCache::decodeCount(), afterShow + 2);

    // What shows is the preview, filling the view at its aspect.
    const QImage shot = test::grab(view, Qt::black);
    test::saveShot(shot, "sound-artwork-damaged-cover");
    expectColour(test::pixel(shot, 60, 60), kPreview);
}

TEST_F(ArtworkTest, AMissingCoverShowsSandAtThirtyPercentAndFitKeepsTheAspect) {
    shipCover("wide", encode(
                          [] {
                              QImage image(200, 100, QImage::Format_RGB32);
                              image.fill(kBundle);
                              return image;
                          }(),
                          "JPG"));
    writeStore();
    auto model = build("jazz", std::nullopt);

    Artwork missing(*model, std::nullopt, false, true);
    missing.resize(80, 80);
    ASSERT_TRUE(settleCovers());
    const QImage sand = test::grab(missing, Qt::black);
    const QColor expected =
        QColor::fromRgbF(DezedEdire::sand().redF() * 0.3, DezedEdire::sand().greenF() * 0.3,
                         DezedEdire::sand().blueF() * 0.3);
    expectColour(test::pixel(sand, 40, 40), expected);

    Artwork fitted(*model, std::nullopt, true, false);
    fitted.setCoverName("wide");
    fitted.resize(100, 100);
    ASSERT_TRUE(settleCovers());
    const QImage fit = test::grab(fitted, Qt::black);
    expectColour(test::pixel(fit, 50, 50), kBundle);
    EXPECT_EQ(test::pixel(fit, 50, 10), QColor(Qt::black));  // letterboxed
    Artwork filled(*model, std::nullopt, false, false);
    filled.setCoverName("wide");
    filled.resize(100, 100);
    expectColour(test::pixel(test::grab(filled, Qt::black), 50, 10), kBundle);
}

// Covers are decoded off the main thread: until one is there the view shows
// the preview, and a file no decoder should read leaves the preview in place.
TEST_F(ArtworkTest, ThePreviewShowsWhileACoverIsDecodedAndAHostileCoverKeepsIt) {
    shipCover("slow", test::hostile::progressiveJpeg(600, 100));
    shipCover("svgz", test::hostile::gzip(test::hostile::svg(64)));
    shipCover("endless", test::hostile::progressiveJpeg(300, 30'000));
    for (const char* name : {"slow", "svgz", "endless"}) shipPreview(name, jpeg(kPreview));
    writeStore();
    auto model = build("jazz", std::nullopt);
    // The previews are at hand, as the queue rows and the backdrop keep them.
    for (const char* name : {"slow", "svgz", "endless"}) {
        ASSERT_FALSE(
            CoverCache::image(bundle.path() + "/assets/previews/" + name + ".jpg").isNull());
    }

    CoverArt art(*model, true, false);
    QSignalSpy changes(&art, &CoverArt::changed);
    art.setCoverName("slow");
    // Back at once, the decode under way on another thread.
    EXPECT_TRUE(art.loading());
    EXPECT_EQ(art.source(), CoverSource::preview);
    expectColour(art.picture().pixelColor(8, 8), kPreview);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !art.loading(); }, 20000));
    EXPECT_EQ(art.source(), CoverSource::bundle);
    EXPECT_EQ(art.picture().size(), QSize(600, 600));
    EXPECT_GE(changes.count(), 2);

    for (const char* name : {"svgz", "endless"}) {
        SCOPED_TRACE(name);
        art.setCoverName(name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !art.loading(); }, 5000));
        EXPECT_EQ(art.source(), CoverSource::preview);
        expectColour(art.picture().pixelColor(8, 8), kPreview);
    }
}

}  // namespace
}  // namespace tolvi
