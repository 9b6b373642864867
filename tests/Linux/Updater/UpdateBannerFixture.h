#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <memory>

#include "Linux/Updater/AppUpdater.h"
#include "Linux/Updater/UpdateBanner.h"
#include "Shared/Design/ReduceMotion.h"
#include "Shared/Design/Spring.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/ModelFixture.h"

namespace tolvi::test {

// Every Alert posted, with the accessible name of what posted it. Qt hands
// events to the handler only while accessibility is on (a screen reader, or
// the desktop tests' AT-SPI bus).
inline QStringList& alerts() {
    static QStringList posted;
    return posted;
}
inline void recordAlert(QAccessibleEvent* event) {
    if (event->type() != QAccessible::Alert) return;
    QAccessibleInterface* source = event->accessibleInterface();
    alerts() << (source ? source->text(QAccessible::Name) : QStringLiteral("?"));
}

// A model, an updater without a controller (tests call its callbacks), and a
// stand-in for the studio window with one view filling it.
class UpdateBannerFixture : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        warmUpFonts();
        alerts().clear();
        previousHandler_ = QAccessible::installUpdateHandler(recordAlert);
        model = makeModel();
        updater = std::make_unique<AppUpdater>(AppUpdater::Services{});
        host.resize(900, 660);
        studio = new QWidget(&host);
        studio->setGeometry(host.rect());
        host.show();
    }
    void TearDown() override {
        QAccessible::installUpdateHandler(previousHandler_);
        qunsetenv(ReduceMotion::environmentVariable);
        ReduceMotion::setPortal(nullptr);
        ModelFixture::TearDown();
    }

    UpdateBanner& makeBanner() {
        banner = std::make_unique<UpdateBanner>(*model, *updater, &host);
        settle();
        return *banner;
    }
    // Lets every move and fade run to its end.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (Spring* spring : banner->findChildren<Spring*>())
                    if (spring->state() == QAbstractAnimation::Running) return false;
                return true;
            },
            5000));
    }
    void ready(std::function<void()> action = [] {}) {
        updater->willInstallUpdateOnQuit(std::move(action));
    }
    static void reduceMotion(bool on) {
        qputenv(ReduceMotion::environmentVariable, on ? "1" : "0");
        ReduceMotion::setPortal(nullptr);
    }

    QWidget host;
    QWidget* studio = nullptr;
    std::unique_ptr<TolviModel> model;
    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<UpdateBanner> banner;

private:
    QAccessible::UpdateHandler previousHandler_ = nullptr;
};

}  // namespace tolvi::test
