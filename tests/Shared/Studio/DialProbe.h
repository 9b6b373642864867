#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <algorithm>
#include <cmath>

#include "tests/support/Shots.h"

namespace tolvi::test {

// `top` laid over `bottom`, both with straight (not premultiplied) alpha.
inline QColor over(const QColor& top, const QColor& bottom) {
    const double at = top.alphaF(), ab = bottom.alphaF();
    const double a = at + ab * (1 - at);
    if (a <= 0) return QColor(0, 0, 0, 0);
    const auto mix = [&](double t, double b) { return (t * at + b * ab * (1 - at)) / a; };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())),
                            float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())), float(a));
}

inline QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// The colour of a linear gradient from `from` to `to` with evenly spread
// stops at `point`, interpolated on premultiplied colours as QPainter does.
inline QColor gradientAt(QPointF from, QPointF to, const QList<QColor>& stops, QPointF point) {
    const QPointF d = to - from;
    double t = QPointF::dotProduct(point - from, d) / QPointF::dotProduct(d, d);
    t = std::clamp(t, 0.0, 1.0);
    const double scaled = t * double(stops.size() - 1);
    const int i = std::min(int(scaled), int(stops.size()) - 2);
    const double f = scaled - i;
    const QColor a = stops[i], b = stops[i + 1];
    const auto pre = [](const QColor& c, double channel) { return channel * c.alphaF(); };
    const double alpha = a.alphaF() + (b.alphaF() - a.alphaF()) * f;
    const auto channel = [&](double ca, double cb) {
        const double premultiplied = pre(a, ca) + (pre(b, cb) - pre(a, ca)) * f;
        return alpha > 0 ? premultiplied / alpha : 0.0;
    };
    return QColor::fromRgbF(float(channel(a.redF(), b.redF())),
                            float(channel(a.greenF(), b.greenF())),
                            float(channel(a.blueF(), b.blueF())), float(alpha));
}

inline ::testing::AssertionResult near(const QColor& actual, const QColor& expected,
                                       int tolerance = 6) {
    const int d = std::max({std::abs(actual.red() - expected.red()),
                            std::abs(actual.green() - expected.green()),
                            std::abs(actual.blue() - expected.blue())});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << actual.name().toStdString() << ", expected "
           << expected.name().toStdString() << " (off by " << d << ")";
}

// The colour in the middle of the pixel at (x, y).
inline QColor probe(const QImage& image, int x, int y) {
    return pixel(image, x, y);
}

// The centre of pixel (x, y), where gradients are evaluated.
inline QPointF centreOf(int x, int y) {
    return {x + 0.5, y + 0.5};
}

}  // namespace tolvi::test
