#pragma once

#include <QObject>
#include <functional>

namespace tolvi {

// What an update controller tells its delegate, always on the main thread.
class UpdateDelegate {
public:
    virtual ~UpdateDelegate() = default;

    virtual void willDownloadUpdate() = 0;
    virtual void failedToDownloadUpdate() = 0;
    virtual void userDidCancelDownload() = 0;
    virtual void didAbortWithError() = 0;
    // The downloaded update will be installed when the application quits,
    // unless `installNow` runs first. Answers whether the application offers
    // the installation itself.
    virtual bool willInstallUpdateOnQuit(std::function<void()> installNow) = 0;
};

// The update machinery behind the updater: started once, it checks on its own
// schedule and on request, and reports to its delegate.
class UpdateController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual bool canCheckForUpdates() const = 0;
    // A check asked for by the user, who sees its outcome.
    virtual void checkForUpdates() = 0;

signals:
    // Emitted whenever canCheckForUpdates() changes.
    void canCheckForUpdatesChanged();
};

}  // namespace tolvi
