#include "Shared/Design/AppStyle.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

#include "Brand/PngFile.h"

namespace tolvi {

namespace {

// Qt's own pictures of a standard icon, in every size it ships: the PNGs
// whose names are `prefix` and then a size. Matched by hand rather than by a
// name filter, which would compile a regular expression as the first window
// is built.
QIcon fromQtPictures(QLatin1String prefix) {
    const QDir folder(QStringLiteral(":/qt-project.org/styles/commonstyle/images"));
    QIcon icon;
    for (const QString& name : folder.entryList(QDir::Files)) {
        if (!name.startsWith(prefix) || name.size() <= prefix.size() ||
            !name[prefix.size()].isDigit() || name[prefix.size()].unicode() > 0x7f ||
            !name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
            continue;
        }
        const QImage picture = readPng(folder.filePath(name));
        if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

}  // namespace

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

bool AppStyle::isApplicationStyle() {
    return qobject_cast<const AppStyle*>(QApplication::style()) != nullptr;
}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                             const QWidget* widget) const {
    const bool rtl = (option ? option->direction
                      : widget ? widget->layoutDirection()
                               : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
    QIcon found;
    if (icon == SP_ToolBarHorizontalExtensionButton) {
        found = fromQtPictures(rtl ? QLatin1String("toolbar-ext-h-rtl-")
                                   : QLatin1String("toolbar-ext-h-"));
    } else if (icon == SP_ToolBarVerticalExtensionButton) {
        found = fromQtPictures(QLatin1String("toolbar-ext-v-"));
    }
    return found.isNull() ? QProxyStyle::standardIcon(icon, option, widget) : found;
}

}  // namespace tolvi
