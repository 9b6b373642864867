#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "Core/SettingKeys.h"
#include "Linux/Platform/Xdg/AutostartLoginItem.h"
#include "Shared/Settings/SettingsForm.h"
#include "Shared/Design/Appearance.h"
#include "tests/support/FakeScreenPermission.h"
#include "tests/support/FontWarmUp.h"
#include "tests/support/ModelHarness.h"

namespace tolvi::test {

// A settings form on a model of fakes, in a window of the settings' size, with
// the real autostart entry in its own configuration folders.
class SettingsFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { warmUpFonts(); }

    void SetUp() override {
        oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        oldConfigDirs = qgetenv("XDG_CONFIG_DIRS");
        qputenv("XDG_CONFIG_HOME", (config.path() + "/home").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (config.path() + "/system").toUtf8());
        QDir().mkpath(config.path() + "/home");
        Appearance::setStore(harness.store.get());
        Appearance::apply(QStringLiteral("light"));
    }
    void TearDown() override {
        form.reset();
        model.reset();
        Appearance::setStore(nullptr);
        Appearance::apply(QStringLiteral("light"));
        qputenv("XDG_CONFIG_HOME", oldConfigHome);
        qputenv("XDG_CONFIG_DIRS", oldConfigDirs);
    }

    SettingsForm::Services services() {
        SettingsForm::Services s;
        s.store = harness.store.get();
        s.loginItem = &login;
        s.screenPermission = &permission;
        s.askScreenAccess = [this](QWidget*, std::function<void()> closed) {
            ++sheetsAsked;
            closeSheet = std::move(closed);
        };
        return s;
    }

    // Builds the model (when not built yet) and the form, shown at the window's size.
    SettingsForm& open(const std::function<void(SettingsForm::Services&)>& adjust = {}) {
        if (!model) model = harness.makeModel();
        SettingsForm::Services s = services();
        if (adjust) adjust(s);
        form = std::make_unique<SettingsForm>(*model, s);
        form->resize(460, 640);
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }

    static void click(QAbstractButton* button) {
        ASSERT_TRUE(button->isVisibleTo(button->window()));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // What the picker's list does when the user picks a row.
    static void choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    QString autostartEntry() const {
        return config.path() + "/home/autostart/app.tolvi.Tolvi.desktop";
    }

    QTemporaryDir config;
    QByteArray oldConfigHome, oldConfigDirs;
    ModelHarness harness;
    std::unique_ptr<TolviModel> model;
    AutostartLoginItem login{QStringLiteral("/usr/bin/tolvi")};
    FakeScreenPermission permission{ScreenPermission::State::granted};
    std::unique_ptr<SettingsForm> form;
    int sheetsAsked = 0;
    std::function<void()> closeSheet;
};

}  // namespace tolvi::test
