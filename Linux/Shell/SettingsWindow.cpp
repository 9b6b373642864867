#include "Linux/Shell/SettingsWindow.h"

#include <QVBoxLayout>

#include "Core/AppLanguage.h"
#include "Linux/Platform/PlatformServices.h"
#include "Linux/Platform/SingleInstance/SingleInstance.h"
#include "Linux/ScreenAccess/ScreenAccessView.h"
#include "Linux/Shell/MenuCommands.h"
#include "Shared/Design/ScreenFit.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Settings/SettingsForm.h"

namespace tolvi {

SettingsWindow::SettingsWindow(TolviModel& model, vorodudov::DefaultsStore& store,
                               MenuCommands& commands, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    SettingsForm::Services services;
    services.store = &store;
    services.loginItem = &PlatformServices::loginItem();
    services.screenPermission = &PlatformServices::screenPermission();
    services.workspace = &PlatformServices::workspace();
    services.openNotificationSettings = PlatformServices::notificationSettings();
    ScreenAccessView::Services sheet;
    sheet.model = &model;
    sheet.store = &store;
    sheet.permission = &PlatformServices::screenPermission();
    // The new process must be able to take the single-instance name at once.
    sheet.relaunch =
        ScreenAccess::Relaunch::standard([] { PlatformServices::singleInstance().release(); });
    services.askScreenAccess = ScreenAccessView::presenter(std::move(sheet));
    column->addWidget(new SettingsForm(model, std::move(services), this));
    // The form scrolls: on a work area smaller than its size, the window
    // takes the room there is.
    setFixedWidth(kWidth);
    ScreenFit::setMinimumWithin(this, QSize(kWidth, kMinimumHeight));
    resize(kWidth, minimumHeight());
    commands.attach(this);
    retitle();
    connect(&model, &TolviModel::languageChanged, this, &SettingsWindow::retitle);
}

void SettingsWindow::retitle() {
    setWindowTitle(vorodudov::appText(QStringLiteral("Settings")));
}

}  // namespace tolvi
