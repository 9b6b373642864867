#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>
#include <QtMath>
#include <cmath>
#include <limits>

#include "Brand/MarkBeat.h"
#include "Brand/MarkPictures.h"
#include "Brand/MarkShape.h"
#include "Brand/RudavUzid.h"

namespace tolvi {
namespace {

using MarkBeat::Pose;

void expectPose(const Pose& got, const Pose& want, double tolerance) {
    EXPECT_NEAR(got.dotY, want.dotY, tolerance);
    EXPECT_NEAR(got.dotRadius, want.dotRadius, tolerance);
    EXPECT_NEAR(got.dotAlpha, want.dotAlpha, tolerance);
    EXPECT_NEAR(got.waveHeight, want.waveHeight, tolerance);
    EXPECT_NEAR(got.glow, want.glow, tolerance);
    EXPECT_NEAR(got.glowProgress, want.glowProgress, tolerance);
}

TEST(MarkBeat, ReferencePoses) {
    const struct {
        double t;
        Pose pose;
    } table[] = {
        {0.00, {330, 52, 1, 1, 0, 0}},
        {0.20, {330, 52, 1, 0.4320, 0, 0}},
        {0.40, {526.875, 52, 1, 0, 0, 0}},
        {0.45, {651.4410, 52, 0.2083, 0, 0, 0}},
        {0.50, {680, 52, 0, 0, 0.3252, 0.1}},
        {0.58, {586.4743, 22, 0, 0.3423, 0.7575, 0.3}},
        {0.60, {521.4244, 22, 0, 0.6089, 0.8045, 0.35}},
        {0.74, {365.1479, 32.3846, 1, 1.15, 0.4761, 0.7}},
        {0.90, {330.6921, 52, 1, 1.0051, 0, 0}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.t);
        expectPose(MarkBeat::pose(row.t), row.pose, 1e-4);
    }
}

TEST(MarkBeat, TurningPoints) {
    // The rise starts flat with the dot hidden at its smallest.
    const Pose rise = MarkBeat::pose(0.56);
    EXPECT_EQ(rise.waveHeight, 0);
    EXPECT_EQ(rise.dotAlpha, 0);
    EXPECT_EQ(rise.dotRadius, 22);
    // The dot appears at the tip at t = 0.686 and is opaque from t = 0.7328.
    EXPECT_EQ(MarkBeat::pose(0.6859).dotAlpha, 0);
    EXPECT_NEAR(MarkBeat::pose(0.686).dotAlpha, 0, 1e-9);
    EXPECT_GT(MarkBeat::pose(0.6862).dotAlpha, 0);
    EXPECT_NEAR(MarkBeat::pose(0.686).dotY, 670 - 244 * MarkBeat::pose(0.686).waveHeight, 1e-9);
    EXPECT_LT(MarkBeat::pose(0.7320).dotAlpha, 1);
    EXPECT_NEAR(MarkBeat::pose(0.7328).dotAlpha, 1, 1e-9);
    EXPECT_EQ(MarkBeat::pose(0.7340).dotAlpha, 1);

    // The glow runs from 0.46 up to the double sum 0.46 + 0.4, exclusive.
    EXPECT_EQ(MarkBeat::pose(0.46).glow, 0);
    EXPECT_EQ(MarkBeat::pose(0.46).glowProgress, 0);
    EXPECT_GT(MarkBeat::pose(0.47).glow, 0);
    EXPECT_NEAR(MarkBeat::pose(0.86).glowProgress, 1, 1e-9);
    EXPECT_EQ(MarkBeat::pose(0.8600000000000001).glowProgress, 0);
    EXPECT_EQ(MarkBeat::pose(0.8600000000000001).glow, 0);

    // Not a number reads as the start, which is also where the beat ends.
    expectPose(MarkBeat::pose(std::numeric_limits<double>::quiet_NaN()), MarkBeat::pose(0), 0);
    expectPose(MarkBeat::pose(0.999999), MarkBeat::pose(0), 1e-9);
    // Out of range stays finite and in its ranges.
    for (const double t : {-5.0, 1.0, 7.0, 1e300, -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::infinity()}) {
        const Pose p = MarkBeat::pose(t);
        EXPECT_TRUE(std::isfinite(p.dotY) && std::isfinite(p.waveHeight) && std::isfinite(p.glow))
            << t;
        EXPECT_GE(p.dotAlpha, 0);
        EXPECT_LE(p.dotAlpha, 1);
    }
}

// The glyph drawn at a quarter of its design size, probed in design units.
struct Glyph {
    QImage image{256, 256, QImage::Format_ARGB32_Premultiplied};
    explicit Glyph(const Pose& pose) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(0.25, 0.25);
        MarkShape::drawGlyph(painter, pose);
    }
    QRgb at(double x, double y) const { return image.pixel(int(x / 4), int(y / 4)); }
    int alpha(double x, double y) const { return qAlpha(at(x, y)); }
};

TEST(MarkShape, GlyphInkAndOpacities) {
    const Glyph rest(MarkBeat::pose(0));
    EXPECT_EQ(rest.at(512, 330), qRgba(0, 0, 0, 255));  // the dot, opaque black
    EXPECT_NEAR(rest.alpha(512, 640), 0.85 * 255, 3);   // the column
    EXPECT_NEAR(rest.alpha(512, 560), 0.85 * 255, 3);   // beside the line up the peak
    EXPECT_NEAR(rest.alpha(512, 470), (0.55 + 0.85 * 0.45) * 255, 12);  // line and column
    EXPECT_EQ(rest.alpha(512, 420), 0);                                 // between tip and dot
    // The line at 0.55 in its middle stretch, fading to nothing at both ends.
    EXPECT_NEAR(rest.alpha(660, 690), 0.55 * 255 * (694 - 660) / (694 - 621.2), 6);
    EXPECT_NEAR(rest.alpha(380, 690), 0.55 * 255 * (380 - 330) / (402.8 - 330), 6);
    EXPECT_EQ(rest.alpha(200, 690), 0);
    EXPECT_EQ(rest.alpha(820, 690), 0);
    EXPECT_EQ(rest.alpha(660, 720), 0);  // below the 30-unit stroke

    // Flat: no column, no dot where it fell and faded.
    const Glyph flat(MarkBeat::pose(0.5));
    EXPECT_EQ(flat.alpha(512, 640), 0);
    EXPECT_EQ(flat.alpha(512, 680), flat.alpha(420, 680));

    // The column's outline follows the wave height.
    const QRectF full = MarkShape::column(1).boundingRect();
    EXPECT_NEAR(full.left(), 400, 1e-9);
    EXPECT_NEAR(full.right(), 624, 1e-9);
    EXPECT_NEAR(full.bottom(), 690, 1e-9);
    EXPECT_NEAR(full.top(), 690 - 238 - 9 * 0.75, 0.5);  // the rounded tip's bulge
    EXPECT_NEAR(MarkShape::column(0.5).boundingRect().top(), 690 - 0.5 * (238 + 6.75), 0.5);
}

QString sourcePath(const QString& relative) {
    return QStringLiteral(TOLVI_SOURCE_DIR "/") + relative;
}

int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            worst = std::max({worst, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                              std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

// The committed pictures are drawn by Brand/tools/BrandArt.cpp; they must
// still be what the code draws.
TEST(MarkPictures, CommittedPicturesMatchTheCode) {
    const Pose rest = MarkBeat::pose(0);
    EXPECT_LE(largestDifference(MarkPictures::stored("RudavUzid"), MarkPictures::restingMark(0.5)),
              1);
    EXPECT_EQ(MarkPictures::stored("MenuBarIcon").size(), QSize(16, 18));
    EXPECT_LE(largestDifference(MarkPictures::stored("MenuBarIcon", 1),
                                MarkPictures::menuBar(rest, {16, 18}, 1)),
              1);
    EXPECT_LE(largestDifference(MarkPictures::stored("MenuBarIcon", 2),
                                MarkPictures::menuBar(rest, {16, 18}, 2)),
              1);
    for (const int size : MarkPictures::kIconSizes) {
        SCOPED_TRACE(size);
        const QImage shipped(sourcePath(
            QStringLiteral("assets/icons/hicolor/%1x%1/apps/app.tolvi.Tolvi.png").arg(size)));
        ASSERT_FALSE(shipped.isNull());
        EXPECT_LE(largestDifference(shipped, MarkPictures::appIcon(size)), 1);
    }
    QFile svg(sourcePath("assets/icons/hicolor/scalable/apps/app.tolvi.Tolvi.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_EQ(svg.readAll(), MarkPictures::appIconSvg());
}

TEST(MarkPictures, IconIsTheWhiteMarkOnClayInTheCentralTile) {
    const QImage icon = MarkPictures::appIcon(1024);
    const QRgb clay = qRgb(172, 112, 80);
    EXPECT_EQ(icon.pixel(60, 512), 0u);  // margin: transparent
    EXPECT_EQ(icon.pixel(512, 960), 0u);
    EXPECT_EQ(icon.pixel(110, 110), 0u);  // the tile's rounded corner
    EXPECT_EQ(icon.pixel(150, 512), clay);
    EXPECT_EQ(icon.pixel(512, 900), clay);
    // The dot at design (512, 330), opaque white, in icon units 100 + 824/1024 × design.
    EXPECT_EQ(icon.pixel(512, int(100 + 824.0 / 1024 * 330)), qRgb(255, 255, 255));
    // The column at 85 % white over clay.
    const QRgb column = icon.pixel(512, int(100 + 824.0 / 1024 * 640));
    EXPECT_NEAR(qRed(column), 172 + 0.85 * (255 - 172), 3);
    EXPECT_NEAR(qBlue(column), 80 + 0.85 * (255 - 80), 3);
    // Nothing outside the central 824 units.
    for (int y = 0; y < 1024; y += 4) {
        for (int x = 0; x < 1024; x += 4) {
            if (x < 99 || x > 925 || y < 99 || y > 925) {
                ASSERT_EQ(qAlpha(icon.pixel(x, y)), 0);
            }
        }
    }

    // The SVG draws the same picture.
    QSvgRenderer renderer(MarkPictures::appIconSvg());
    ASSERT_TRUE(renderer.isValid());
    QImage drawn(256, 256, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    const QImage ours = MarkPictures::appIcon(256);
    double total = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            total += std::abs(qGray(drawn.pixel(x, y)) - qGray(ours.pixel(x, y))) +
                     std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(ours.pixel(x, y)));
    EXPECT_LT(total / (256 * 256), 1.0);
}

TEST(RudavUzid, SizedByHeightInkedByTheCallerAndSilent) {
    const QImage mark = MarkPictures::stored("RudavUzid");
    ASSERT_FALSE(mark.isNull());
    QDir().mkpath(TOLVI_BINARY_DIR "/shots");
    const struct {
        const char* scheme;
        QColor background, ink;
    } schemes[] = {{"light", QColor(246, 244, 240), QColor(172, 112, 80)},
                   {"dark", QColor(30, 30, 32), QColor(240, 196, 166)}};
    for (const auto& scheme : schemes) {
        SCOPED_TRACE(scheme.scheme);
        QWidget holder;
        holder.setAutoFillBackground(true);
        QPalette palette = holder.palette();
        palette.setColor(QPalette::Window, scheme.background);
        holder.setPalette(palette);
        auto* small = new RudavUzid(14, &holder);
        small->setInk(scheme.ink);
        auto* large = new RudavUzid(64, &holder);
        large->setInk(scheme.ink);
        small->move(8, 8);
        small->resize(small->sizeHint());
        large->move(40, 8);
        large->resize(large->sizeHint());
        holder.resize(120, 80);
        holder.show();

        EXPECT_EQ(small->sizeHint().height(), 14);
        EXPECT_EQ(small->sizeHint().width(), qCeil(14.0 * mark.width() / mark.height()));
        const QImage grab = holder.grab().toImage();
        grab.save(QStringLiteral(TOLVI_BINARY_DIR "/shots/rudavuzid-%1.png").arg(scheme.scheme));
        // The dot: solid ink near the top middle of the large mark.
        const QRect l = large->geometry();
        EXPECT_EQ(QColor(grab.pixel(l.center().x(), l.top() + 5)).rgb(), scheme.ink.rgb());
        // Smooth edges: some pixels between background and ink.
        int between = 0;
        for (int y = l.top(); y < l.bottom(); ++y) {
            const QColor c = grab.pixel(l.center().x(), y);
            if (c != scheme.background && c != scheme.ink) ++between;
        }
        EXPECT_GT(between, 2);
    }

    RudavUzid silent(13);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&silent);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->state().invisible);
    EXPECT_TRUE(face->text(QAccessible::Name).isEmpty());
}

}  // namespace
}  // namespace tolvi
