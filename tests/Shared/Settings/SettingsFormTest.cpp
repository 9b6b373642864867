#include <QAccessible>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "Core/FocusSession.h"
#include "Linux/Platform/Xdg/DesktopNotificationSettings.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Settings/FormSwitch.h"
#include "Shared/Design/Theme.h"
#include "tests/Shared/Settings/SettingsFormFixture.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/NotificationSteps.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Shots.h"

using namespace tolvi;
using namespace tolvi::test;
using vorodudov::AppLanguage;
using vorodudov::FocusPhase;
using vorodudov::Setting;
namespace keys = vorodudov::keys;

namespace {

QStringList folderListing(const QString& path) {
    QStringList entries;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) entries << it.next();
    entries.sort();
    return entries;
}

}  // namespace

TEST_F(SettingsFormTest, OpeningAndSwitchingLanguageApplyNothing) {
    // Settings that a careless fill-in would apply: a saved plan with an odd
    // break, an untouched break, details on, the tray hidden, dark stored.
    harness.store->setBoolean(keys::details.key(), true);
    harness.store->setBoolean(keys::menuBarShown.key(), false);
    harness.store->setText(keys::appearance.key(), QStringLiteral("dark"));
    model = harness.makeModel();
    vorodudov::FocusSession s = model->session();
    s.setPlan({25, 7, true});
    s.configure(FocusPhase::rest);
    model->setSession(s);
    model->changed();
    const QString id = model->session().id;

    QStringList writes;
    QObject::connect(harness.store.get(), &vorodudov::DefaultsStore::changed,
                     [&](const QString& key) { writes << key; });
    const QStringList autostartBefore = folderListing(config.path());

    SettingsForm& f = open();
    EXPECT_EQ(f.breakPicker()->currentText(), QStringLiteral("7 min"));
    EXPECT_TRUE(f.hideTraySwitch()->isChecked());
    EXPECT_EQ(f.appearancePicker()->currentIndex(), 2);
    choose(f.languagePicker(), 1);  // 한국어
    EXPECT_EQ(model->language(), AppLanguage::ko);
    choose(f.languagePicker(), 2);  // English
    EXPECT_EQ(model->language(), AppLanguage::en);

    writes.removeAll(keys::language.key());
    EXPECT_EQ(writes, QStringList());
    EXPECT_EQ(model->session().id, id);
    EXPECT_EQ(model->session().duration, 420);
    EXPECT_EQ(folderListing(config.path()), autostartBefore);
    // Filling in never reached the appearance either: it is still the light one set up.
    EXPECT_FALSE(Appearance::isDark());
}

TEST_F(SettingsFormTest, LanguageAndAppearanceApplyAtOnce) {
    SettingsForm& f = open();
    const auto labelText = [&](const char* key) {
        for (QLabel* label : f.findChildren<QLabel*>())
            if (label->text() == QString::fromUtf8(key)) return true;
        return false;
    };
    ASSERT_TRUE(labelText("Start Breaks Automatically"));
    choose(f.languagePicker(), 1);
    EXPECT_EQ(model->language(), AppLanguage::ko);
    EXPECT_EQ(Setting<QString>(*harness.store, keys::language).value(), QStringLiteral("ko"));
    EXPECT_TRUE(labelText("휴식 자동으로 시작하기"));
    EXPECT_EQ(f.breakPicker()->currentText(), QStringLiteral("5분"));
    EXPECT_EQ(f.appearancePicker()->itemText(2), QStringLiteral("다크"));

    choose(f.appearancePicker(), 2);
    EXPECT_EQ(Setting<QString>(*harness.store, keys::appearance).value(), QStringLiteral("dark"));
    EXPECT_TRUE(Appearance::isDark());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Theme::isDark(f.palette()));
    const QImage dark = grab(f, Qt::magenta).convertToFormat(QImage::Format_ARGB32);
    EXPECT_LT(pixel(dark, 4, 4).lightness(), 60) << pixel(dark, 4, 4).name().toStdString();
    choose(f.appearancePicker(), 0);
    EXPECT_EQ(Setting<QString>(*harness.store, keys::appearance).value(), QStringLiteral("system"));
    EXPECT_FALSE(Appearance::isDark());
}

