#pragma once

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include "Linux/Platform/X11/DesktopIconTheme.h"

namespace tolvi::test {

// Two data folders in XDG_DATA_DIRS, each with application entries and a
// hicolor theme, for as long as it lives. Icons are squares of one colour.
class IconDesktop {
public:
    IconDesktop()
        : saved_(qgetenv("XDG_DATA_DIRS")), hadSaved_(qEnvironmentVariableIsSet("XDG_DATA_DIRS")) {
        first = dir.filePath("first");
        second = dir.filePath("second");
        for (const QString& data : {first, second}) {
            QDir().mkpath(data + "/applications");
            QDir().mkpath(data + "/icons/hicolor/48x48/apps");
            QDir().mkpath(data + "/icons/hicolor/scalable/apps");
            write(data + "/icons/hicolor/index.theme",
                  "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,scalable/apps\n\n"
                  "[48x48/apps]\nSize=48\nType=Fixed\n\n"
                  "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        }
        qputenv("XDG_DATA_DIRS", (first + ":" + second).toLocal8Bit());
    }
    ~IconDesktop() {
        if (hadSaved_)
            qputenv("XDG_DATA_DIRS", saved_);
        else
            qunsetenv("XDG_DATA_DIRS");
        DesktopIconTheme::setUp();
    }
    IconDesktop(const IconDesktop&) = delete;
    IconDesktop& operator=(const IconDesktop&) = delete;

    static void write(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
    }
    static void png(const QString& path, const QColor& color, int side = 48) {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(color);
        image.save(path, "PNG");
    }
    void themePng(const QString& data, const QString& name, const QColor& color) {
        png(data + "/icons/hicolor/48x48/apps/" + name + ".png", color);
    }
    void themeSvg(const QString& data, const QString& name, const QColor& color) {
        write(data + "/icons/hicolor/scalable/apps/" + name + ".svg",
              QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\">"
                             "<rect width=\"48\" height=\"48\" fill=\"%1\"/></svg>")
                  .arg(color.name())
                  .toUtf8());
    }
    // An application entry; `extra` lines go first (the first value of a key counts).
    void entry(const QString& data, const QString& id, const QString& name, const QByteArray& icon,
               const QByteArray& extra = {}) {
        write(data + "/applications/" + id + ".desktop",
              "[Desktop Entry]\n" + extra + "Type=Application\nName=" + name.toUtf8() +
                  "\nExec=/usr/bin/true\nIcon=" + icon + "\n");
    }

    // The colour in the middle of the icon drawn at 32 px; invalid for no icon.
    static QColor colourOf(const QIcon& icon) {
        if (icon.isNull()) return {};
        const QImage image = icon.pixmap(32).toImage();
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    }

    QTemporaryDir dir;
    QString first;
    QString second;

private:
    QByteArray saved_;
    bool hadSaved_;
};

}  // namespace tolvi::test
