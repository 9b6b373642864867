#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "Shared/Design/Glass.h"
#include "Shared/Design/Shadow.h"
#include "tests/support/Shots.h"

namespace tolvi {
namespace {

using Glass::Interaction;
using Glass::Shape;

// A 50 × 20 capsule of glass (flat from x 15 to 45) over a flat backdrop.
QImage glassOver(const QColor& backdrop,
                 const std::function<void(QPainter&, const QPainterPath&)>& draw) {
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(backdrop);
    QPainter painter(&image);
    draw(painter, Glass::path(QRectF(5, 20, 50, 20), Shape::capsule));
    return image;
}

TEST(GlassTest, RegularGlassFillAndHairlineInLightAndDark) {
    struct Case {
        bool dark;
        Interaction interaction;
        QColor backdrop;
        int fill;    // grey level at the centre
        int border;  // grey level on the hairline
    };
    // Fill white at 60 % (light) or 10 % (dark), +8 % hovered, +14 % pressed;
    // border black 6 % (light) or white 16 % (dark), 1 px inside the edge.
    const Case cases[] = {
        {false, Interaction::none, QColor(100, 100, 100), 100 + qRound(155 * 0.60), -1},
        {false, Interaction::hovered, QColor(100, 100, 100), 100 + qRound(155 * 0.68), -1},
        {false, Interaction::pressed, QColor(100, 100, 100), 100 + qRound(155 * 0.74), -1},
        {true, Interaction::none, QColor(20, 20, 20), 20 + qRound(235 * 0.10), -1},
        {true, Interaction::hovered, QColor(20, 20, 20), 20 + qRound(235 * 0.18), -1},
        {true, Interaction::pressed, QColor(20, 20, 20), 20 + qRound(235 * 0.24), -1},
    };
    for (const Case& c : cases) {
        const QImage image = glassOver(c.backdrop, [&](QPainter& p, const QPainterPath& path) {
            Glass::paintRegular(p, path, c.dark, c.interaction);
        });
        EXPECT_NEAR(image.pixelColor(30, 30).red(), c.fill, 2) << c.dark << int(c.interaction);
        // The hairline's pixel row at the top of the capsule, over the fill.
        const int fill = c.fill;
        const int border = c.dark ? fill + qRound((255 - fill) * 0.16) : qRound(fill * 0.94);
        EXPECT_NEAR(image.pixelColor(30, 20).red(), border, 3) << c.dark << int(c.interaction);
        EXPECT_NEAR(image.pixelColor(30, 21).red(), fill, 2);  // one pixel thick
        EXPECT_EQ(image.pixelColor(30, 19), c.backdrop);       // nothing spills outside
    }
}

TEST(GlassTest, TintedAndProminentGlass) {
    const QImage tinted = glassOver(Qt::black, [](QPainter& p, const QPainterPath& path) {
        Glass::paintTinted(p, path, true, QColor::fromRgbF(1, 0, 0, 0.5));
    });
    const QColor centre = tinted.pixelColor(30, 30);
    EXPECT_NEAR(centre.red(), qRound(255 * 0.10 * 0.5 + 255 * 0.5), 2);
    EXPECT_NEAR(centre.green(), qRound(255 * 0.10 * 0.5), 2);

    const QImage prominent = glassOver(Qt::black, [](QPainter& p, const QPainterPath& path) {
        Glass::paintProminent(p, path, QColor(172, 112, 80));
    });
    // The accent at the bottom half, lightened by the highlight near the top.
    EXPECT_EQ(prominent.pixelColor(30, 36), QColor(172, 112, 80));
    const QColor top = prominent.pixelColor(30, 21);
    EXPECT_GT(top.green(), 112 + 10);
    EXPECT_LT(top.green(), 112 + qRound(143 * 0.15) + 2);
}

TEST(GlassTest, CircleIsTheLargestCentredInItsBox) {
    const QPainterPath circle = Glass::path(QRectF(0, 0, 44, 30), Shape::circle);
    EXPECT_EQ(circle.boundingRect(), QRectF(7, 0, 30, 30));
    const QPainterPath rounded = Glass::path(QRectF(0, 0, 40, 20), Shape::roundedRectangle, 4);
    EXPECT_TRUE(rounded.contains(QPointF(2, 10)));
    EXPECT_FALSE(rounded.contains(QPointF(0.3, 0.3)));
}

TEST(GlassTest, ShadowIsTheShapeBlurredWithSigmaHalfTheRadiusAndCached) {
    QPainterPath square;
    square.addRect(0, 0, 200, 200);
    const qreal radius = 8;  // σ = 4
    const QImage shadow = Shadow::image(square, Qt::black, radius);
    const QPointF origin = Shadow::origin(square, radius);
    auto alphaAt = [&](qreal x, qreal y) {
        return shadow.pixelColor(int(x - origin.x()), int(y - origin.y())).alphaF();
    };
    // Across a long straight edge a Gaussian blur leaves the normal
    // distribution's tail: Φ(−d / σ) at d outside the edge (pixel centres).
    const double sigma = radius / 2;
    for (double d : {-6.5, -3.5, -0.5, 0.5, 2.5, 4.5, 8.5}) {
        const double expected = 0.5 * std::erfc(d / (sigma * std::sqrt(2.0)));
        EXPECT_NEAR(alphaAt(100, -d), expected, 0.01) << d;
    }
    // Wide blurs (the dial's) are worked out on a smaller plane; the edge
    // keeps the same profile, on either side and at a corner's far reach.
    for (const qreal wide : {22.0, 48.0}) {
        const QImage big = Shadow::image(square, Qt::black, wide);
        const QPointF at = Shadow::origin(square, wide);
        const double s = wide / 2;
        for (double d : {-2 * s - 0.5, -s - 0.5, -0.5, 0.5, s + 0.5, 2 * s + 0.5}) {
            const double expected = 0.5 * std::erfc(d / (s * std::sqrt(2.0)));
            EXPECT_NEAR(big.pixelColor(int(100 - at.x()), int(-d - at.y())).alphaF(), expected,
                        0.01)
                << wide << " " << d;
            EXPECT_NEAR(big.pixelColor(int(-d - at.x()), int(100 - at.y())).alphaF(), expected,
                        0.01)
                << wide << " " << d;
        }
    }
    EXPECT_NEAR(alphaAt(100, 100), 1.0, 0.01);
    EXPECT_EQ(alphaAt(origin.x(), origin.y()), 0.0);

    // The same form elsewhere is the same picture, from the cache.
    const int cached = Shadow::cachedCount();
    QPainterPath moved;
    moved.addRect(50, 70, 200, 200);
    EXPECT_EQ(Shadow::image(moved, Qt::black, radius), shadow);
    EXPECT_EQ(Shadow::cachedCount(), cached);
    // A colour with opacity scales the alpha.
    const QImage faint = Shadow::image(square, QColor::fromRgbF(0, 0, 0, 0.1), radius);
    EXPECT_NEAR(faint.pixelColor(100 - int(origin.x()), 100 - int(origin.y())).alphaF(), 0.1, 0.01);

    QImage shot(240, 240, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    QPainterPath capsule = Glass::path(QRectF(40, 100, 160, 40), Shape::capsule);
    Shadow::paint(painter, capsule, QColor::fromRgbF(0, 0, 0, 0.3), 6, QPointF(0, 3));
    painter.fillPath(capsule, Qt::white);
    painter.end();
    test::saveShot(shot, "design-shadow");
}

}  // namespace
}  // namespace tolvi