TEST_F(SettingsFormTest, HideTrayIconStoresTheInverseAndFollowsTheStore) {
    SettingsForm& f = open();
    EXPECT_FALSE(f.hideTraySwitch()->isChecked());
    click(f.hideTraySwitch());
    EXPECT_EQ(harness.store->boolean(keys::menuBarShown.key()), std::optional<bool>(false));
    click(f.hideTraySwitch());
    EXPECT_EQ(harness.store->boolean(keys::menuBarShown.key()), std::optional<bool>(true));
    // The tray's own removal, stored elsewhere, shows here.
    harness.store->setBoolean(keys::menuBarShown.key(), false);
    EXPECT_TRUE(f.hideTraySwitch()->isChecked());
}

TEST_F(SettingsFormTest, BreakPickerReconfiguresAnUntouchedBreakOnly) {
    model = harness.makeModel();
    model->configure(FocusPhase::rest);
    const QString id = model->session().id;
    SettingsForm& f = open();
    QStringList rows;
    for (int i = 0; i < f.breakPicker()->count(); ++i) rows << f.breakPicker()->itemText(i);
    EXPECT_EQ(rows,
              QStringList({"1 min", "3 min", "5 min", "10 min", "15 min", "20 min", "30 min"}));
    choose(f.breakPicker(), 3);
    EXPECT_EQ(model->session().plan().rest, 10);
    EXPECT_EQ(model->session().duration, 600);
    EXPECT_NE(model->session().id, id);
    // Stored at once.
    const auto stored = vorodudov::FocusSession::decode(*harness.store->data(keys::session.key()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->plan().rest, 10);

    // A running break keeps its length.
    model->start();
    choose(f.breakPicker(), 0);
    EXPECT_EQ(model->session().plan().rest, 1);
    EXPECT_EQ(model->session().duration, 600);
    click(f.autoBreakSwitch());
    EXPECT_TRUE(model->session().plan().autoBreak);
}

// The phase's notification says whether the break starts by itself: switching
// that during a running focus phase asks for the notification anew.
TEST_F(SettingsFormTest, AutomaticBreaksDuringAFocusPhaseRescheduleItsNotification) {
    auto service = std::make_shared<FakeNotificationService>();
    model = harness.makeModel([&](TolviModel::Services& s) { s.notifications = service; });
    SettingsForm& f = open();
    model->start();
    allowNotifications(*service);
    ASSERT_FALSE(service->added.empty());
    EXPECT_FALSE(service->added.back().startsNext());
    const size_t before = service->added.size();

    click(f.autoBreakSwitch());
    allowNotifications(*service);
    ASSERT_EQ(service->added.size(), before + 1);
    EXPECT_TRUE(service->added.back().startsNext());
    EXPECT_EQ(service->added.back().end(), *model->session().ends);
    EXPECT_EQ(service->added.back().next(), FocusPhase::rest);
}

TEST_F(SettingsFormTest, RefusedNotificationsStayOffWithTheStatusRow) {
    auto service = std::make_shared<FakeNotificationService>();
    model = harness.makeModel([&](TolviModel::Services& s) { s.notifications = service; });
    SettingsForm& f = open();
    EXPECT_FALSE(f.notificationsSwitch()->isChecked());
    click(f.notificationsSwitch());
    // Until the desktop answers, the switch shows what the model holds.
    EXPECT_FALSE(f.notificationsSwitch()->isChecked());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return service->answerAuthorizations(
                       vorodudov::CompletionAuthorization::notDetermined) > 0;
        },
        2000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return service->answerPermissions({.granted = false, .error = std::nullopt}) > 0; },
        2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->notificationStatus().isEmpty(); }, 2000));
    EXPECT_FALSE(f.notificationsSwitch()->isChecked());
    EXPECT_FALSE(model->notificationsAllowed());
    EXPECT_TRUE(f.notificationStatusRow()->isVisibleTo(&f));
    EXPECT_EQ(f.notificationStatusLine()->text(),
              QStringLiteral("Allow Tolvi's notifications in your desktop's settings."));
    // Without a way to open the desktop's settings, the button is absent.
    EXPECT_FALSE(f.notificationSettingsButton()->isVisibleTo(&f));

    // Allowed: the switch turns on and the row goes.
    click(f.notificationsSwitch());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return service->answerAuthorizations(vorodudov::CompletionAuthorization::authorized) >
                   0;
        },
        2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.notificationsSwitch()->isChecked(); }, 2000));
    EXPECT_FALSE(f.notificationStatusRow()->isVisibleTo(&f));
}

