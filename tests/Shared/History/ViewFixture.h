#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <cmath>

#include "Shared/Design/Appearance.h"
#include "tests/Shared/History/LanguageScope.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/Shots.h"

namespace tolvi::test {

// One look of the views: a language and the light or the dark palette.
struct Look {
    const char* language;
    bool dark;
    QString suffix() const {
        return QStringLiteral("-%1-%2").arg(QLatin1String(language),
                                            dark ? QLatin1String("dark") : QLatin1String("light"));
    }
};
inline const Look kLooks[] = {{"en", false}, {"en", true}, {"ko", false}, {"ko", true}};

inline QPalette lookPalette(bool dark) {
    return Appearance::palette(dark);
}

// A plain window of the look's palette that holds the view under test.
class Backdrop : public QWidget {
public:
    Backdrop(bool dark, QSize size) {
        setPalette(lookPalette(dark));
        setAutoFillBackground(true);
        resize(size);
    }
    QImage grabImage() { return grab().toImage().convertToFormat(QImage::Format_ARGB32); }
};

// `over` painted with `top` at `alpha` on it.
inline QColor blend(const QColor& over, const QColor& top, qreal alpha) {
    const auto mix = [&](int a, int b) { return int(std::lround(a * (1 - alpha) + b * alpha)); };
    return QColor(mix(over.red(), top.red()), mix(over.green(), top.green()),
                  mix(over.blue(), top.blue()));
}

inline ::testing::AssertionResult near(const QColor& got, const QColor& want, int tolerance = 3) {
    const int d = std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                            std::abs(got.blue() - want.blue())});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << got.name().toStdString() << ", want " << want.name().toStdString();
}

class ViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { warmUpFonts(); }
};

}  // namespace tolvi::test
