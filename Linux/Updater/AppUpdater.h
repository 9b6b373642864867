#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Linux/Updater/Minisign.h"
#include "Linux/Updater/UpdateController.h"
#include "Linux/Updater/UpdateVersion.h"

class QWidget;

namespace tolvi {

// The one updater of the process. At creation it decides whether updates are
// possible at all and, when they are, starts the update controller at once;
// it mirrors the controller's can-check flag for the menu and turns the
// controller's callbacks into the state the update banner shows.
//
// Updates are possible when the information entry "UpdateFeedURL" is an
// address whose scheme is exactly "https" and which has a host,
// "UpdatePublicKey" is a minisign public key, "Version" is MAJOR.MINOR.PATCH,
// the process does not run as root, and the installation is the installed
// layout (<prefix>/bin/tolvi beside <prefix>/share/tolvi) and writable by the
// user. Otherwise there is no controller, `canCheck` stays false and `state`
// idle for the whole run, and nothing is said.
class AppUpdater : public QObject, public UpdateDelegate {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(bool dismissed READ dismissed WRITE setDismissed NOTIFY dismissedChanged)

public:
    enum class State { idle, downloading, ready };
    Q_ENUM(State)

    // What the controller is made from once the settings allow updates.
    struct Configuration {
        QString feedUrl;
        Minisign::PublicKey publicKey;
        UpdateVersion version;
        QString prefix;
    };
    using ControllerFactory =
        std::function<std::unique_ptr<UpdateController>(const Configuration&, UpdateDelegate&)>;

    struct Services {
        // An information entry: a non-empty text or nothing.
        std::function<std::optional<QString>(const QString& key)> info;
        ControllerFactory makeController;
        std::function<bool()> isRoot;
        // Whether the user may write into a file or folder.
        std::function<bool(const QString& path)> writable;
        // The running executable.
        QString executable;
    };

    // What the application shell does around an install at once.
    struct ShellActions {
        std::function<void()> persist;  // store the model's state
        std::function<void()> release;  // give up the single-instance bus name
        std::function<bool(const QString& program)> startDetached;
        std::function<void()> quit;
        // The studio window when it is open, for the check's message.
        std::function<QWidget*()> studioWindow;
    };

    explicit AppUpdater(Services services, QObject* parent = nullptr);
    ~AppUpdater() override;

    // The process's updater on the real services, made on first use; the
    // entry makes it before the first window, after setShellActions().
    static AppUpdater& shared();
    static void setShellActions(ShellActions actions);

    State state() const { return state_; }
    bool canCheck() const { return canCheck_; }
    bool dismissed() const { return dismissed_; }
    void setDismissed(bool value);
    // Present only when updates are possible.
    UpdateController* controller() const { return controller_.get(); }
    // Installs the ready update at once; empty until an update is ready.
    const std::function<void()>& installNow() const { return installNow_; }

    // The menu's "Check for Updates…".
    void checkForUpdates();

    // UpdateDelegate, on the main thread.
    void willDownloadUpdate() override;
    void failedToDownloadUpdate() override;
    void userDidCancelDownload() override;
    void didAbortWithError() override;
    bool willInstallUpdateOnQuit(std::function<void()> installNow) override;

signals:
    void stateChanged();
    void canCheckChanged();
    void dismissedChanged();

private:
    std::optional<Configuration> configuration() const;
    void setState(State value);
    void setCanCheck(bool value);
    void returnToIdle();

    Services services_;
    State state_ = State::idle;
    bool canCheck_ = false;
    bool dismissed_ = false;
    std::unique_ptr<UpdateController> controller_;
    std::function<void()> installNow_;
};

}  // namespace tolvi