TEST_F(SettingsFormTest, OpenNotificationSettingsStartsTheDesktopsProgram) {
    QTemporaryDir bin;
    const QString log = bin.path() + "/arguments.log";
    {
        QFile program(bin.path() + "/gnome-control-center");
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log.toUtf8() + "'\n");
        program.close();
        program.setPermissions(program.permissions() | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    ASSERT_TRUE(DesktopNotificationSettings::find());
    SettingsForm& f = open([](SettingsForm::Services& s) {
        s.openNotificationSettings = [] { DesktopNotificationSettings::open(); };
    });
    click(f.notificationsSwitch());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.notificationStatusRow()->isVisibleTo(&f); }, 3000));
    ASSERT_TRUE(f.notificationSettingsButton()->isVisibleTo(&f));
    click(f.notificationSettingsButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile(log).size() > 0; }, 10000));
    QFile read(log);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("notifications\n"));
    qputenv("PATH", oldPath);
    qputenv("XDG_CURRENT_DESKTOP", oldDesktop);
}

TEST_F(SettingsFormTest, LoginFailuresShowTheLineAndTheRealState) {
    SettingsForm& f = open();
    EXPECT_FALSE(f.loginSwitch()->isChecked());
    EXPECT_FALSE(f.loginErrorLine()->isVisibleTo(&f));
    // Success first: the entry is written and the line stays hidden.
    click(f.loginSwitch());
    EXPECT_TRUE(QFileInfo(autostartEntry()).isFile());
    EXPECT_TRUE(f.loginSwitch()->isChecked());
    EXPECT_FALSE(f.loginErrorLine()->isVisibleTo(&f));
    click(f.loginSwitch());
    EXPECT_FALSE(QFileInfo::exists(autostartEntry()));

    // The autostart folder is a file: turning on fails.
    const QString folder = config.path() + "/home/autostart";
    QDir(folder).removeRecursively();
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    click(f.loginSwitch());
    EXPECT_FALSE(f.loginSwitch()->isChecked());
    ASSERT_TRUE(f.loginErrorLine()->isVisibleTo(&f));
    EXPECT_EQ(f.loginErrorLine()->text(),
              QStringLiteral("Couldn't change opening at login. Check your desktop's startup "
                             "applications."));

    // Our entry's path a folder with something in it, over an enabled system
    // copy: turning off fails and the switch shows the copy, still on.
    QFile::remove(folder);
    QDir().mkpath(autostartEntry());
    QFile(autostartEntry() + "/keep").open(QIODevice::WriteOnly);
    QDir().mkpath(config.path() + "/system/autostart");
    {
        QFile copy(config.path() + "/system/autostart/app.tolvi.Tolvi.desktop");
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("[Desktop Entry]\nType=Application\nName=Tolvi\nExec=tolvi\n");
    }
    form.reset();
    SettingsForm& again = open();
    EXPECT_TRUE(again.loginSwitch()->isChecked());
    click(again.loginSwitch());
    EXPECT_TRUE(again.loginSwitch()->isChecked());
    EXPECT_TRUE(again.loginErrorLine()->isVisibleTo(&again));
    // The line stays after a later success.
    QDir(autostartEntry()).removeRecursively();
    click(again.loginSwitch());
    EXPECT_FALSE(again.loginSwitch()->isChecked());
    EXPECT_TRUE(again.loginErrorLine()->isVisibleTo(&again));
}

