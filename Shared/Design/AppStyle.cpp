#include "Shared/Design/AppStyle.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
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

// Those pictures read when they are first drawn or measured: every tool bar
// asks for its extension button's icon as it is built, and the studio's
// seldom overflows, so the first window need not list and decode them.
class QtPicturesEngine : public QIconEngine {
public:
    explicit QtPicturesEngine(QLatin1String prefix) : prefix_(prefix) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("tolvi-qt-pictures"); }
    QIconEngine* clone() const override { return new QtPicturesEngine(*this); }

private:
    const QIcon& icon() {
        if (!read_) {
            icon_ = fromQtPictures(prefix_);
            read_ = true;
        }
        return icon_;
    }

    QLatin1String prefix_;
    QIcon icon_;
    bool read_ = false;
};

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
    if (icon == SP_ToolBarHorizontalExtensionButton) {
        return QIcon(new QtPicturesEngine(rtl ? QLatin1String("toolbar-ext-h-rtl-")
                                              : QLatin1String("toolbar-ext-h-")));
    }
    if (icon == SP_ToolBarVerticalExtensionButton)
        return QIcon(new QtPicturesEngine(QLatin1String("toolbar-ext-v-")));
    return QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace tolvi
