#pragma once

#include <QObject>
#include <functional>

namespace tolvi {

class TolviModel;

// Finishes the launch, in this order: the stored appearance, the model (made
// here when nothing read it yet), the window icon brought into line with a
// session restored as a running focus phase, a screen details switch that was
// pending across a relaunch, and the updater.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Services {
        // Applies the stored appearance.
        std::function<void()> applyAppearance;
        // The model, made on first read.
        std::function<TolviModel&()> model;
        // The window icon's focusing flag; setting a different value refreshes it.
        std::function<bool()> dockFocusing;
        std::function<void(bool)> setDockFocusing;
        std::function<void(TolviModel&)> resumeScreenAccess;
        // Makes sure the updater exists.
        std::function<void()> touchUpdater;
    };

    explicit AppDelegate(Services services, QObject* parent = nullptr);

    void applicationDidFinishLaunching();
    // Closing the last window leaves Tolvi running.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

private:
    Services services_;
};

}  // namespace tolvi
