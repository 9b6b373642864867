// A change of language while a view is on screen: every accessible name and
// tooltip it shows then reads as in the same view built in that language.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <memory>

#include "Core/AppLanguage.h"
#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Linux/MiniPlayer/MiniPlayer.h"
#include "Linux/MiniPlayer/MiniPlayerPanel.h"
#include "Linux/Tray/TrayPanel.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Settings/SettingsForm.h"
#include "Shared/Sound/SoundPane.h"
#include "Shared/Studio/StudioView.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SoundFixture.h"

namespace tolvi {
namespace {

using vorodudov::AppLanguage;

// One view, its window and whatever else must live as long as it does.
struct Shown {
    std::shared_ptr<void> keep;
    QList<QWidget*> roots;
    // For a view the change rebuilds: its roots as they are now.
    std::function<QList<QWidget*>()> rootsNow;
};

// Every accessible element below `root` in tree order, as
// "role: name | tooltip" lines; a widget's tooltip is read from the widget.
void collect(QAccessibleInterface* node, const QString& path, QStringList& lines) {
    if (!node || !node->isValid()) return;
    QString tip;
    if (auto* widget = qobject_cast<QWidget*>(node->object())) {
        if (!widget->isVisibleTo(widget->window())) return;
        tip = widget->toolTip();
    }
    const QString name = node->text(QAccessible::Name);
    const QString description = node->text(QAccessible::Description);
    if (!name.isEmpty() || !tip.isEmpty() || !description.isEmpty()) {
        lines << QStringLiteral("%1 %2: %3 | %4 | %5")
                     .arg(path)
                     .arg(int(node->role()))
                     .arg(name, description, tip);
    }
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), path + QStringLiteral("/%1").arg(i), lines);
}

QStringList texts(const Shown& shown) {
    QStringList lines;
    const QList<QWidget*> roots = shown.rootsNow ? shown.rootsNow() : shown.roots;
    for (int i = 0; i < roots.size(); ++i)
        collect(QAccessible::queryAccessibleInterface(roots[i]), QString::number(i), lines);
    return lines;
}

class LanguageSwitchTest : public test::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        test::warmUpFonts();
    }
    static void show(QWidget* widget, QSize size) {
        widget->resize(size);
        widget->show();
        QCoreApplication::processEvents();
    }
};

TEST_F(LanguageSwitchTest, EveryNameAndTooltipFollowsALanguageChangeOnScreen) {
    auto model = build(QStringLiteral("jazz"), QStringLiteral("jazz_1"));
    TolviModel& m = *model;
    vorodudov::DefaultsStore& s = *store;
    const struct {
        const char* view;
        std::function<Shown()> open;
    } views[] = {
        {"sound pane with the player block",
         [&] {
             auto pane = std::make_shared<SoundPane>(m);
             show(pane.get(), {380, 620});
             return Shown{pane, {pane.get()}};
         }},
        {"sound pane with the queue shown",
         [&] {
             vorodudov::Setting<bool>(s, vorodudov::keys::queueVisible).set(true);
             auto pane = std::make_shared<SoundPane>(m);
             show(pane.get(), {380, 620});
             return Shown{pane, {pane.get()}};
         }},
        {"studio, focus page with the side pane",
         [&] {
             StudioView::Services services;
             services.store = &s;
             auto view = std::make_shared<StudioView>(m, services);
             view->setPage(StudioPage::focus);
             show(view.get(), StudioView::kFirstSize);
             return Shown{view, {view.get(), view->toolBar()}};
         }},
        {"studio, history page",
         [&] {
             StudioView::Services services;
             services.store = &s;
             auto view = std::make_shared<StudioView>(m, services);
             view->setPage(StudioPage::history);
             show(view.get(), StudioView::kFirstSize);
             return Shown{view, {view.get(), view->toolBar()}};
         }},
        {"studio, narrow",
         [&] {
             StudioView::Services services;
             services.store = &s;
             auto view = std::make_shared<StudioView>(m, services);
             view->setPage(StudioPage::focus);
             show(view.get(), StudioView::kMinimumSize);
             return Shown{view, {view.get(), view->toolBar()}};
         }},
        {"settings",
         [&] {
             SettingsForm::Services services;
             services.store = &s;
             auto form = std::make_shared<SettingsForm>(m, services);
             show(form.get(), {460, 640});
             return Shown{form, {form.get()}};
         }},
        {"tray panel",
         [&] {
             auto panel = std::make_shared<TrayPanel>(m, TrayActions{});
             show(panel.get(), panel->sizeHint());
             return Shown{panel, {panel.get()}};
         }},
        {"mini player",
         [&] {
             auto panel = std::make_shared<MiniPlayerPanel>(m, s);
             panel->show([] {});
             panel->window()->resize(300, 340);
             QCoreApplication::processEvents();
             // Its window's title keeps the language it was made in.
             return Shown{panel, {}, [p = panel.get()] { return QList<QWidget*>{p->view()}; }};
         }},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        m.setLanguage(AppLanguage::en);
        const Shown switched = v.open();
        const QStringList english = texts(switched);
        ASSERT_FALSE(english.isEmpty());

        m.setLanguage(AppLanguage::ko);
        QTest::qWait(50);
        // Read before another view opens: the tray panel hides once another
        // window takes the focus.
        const QStringList afterSwitch = texts(switched);
        const Shown fresh = v.open();
        const QStringList korean = texts(fresh);
        EXPECT_NE(korean, english);
        EXPECT_EQ(afterSwitch, korean) << english.join("\n").toStdString();
    }
    m.setLanguage(AppLanguage::en);
}

}  // namespace
}  // namespace tolvi
