#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QImage>

#include "Linux/Platform/X11/DesktopIconTheme.h"
#include "Linux/Platform/X11/X11AppIconSource.h"
#include "Linux/Platform/X11/X11Display.h"
#include "tests/Linux/X11/IconDesktop.h"

using namespace tolvi;
using tolvi::test::IconDesktop;

namespace {

const QColor red(Qt::red), green(Qt::green), blue(Qt::blue), magenta(Qt::magenta);

QByteArray words(const QList<std::uint32_t>& values) {
    return QByteArray(reinterpret_cast<const char*>(values.constData()),
                      values.size() * qsizetype(sizeof(std::uint32_t)));
}

QList<std::uint32_t> square(std::uint32_t side, std::uint32_t argb) {
    QList<std::uint32_t> v{side, side};
    for (std::uint32_t i = 0; i < side * side; ++i) v << argb;
    return v;
}

}  // namespace

TEST(X11AppIconSource, FindsInstalledApplicationsByTheirLocalizedName) {
    IconDesktop desktop;
    desktop.themePng(desktop.first, "alpha-icon", red);
    desktop.themeSvg(desktop.first, "vector-icon", green);
    desktop.themePng(desktop.second, "beta-icon", blue);
    const QString picture = desktop.dir.filePath("pictures/abs.png");
    IconDesktop::png(picture, magenta);

    desktop.entry(desktop.first, "alpha", "Alpha", "alpha-icon");
    desktop.entry(desktop.first, "vector", "Vector", "vector-icon.svg");
    desktop.entry(desktop.first, "pic", "Pic", "alpha-icon.png");
    desktop.entry(desktop.second, "second", "Second", "beta-icon");
    desktop.entry(desktop.first, "both", "Both", "alpha-icon");
    desktop.entry(desktop.second, "both-again", "Both", "beta-icon");
    desktop.entry(desktop.first, "ghost", "Ghost", "alpha-icon", "Hidden=true\n");
    desktop.entry(desktop.second, "ghost-too", "Ghost", "beta-icon");
    desktop.entry(desktop.first, "absolute", "Absolute", picture.toUtf8());
    desktop.entry(desktop.first, "writer", "Writer", "alpha-icon", "Name[ko]=라이터\n");

    X11AppIconSource::Options options;
    options.messagesLocale = QStringLiteral("C");
    X11AppIconSource source(options);
    struct Case {
        const char* name;
        QColor colour;  // invalid: no icon
    };
    const Case cases[] = {
        {"Alpha", red}, {"Vector", green}, {"Pic", red},          {"Second", blue},
        {"Both", red},  {"Ghost", blue},   {"Absolute", magenta}, {"Writer", red},
        {"Nobody", {}}, {"", {}},          {"alpha", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IconDesktop::colourOf(source.installedApplicationIcon(c.name)), c.colour);
    }

    options.messagesLocale = QStringLiteral("ko_KR.UTF-8");
    X11AppIconSource korean(options);
    EXPECT_EQ(IconDesktop::colourOf(korean.installedApplicationIcon(QString::fromUtf8("라이터"))),
              red);
    EXPECT_TRUE(korean.installedApplicationIcon("Writer").isNull());
}

TEST(X11AppIconSource, IconValuesThatAreNotPlainNamesOrImageFilesGiveNoIcon) {
    IconDesktop desktop;
    desktop.themePng(desktop.first, "alpha-icon", red);
    // Pictures where a path built from the value would land.
    for (const char* place :
         {"/icons/hicolor/48x48/secret.png", "/icons/hicolor/secret.png", "/icons/secret.png",
          "/secret.png", "/icons/hicolor/48x48/apps/a/b.png"}) {
        IconDesktop::png(desktop.first + QLatin1String(place), red);
    }
    IconDesktop::write(desktop.dir.filePath("text.png"), "not a picture\n");
    QDir().mkpath(desktop.dir.filePath("folder.png"));

    const QList<QByteArray> hostile = {
        "../secret",
        "../secret.png",
        "/etc/passwd",
        "a/b",
        ".",
        "..",
        ".png",
        QByteArray("alpha-icon\0evil", 15),
        desktop.dir.filePath("text.png").toUtf8(),
        desktop.dir.filePath("folder.png").toUtf8(),
        "/dev/zero",
        "/proc/self/environ",
        "missing-icon",
        QByteArray(5000, 'x'),
    };
    for (qsizetype i = 0; i < hostile.size(); ++i) {
        desktop.entry(desktop.first, QStringLiteral("hostile%1").arg(i),
                      QStringLiteral("Hostile %1").arg(i), hostile[i]);
    }
    X11AppIconSource::Options options;
    options.messagesLocale = QStringLiteral("C");
    X11AppIconSource source(options);
    for (qsizetype i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(hostile[i].left(80).toStdString());
        EXPECT_TRUE(source.installedApplicationIcon(QStringLiteral("Hostile %1").arg(i)).isNull());
        EXPECT_TRUE(DesktopIconTheme::icon(QString::fromUtf8(hostile[i])).isNull());
    }
    // The same folder still answers for a plain name.
    EXPECT_EQ(IconDesktop::colourOf(DesktopIconTheme::icon("alpha-icon")), red);
}

TEST(X11AppIconSource, WithoutAnXServerOnlyInstalledApplicationsAnswer) {
    IconDesktop desktop;
    desktop.themePng(desktop.first, "alpha-icon", red);
    desktop.entry(desktop.first, "alpha", "Alpha", "alpha-icon");
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    X11AppIconSource source;
    EXPECT_TRUE(source.runningApplicationIcon("Alpha").isNull());
    EXPECT_EQ(IconDesktop::colourOf(source.installedApplicationIcon("Alpha")), red);
    if (!display.isEmpty()) qputenv("DISPLAY", display);
}

TEST(X11Display, WindowIconIsTheLargestWholeImageOfAtMost256Pixels) {
    struct Case {
        const char* what;
        QList<std::uint32_t> values;
        int side;  // 0: none
        std::uint32_t argb;
    };
    QList<std::uint32_t> cut = square(16, 0xff00ff00u) + square(32, 0xff0000ffu);
    cut.resize(cut.size() - 1);
    const Case cases[] = {
        {"largest of three",
         square(16, 0xffff0000u) + square(48, 0xff00ff00u) + square(32, 0xff0000ffu), 48,
         0xff00ff00u},
        {"over 256 skipped", square(16, 0xffff0000u) + square(257, 0xff00ff00u), 16, 0xffff0000u},
        {"exactly 256", square(256, 0xff123456u), 256, 0xff123456u},
        {"one running past the data ends the parse", cut, 16, 0xff00ff00u},
        {"claims more than any data", {4096, 4096, 0xffffffffu}, 0, 0},
        {"claims an overflowing size", {0xffffffffu, 0xffffffffu, 1, 2, 3}, 0, 0},
        {"zero width", QList<std::uint32_t>{0, 5} + square(8, 0xffff0000u), 0, 0},
        {"a lone word", {7}, 0, 0},
        {"empty", {}, 0, 0},
        {"translucent kept", square(8, 0x80ff0000u), 8, 0x80ff0000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = X11Display::largestIcon(words(c.values));
        if (c.side == 0) {
            EXPECT_TRUE(image.isNull());
            continue;
        }
        ASSERT_EQ(image.size(), QSize(c.side, c.side));
        EXPECT_EQ(image.pixel(c.side / 2, c.side / 2), c.argb);
    }
}
