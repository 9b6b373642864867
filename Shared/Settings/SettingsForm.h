#pragma once

#include <QScrollArea>
#include <functional>

#include "Shared/Engine/ScreenPermission.h"
#include "Shared/Engine/Workspace.h"
#include "Shared/Settings/PlanChange.h"

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vorodudov {
class DefaultsStore;
}

namespace tolvi {

class FormSwitch;
class LoginItem;
class TolviModel;

// The content of the settings window: four grouped sections (General, Timer,
// Notifications and Sound, Recording) that edit the model's settings, the
// saved timer plan, the appearance, the tray icon's key and the login item.
// Building the form, and filling it again after a change of language, applies
// nothing: only the user's own choices do.
class SettingsForm : public QScrollArea {
    Q_OBJECT
public:
    struct Services {
        // The store the model keeps its settings in.
        vorodudov::DefaultsStore* store = nullptr;
        LoginItem* loginItem = nullptr;
        ScreenPermission* screenPermission = nullptr;
        // What the desktop lets the recorder see; none: everything.
        Workspace* workspace = nullptr;
        // Presents the screen recording sheet over `over`'s window; `closed`
        // runs once when it goes, however it closes.
        std::function<void(QWidget* over, std::function<void()> closed)> askScreenAccess;
        // Opens the desktop's notification settings; none hides the button.
        std::function<void()> openNotificationSettings;
    };

    SettingsForm(TolviModel& model, Services services, QWidget* parent = nullptr);

    // The break lengths offered, in minutes.
    static const QList<std::int64_t> breakMinutes;

    // The controls, for tests and the window's focus order.
    QComboBox* languagePicker() const { return language_; }
    QComboBox* appearancePicker() const { return appearance_; }
    FormSwitch* loginSwitch() const { return login_; }
    QLabel* loginErrorLine() const { return loginError_; }
    FormSwitch* hideTraySwitch() const { return hideTray_; }
    QComboBox* breakPicker() const { return break_; }
    FormSwitch* autoBreakSwitch() const { return autoBreak_; }
    FormSwitch* notificationsSwitch() const { return notifications_; }
    QLabel* notificationStatusLine() const { return statusText_; }
    QWidget* notificationStatusRow() const { return statusRow_; }
    QPushButton* notificationSettingsButton() const { return openSettings_; }
    FormSwitch* completionSoundSwitch() const { return completionSound_; }
    FormSwitch* breakMusicSwitch() const { return breakMusic_; }
    FormSwitch* recordingSwitch() const { return recording_; }
    FormSwitch* detailsSwitch() const { return details_; }
    // What the desktop does not let Tolvi see, when it keeps anything back.
    QLabel* detailsUnavailableLine() const { return unavailable_; }
    QWidget* screenWarningRow() const { return warningRow_; }
    QPushButton* allowAgainButton() const { return allowAgain_; }
    // The permission as last read: at creation, on activation, after the sheet.
    ScreenPermission::State screenState() const { return screenState_; }
    bool sheetOpen() const { return sheetOpen_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    // Every text in the interface language; writes nothing.
    void retranslate();
    // Every control from the model and the store, with its signals blocked.
    void refresh();
    void applyColors();

    void chooseLanguage(int index);
    void chooseAppearance(int index);
    void switchLogin(bool on);
    void switchHideTray(bool on);
    void changePlan(const PlanChange& change);
    void switchNotifications(bool on);
    void switchRecording(bool on);
    void switchDetails(bool on);
    void applyDetails(bool on);
    void askScreenAccess();
    void readScreenPermission();
    // The text key of what the desktop keeps back; empty when nothing.
    QString reachNote() const;

    TolviModel& model_;
    Services services_;
    ScreenPermission::State screenState_ = ScreenPermission::State::unavailable;
    Workspace::Reach reach_ = Workspace::Reach::everything;
    bool loginFailed_ = false;
    bool sheetOpen_ = false;

    QWidget* page_ = nullptr;
    QList<QLabel*> headers_;
    QList<QLabel*> secondaryLabels_;
    // Each row's label, with the key it shows.
    QList<std::pair<QLabel*, QString>> texts_;
    QList<std::pair<QWidget*, QString>> accessibleTexts_;

    QComboBox* language_ = nullptr;
    QComboBox* appearance_ = nullptr;
    FormSwitch* login_ = nullptr;
    QLabel* loginError_ = nullptr;
    FormSwitch* hideTray_ = nullptr;
    QComboBox* break_ = nullptr;
    FormSwitch* autoBreak_ = nullptr;
    FormSwitch* notifications_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QLabel* statusText_ = nullptr;
    QPushButton* openSettings_ = nullptr;
    FormSwitch* completionSound_ = nullptr;
    FormSwitch* breakMusic_ = nullptr;
    FormSwitch* recording_ = nullptr;
    FormSwitch* details_ = nullptr;
    QLabel* unavailable_ = nullptr;
    QWidget* warningRow_ = nullptr;
    QLabel* warningIcon_ = nullptr;
    QLabel* warningText_ = nullptr;
    QPushButton* allowAgain_ = nullptr;
    QLabel* footer_ = nullptr;
};

}  // namespace tolvi
