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

// Qt's own pictures of a standard icon, in every size it ships.
QIcon fromQtPictures(const QString& pattern) {
    const QDir folder(QStringLiteral(":/qt-project.org/styles/commonstyle/images"));
    QIcon icon;
    for (const QString& name : folder.entryList({pattern}, QDir::Files)) {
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
        found = fromQtPictures(rtl ? QStringLiteral("toolbar-ext-h-rtl-*.png")
                                   : QStringLiteral("toolbar-ext-h-[0-9]*.png"));
    } else if (icon == SP_ToolBarVerticalExtensionButton) {
        found = fromQtPictures(QStringLiteral("toolbar-ext-v-[0-9]*.png"));
    }
    return found.isNull() ? QProxyStyle::standardIcon(icon, option, widget) : found;
}

}  // namespace tolvi
