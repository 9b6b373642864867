#include "Shared/Design/Typography.h"

#include <QFontDatabase>
#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcTypography, "design.typography")

namespace tolvi {

namespace {

const QStringList& families() {
    static const QStringList list{QStringLiteral("DejaVu Sans"), QStringLiteral("NanumGothic")};
    return list;
}

// Says once which family is missing; Qt's fallback then draws the text.
// Asked by name, not looked up in the list of families: on a Korean system
// that list names NanumGothic in Korean, and the English name is an alias.
void warnAboutMissingFamilies() {
    static const bool checked = [] {
        for (const QString& family : families()) {
            if (!QFontDatabase::hasFamily(family)) {
                qCWarning(lcTypography, "Font family \"%s\" is not installed; using a fallback",
                          qPrintable(family));
            }
        }
        return true;
    }();
    (void)checked;
}

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::light:
            return QFont::ExtraLight;
        case FontWeight::regular:
        case FontWeight::medium:
            return QFont::Normal;
        case FontWeight::semibold:
        case FontWeight::bold:
            return QFont::Bold;
    }
    return QFont::Normal;
}

}  // namespace

QFont uiFont(qreal pixelSize, FontWeight weight, bool monospacedDigits) {
    (void)monospacedDigits;
    warnAboutMissingFamilies();
    QFont font;
    font.setFamilies(families());
    font.setStyleHint(QFont::SansSerif);
    // setPixelSize takes whole pixels; the sizes the views use are whole.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(qtWeight(weight));
    font.setStyle(QFont::StyleNormal);
    return font;
}

}  // namespace tolvi