TEST_F(SettingsFormTest, ScreenDetailsByPermissionValueAndRecording) {
    using State = ScreenPermission::State;
    struct Case {
        const char* what;
        State state;
        bool recording;
        bool storedDetails;
        // After the form opened: what it shows.
        bool shownOn, enabled, unavailableLine, warningRow;
    };
    const Case cases[] = {
        {"granted, off", State::granted, true, false, false, true, false, false},
        {"granted, on", State::granted, true, true, true, true, false, false},
        {"recording off keeps the value", State::granted, false, true, true, false, false, false},
        {"askable, off", State::askable, true, false, false, true, false, false},
        {"askable, on: permission gone", State::askable, true, true, true, true, false, true},
        {"unavailable, on", State::unavailable, true, true, false, false, true, false},
        {"unavailable, off", State::unavailable, true, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.reset();
        model.reset();
        harness.store->setBoolean(keys::details.key(), c.storedDetails);
        harness.store->setBoolean(keys::recording.key(), c.recording);
        permission.current = c.state;
        SettingsForm& f = open();
        EXPECT_EQ(f.detailsSwitch()->isChecked(), c.shownOn);
        EXPECT_EQ(f.detailsSwitch()->isEnabled(), c.enabled);
        EXPECT_EQ(f.detailsUnavailableLine()->isVisibleTo(&f), c.unavailableLine);
        EXPECT_EQ(f.screenWarningRow()->isVisibleTo(&f), c.warningRow);
        // The stored value is never touched by showing it.
        EXPECT_EQ(harness.store->boolean(keys::details.key()),
                  std::optional<bool>(c.storedDetails));
    }
}

TEST_F(SettingsFormTest, TurningDetailsOnAppliesOrAsksForThePermission) {
    SettingsForm& f = open();
    click(f.detailsSwitch());
    EXPECT_TRUE(model->detailsEnabled());
    EXPECT_EQ(harness.store->boolean(keys::details.key()), std::optional<bool>(true));
    click(f.detailsSwitch());
    EXPECT_FALSE(model->detailsEnabled());
    EXPECT_EQ(harness.store->boolean(keys::details.key()), std::optional<bool>(false));

    // Askable: the sheet is asked for, and nothing else changes.
    permission.current = ScreenPermission::State::askable;
    click(f.detailsSwitch());
    EXPECT_EQ(sheetsAsked, 1);
    EXPECT_TRUE(f.sheetOpen());
    EXPECT_FALSE(f.detailsSwitch()->isChecked());
    EXPECT_FALSE(model->detailsEnabled());
    EXPECT_EQ(harness.store->boolean(keys::details.key()), std::optional<bool>(false));
    // The sheet closes; the permission is read again.
    permission.current = ScreenPermission::State::granted;
    const int reads = permission.reads;
    closeSheet();
    EXPECT_GT(permission.reads, reads);
    EXPECT_EQ(f.screenState(), ScreenPermission::State::granted);

    // Recording off disables the switch, which keeps its value.
    click(f.detailsSwitch());
    ASSERT_TRUE(model->detailsEnabled());
    click(f.recordingSwitch());
    EXPECT_FALSE(model->recordingEnabled());
    EXPECT_EQ(harness.store->boolean(keys::recording.key()), std::optional<bool>(false));
    EXPECT_FALSE(f.detailsSwitch()->isEnabled());
    EXPECT_TRUE(f.detailsSwitch()->isChecked());
}

TEST_F(SettingsFormTest, AllowAgainOpensTheSheetWhileThePermissionIsMissing) {
    harness.store->setBoolean(keys::details.key(), true);
    permission.current = ScreenPermission::State::askable;
    SettingsForm& f = open();
    ASSERT_TRUE(f.screenWarningRow()->isVisibleTo(&f));
    click(f.allowAgainButton());
    EXPECT_EQ(sheetsAsked, 1);
    // Activation reads the permission again.
    permission.current = ScreenPermission::State::granted;
    closeSheet();
    EXPECT_FALSE(f.screenWarningRow()->isVisibleTo(&f));
}

TEST_F(SettingsFormTest, EveryControlHasItsAccessibleName) {
    SettingsForm& f = open([](SettingsForm::Services& s) { s.openNotificationSettings = [] {}; });
    const struct {
        QWidget* control;
        const char* name;
    } controls[] = {
        {f.languagePicker(), "Language"},
        {f.appearancePicker(), "Appearance"},
        {f.loginSwitch(), "Open Tolvi at Login"},
        {f.hideTraySwitch(), "Hide Tray Icon"},
        {f.breakPicker(), "Break"},
        {f.autoBreakSwitch(), "Start Breaks Automatically"},
        {f.notificationsSwitch(), "Completion Notifications"},
        {f.notificationSettingsButton(), "Open Notification Settings"},
        {f.completionSoundSwitch(), "Completion Sound"},
        {f.breakMusicSwitch(), "Keep Sound Playing During Breaks"},
        {f.recordingSwitch(), "Record Focus Activity"},
        {f.detailsSwitch(), "Also Record What's on Screen"},
        {f.allowAgainButton(), "Allow Again"},
    };
    for (const auto& c : controls) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
    }
    QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(f.breakPicker());
    EXPECT_EQ(picker->role(), QAccessible::ComboBox);
    EXPECT_EQ(picker->text(QAccessible::Value), QStringLiteral("5 min"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.detailsSwitch());
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_FALSE(a->state().checked);
    click(f.detailsSwitch());
    EXPECT_TRUE(a->state().checked);
}

TEST_F(SettingsFormTest, SwitchesSetTheModelsSettings) {
    SettingsForm& f = open();
    click(f.completionSoundSwitch());
    EXPECT_FALSE(model->completionSound());
    EXPECT_EQ(harness.store->boolean(keys::completionSound.key()), std::optional<bool>(false));
    click(f.breakMusicSwitch());
    EXPECT_FALSE(model->breakMusic());
    EXPECT_EQ(harness.store->boolean(keys::breakMusic.key()), std::optional<bool>(false));
}
