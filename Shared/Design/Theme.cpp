#include "Shared/Design/Theme.h"

namespace tolvi::Theme {

namespace {
QColor withAlpha(QColor color, qreal factor) {
    color.setAlphaF(color.alphaF() * factor);
    return color;
}
}  // namespace

// The active colours: a disabled control chooses its own look (tertiary).
QColor primary(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::WindowText);
}

QColor secondary(const QPalette& palette) {
    return withAlpha(primary(palette), 0.5);
}

QColor tertiary(const QPalette& palette) {
    return withAlpha(primary(palette), 0.25);
}

QColor textBackground(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Base);
}

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window).lightness() <
           palette.color(QPalette::Active, QPalette::WindowText).lightness();
}

}  // namespace tolvi::Theme
