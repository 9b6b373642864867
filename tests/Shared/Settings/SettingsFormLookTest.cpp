#include <QLabel>
#include <QPushButton>

#include "Core/DefaultsStore.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Settings/FormSwitch.h"
#include "Shared/Design/Theme.h"
#include "tests/Shared/Settings/SettingsFormFixture.h"
#include "tests/support/Shots.h"

using namespace tolvi;
using namespace tolvi::test;
namespace keys = vorodudov::keys;

namespace {

struct Look {
    const char* language;
    bool dark;
    QString name() const {
        return QStringLiteral("settings-%1-%2").arg(language, dark ? "dark" : "light");
    }
};

// How many pixels of `image` inside `box` differ clearly from `background`.
int inkIn(const QImage& image, const QRect& box, const QColor& background) {
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) >
                120)
                ++count;
        }
    return count;
}

QRect boxOf(QWidget* widget, QWidget* in) {
    return QRect(widget->mapTo(in, QPoint(0, 0)), widget->size());
}

}  // namespace

// The whole form as the user sees it, in both languages and both palettes,
// with the login error line shown and a notification status.
TEST_F(SettingsFormTest, LooksInBothLanguagesAndPalettes) {
    const Look looks[] = {{"en", false}, {"en", true}, {"ko", false}, {"ko", true}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name().toStdString());
        form.reset();
        model.reset();
        harness.store->setText(vorodudov::AppLanguage::key, look.language);
        Appearance::apply(look.dark ? QStringLiteral("dark") : QStringLiteral("light"));
        // The autostart folder is a file, so turning on fails and shows the line.
        QDir(config.path() + "/home/autostart").removeRecursively();
        QFile(config.path() + "/home/autostart").open(QIODevice::WriteOnly);
        // Details on with the permission missing: the warning row shows.
        harness.store->setBoolean(keys::details.key(), true);
        permission.current = ScreenPermission::State::askable;
        SettingsForm& f =
            open([](SettingsForm::Services& s) { s.openNotificationSettings = [] {}; });
        f.resize(460, 1100);
        click(f.loginSwitch());
        click(f.notificationsSwitch());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return f.notificationStatusRow()->isVisibleTo(&f); }, 3000));
        ASSERT_TRUE(f.loginErrorLine()->isVisibleTo(&f));
        ASSERT_TRUE(f.screenWarningRow()->isVisibleTo(&f));

        const QImage image =
            grab(f, f.palette().color(QPalette::Window)).convertToFormat(QImage::Format_ARGB32);
        saveShot(image, look.name());

        // The background is the palette's: dark in dark, light in light.
        const QColor background = pixel(image, 4, 4);
        EXPECT_EQ(background.lightness() < 80, look.dark) << background.name().toStdString();
        EXPECT_EQ(Theme::isDark(f.palette()), look.dark);

        // Text is drawn in the rows' labels: the header of the first section.
        QLabel* header = nullptr;
        for (QLabel* label : f.findChildren<QLabel*>())
            if (label->text() == (look.language == QStringLiteral("en") ? "General" : "일반"))
                header = label;
        ASSERT_NE(header, nullptr);
        EXPECT_GT(inkIn(image, boxOf(header, f.widget()), background), 0);

        // The error line is red.
        const QRect error = boxOf(f.loginErrorLine(), f.widget());
        int red = 0;
        for (int y = error.top(); y <= error.bottom(); ++y)
            for (int x = error.left(); x <= error.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 110 && c.blue() < 110) ++red;
            }
        EXPECT_GT(red, 20);
    }
    harness.store->setText(vorodudov::AppLanguage::key, "en");
}

// Outside text never becomes markup: a status with tags is drawn as it is.
TEST_F(SettingsFormTest, StatusTextIsShownLiterally) {
    SettingsForm& f = open();
    QLabel* status = f.notificationStatusLine();
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    status->setText(QStringLiteral("<b>bold</b>"));
    status->setWordWrap(false);
    status->adjustSize();
    const int literal = status->fontMetrics().horizontalAdvance(QStringLiteral("<b>bold</b>"));
    EXPECT_GE(status->sizeHint().width(), literal);
}
