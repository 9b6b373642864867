#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace vorodudov {
class DefaultsStore;
}

namespace tolvi {

class ScreenPermission;
class TolviModel;

// Carries the user from wanting screen details to having them on, across a
// relaunch when the desktop applies the permission only to a new process. Its
// state is three stored keys: "native.screenAccess.asked" (the user asked once),
// "native.details.pending" (details wait for the permission) and "native.details".
namespace ScreenAccess {

// What a relaunch needs of the application. The shell hands in the real ones.
struct Relaunch {
    // Gives up this process's bus names ("app.tolvi.Tolvi" and the media
    // player's), so the new process becomes the one instance and can publish
    // its media controls.
    std::function<void()> releaseNames;
    // Starts the new process; false when it did not start.
    std::function<bool()> start;
    // Ends this process; called through the event loop.
    std::function<void()> quit;

    // This desktop's: `releaseInstance` gives up the single-instance name,
    // then the names in `busNames` are given up on the session bus; this
    // executable is started on its own; the application quits.
    static Relaunch standard(std::function<void()> releaseInstance,
                             QStringList busNames = defaultBusNames());
    static QStringList defaultBusNames();
};

// The notices the flow sets, as text keys.
extern const QString onNotice;
extern const QString stillOffNotice;

// The user pressed "Open Settings": marks the ask and the pending switch, then asks.
void request(vorodudov::DefaultsStore& store, ScreenPermission& permission);
// Drops the pending mark and turns details on, stored, with the recorder told.
void enableDetails(TolviModel& model, vorodudov::DefaultsStore& store);
// Marks the switch pending, stores the model, stops its clock, releases the
// bus names, starts a new Tolvi and quits this one, whether it started or not.
void relaunch(TolviModel& model, vorodudov::DefaultsStore& store, const Relaunch& how);
// At launch: finishes a pending switch when the permission is there, else
// drops it; each with its notice. Nothing without a pending mark.
void resumeAfterRelaunch(TolviModel& model, vorodudov::DefaultsStore& store,
                         ScreenPermission& permission);

}  // namespace ScreenAccess

}  // namespace tolvi
