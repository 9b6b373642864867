#pragma once

#include <QWidget>

namespace vorodudov {
class DefaultsStore;
}

namespace tolvi {

class MenuCommands;
class TolviModel;

// The settings window: the settings form, 460 wide and at least 640 high,
// titled "Settings".
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    SettingsWindow(TolviModel& model, vorodudov::DefaultsStore& store, MenuCommands& commands,
                   QWidget* parent = nullptr);

    static constexpr int kWidth = 460;
    static constexpr int kMinimumHeight = 640;

private:
    void retitle();
};

}  // namespace tolvi
