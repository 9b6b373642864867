#include "Linux/Shell/SettingsWindow.h"

#include <QVBoxLayout>

#include "Core/AppLanguage.h"
#include "Linux/Shell/MenuCommands.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Settings/SettingsForm.h"

namespace tolvi {

SettingsWindow::SettingsWindow(TolviModel& model, vorodudov::DefaultsStore& store,
                               MenuCommands& commands, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SettingsForm(model, store, this));
    setFixedWidth(kWidth);
    setMinimumHeight(kMinimumHeight);
    resize(kWidth, kMinimumHeight);
    commands.attach(this);
    retitle();
    connect(&model, &TolviModel::languageChanged, this, &SettingsWindow::retitle);
}

void SettingsWindow::retitle() {
    setWindowTitle(vorodudov::appText(QStringLiteral("Settings")));
}

}  // namespace tolvi
