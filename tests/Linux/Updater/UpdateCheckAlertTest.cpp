// The answer to the user's own check: a message box over the studio window
// that does not block, in the interface language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Linux/Updater/UpdateCheckAlert.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

namespace tolvi {
namespace {

using Outcome = FeedUpdater::CheckOutcome;
using vorodudov::AppLanguage;

TEST(UpdateCheckAlertTest, showsTheOutcomeOverTheStudioWindowWithoutBlocking) {
    const struct {
        const char* language;
        Outcome outcome;
        QString text;
        QMessageBox::Icon icon;
    } cases[] = {
        {"en", Outcome::upToDate, "Tolvi is up to date.", QMessageBox::Information},
        {"en", Outcome::failed, "Couldn't check for updates. Please try again later.",
         QMessageBox::Warning},
        {"ko", Outcome::upToDate, "Tolvi가 최신 버전이에요.", QMessageBox::Information},
        {"ko", Outcome::failed, "업데이트를 확인하지 못했어요. 잠시 후 다시 시도해 주세요.",
         QMessageBox::Warning},
    };
    test::warmUpFonts();
    const QString shots = QStringLiteral(TOLVI_BINARY_DIR) + "/shots";
    QDir().mkpath(shots);
    for (const auto& c : cases) {
        test::languageStore().setText(AppLanguage::key, c.language);
        QWidget studio;
        studio.resize(900, 660);
        studio.show();
        QPointer<QMessageBox> box = UpdateCheckAlert::show(c.outcome, &studio);
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->parentWidget(), &studio);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);  // open(), not exec()
        EXPECT_EQ(box->windowTitle(), "Tolvi");
        EXPECT_EQ(box->text(), c.text);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), c.icon);
        box->grab().save(QStringLiteral("%1/update-check-%2-%3.png")
                             .arg(shots, QString::fromLatin1(c.language))
                             .arg(c.outcome == Outcome::upToDate ? "up-to-date" : "failed"));
        // Closing it frees it.
        box->button(QMessageBox::Ok)->click();
        QTest::qWaitFor([&] { return box.isNull(); }, 2000);
        EXPECT_TRUE(box.isNull());
    }
    test::languageStore().remove(AppLanguage::key);
}

}  // namespace
}  // namespace tolvi
