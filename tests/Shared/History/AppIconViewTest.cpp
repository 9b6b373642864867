#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QAccessible>
#include <QPainter>
#include <QPixmap>

#include "Core/FocusRecord.h"
#include "Shared/History/AppIconView.h"
#include "Shared/History/AppIcons.h"
#include "Shared/Design/Theme.h"
#include "tests/Shared/History/ViewFixture.h"
#include "tests/support/FakeAppIconSource.h"

using namespace tolvi;
using namespace tolvi::test;
using vorodudov::ActivityName;

namespace {

QIcon solidIcon(const QColor& color, int size = 64) {
    QPixmap picture(size, size);
    picture.fill(color);
    return QIcon(picture);
}

// A 32 px tile at (8, 8) on a backdrop of the look.
struct TileOnBackdrop {
    TileOnBackdrop(bool dark, const QString& app, const QColor& color, AppIcons& icons)
        : backdrop(dark, QSize(48, 48)), view(new AppIconView(app, color, 32, &backdrop, &icons)) {
        view->move(8, 8);
        backdrop.show();
    }
    Backdrop backdrop;
    AppIconView* view;
};

int countNear(const QImage& image, const QRect& area, const QColor& color, int tolerance) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += bool(near(image.pixelColor(x, y), color, tolerance));
    }
    return n;
}

}  // namespace

TEST(AppIcons, RemembersHitsAndMissesAndNeverAsksForReservedNames) {
    FakeAppIconSource source;
    source.running["Painter"] = solidIcon(Qt::red);
    source.installed["Writer"] = solidIcon(Qt::green);
    source.installed["Painter"] = solidIcon(Qt::blue);
    AppIcons icons(&source);

    EXPECT_EQ(icons.icon("Painter").pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(source.installedAsked, QStringList{});  // the running one answered
    EXPECT_EQ(icons.icon("Writer").pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::green));
    EXPECT_TRUE(icons.icon("Nowhere").isNull());
    EXPECT_EQ(source.runningAsked, (QStringList{"Painter", "Writer", "Nowhere"}));
    EXPECT_EQ(source.installedAsked, (QStringList{"Writer", "Nowhere"}));

    // A second lookup of a hit or a miss touches no source, even when the
    // application has appeared meanwhile.
    const qsizetype asked = source.questions();
    source.installed["Nowhere"] = solidIcon(Qt::cyan);
    EXPECT_TRUE(icons.icon("Nowhere").isNull());
    EXPECT_FALSE(icons.icon("Painter").isNull());
    EXPECT_EQ(source.questions(), asked);

    // Tolvi's own and unobserved names never reach the desktop.
    source.running[ActivityName::tolvi] = solidIcon(Qt::red);
    for (const QString& name :
         {ActivityName::tolvi, ActivityName::unobserved, ActivityName::outside})
        EXPECT_TRUE(icons.icon(name).isNull());
    EXPECT_EQ(source.questions(), asked);

    // Without a source nothing is found.
    AppIcons none;
    EXPECT_TRUE(none.icon("Painter").isNull());
}

TEST(AppIconView, LetterIsTheFirstPerceivedCharacterOfTheLabel) {
    LanguageScope language("en");
    EXPECT_EQ(AppIconView::letter(QString::fromUtf8("한글")), QString::fromUtf8("한"));
    EXPECT_EQ(AppIconView::letter(QString::fromUtf8("👩‍💻 Dev")),
              QString::fromUtf8("👩‍💻"));
    EXPECT_EQ(AppIconView::letter(QString::fromUtf8("e\u0301cole")), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(AppIconView::letter(""), "?");
    EXPECT_EQ(AppIconView::letter(ActivityName::tolvi), "T");
    EXPECT_EQ(AppIconView::letter(ActivityName::outside), "O");
}

class AppIconViewLooks : public ViewTest {};

TEST_F(AppIconViewLooks, IconLetteredTileOrMoon) {
    const QColor pink(224, 80, 138);
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.suffix().toStdString());
        LanguageScope language(look.language);
        const QPalette colors = lookPalette(look.dark);
        const QColor window = colors.color(QPalette::Window);
        FakeAppIconSource source;
        source.installed["Painter"] = solidIcon(QColor(20, 200, 120));
        AppIcons icons(&source);

        // An icon fills the square, corners included.
        TileOnBackdrop icon(look.dark, "Painter", pink, icons);
        QImage image = icon.backdrop.grabImage();
        saveShot(image, "app-icon-found" + look.suffix());
        for (const QPoint p : {QPoint(8, 8), QPoint(24, 24), QPoint(39, 39)})
            EXPECT_TRUE(near(image.pixelColor(p), QColor(20, 200, 120)));

        // No icon: a rounded tile of the colour, lighter at the top, lettered in white.
        const struct {
            const char* name;
            const char* shot;
        } tiles[] = {{"Writer", "writer"},
                     {"한글", "hangul"},
                     {"👩‍💻 Dev", "emoji"},
                     {"", "empty"},
                     {"tolvi.app", "tolvi"}};
        for (const auto& [name, shot] : tiles) {
            SCOPED_TRACE(name);
            TileOnBackdrop tile(look.dark, QString::fromUtf8(name), pink, icons);
            image = tile.backdrop.grabImage();
            saveShot(image,
                     QStringLiteral("app-icon-tile-%1%2").arg(QLatin1String(shot), look.suffix()));
            EXPECT_TRUE(near(image.pixelColor(8, 8), window, 10));  // round corner
            EXPECT_TRUE(near(image.pixelColor(24, 9), pink.lighter(115), 8));
            EXPECT_TRUE(near(image.pixelColor(24, 38), pink, 8));
            if (std::strcmp(name, "👩‍💻 Dev") != 0) {  // no colour emoji font here
                EXPECT_GT(countNear(image, QRect(14, 14, 20, 20), Qt::white, 40), 8);
            }
        }

        // Unobserved time: the moon on a faint tile, and no lookup.
        const qsizetype asked = source.questions();
        TileOnBackdrop moon(look.dark, ActivityName::unobserved, pink, icons);
        image = moon.backdrop.grabImage();
        saveShot(image, "app-icon-moon" + look.suffix());
        const QColor faint = blend(window, Theme::primary(colors), 0.06);
        EXPECT_TRUE(near(image.pixelColor(8, 8), window, 10));
        EXPECT_TRUE(near(image.pixelColor(10, 24), faint));
        const QColor moonColor = blend(faint, Theme::primary(colors), 0.5);
        EXPECT_GT(countNear(image, QRect(14, 14, 20, 20), moonColor, 12), 20);
        EXPECT_EQ(source.questions(), asked);
    }
}

TEST(AppIconView, IsLeftOutOfAccessibility) {
    AppIcons icons;
    AppIconView view("Writer", Qt::red, 16, nullptr, &icons);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->state().invisible);
    EXPECT_EQ(element->text(QAccessible::Name), "");
    EXPECT_EQ(view.size(), QSize(16, 16));
}
