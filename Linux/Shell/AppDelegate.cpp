#include "Linux/Shell/AppDelegate.h"

#include "Shared/Engine/TolviModel.h"

namespace tolvi {

AppDelegate::AppDelegate(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

void AppDelegate::applicationDidFinishLaunching() {
    if (services_.applyAppearance) services_.applyAppearance();
    TolviModel& model = services_.model();
    const vorodudov::FocusSession session = model.session();
    const bool focusing = session.running() && session.phase == vorodudov::FocusPhase::focus;
    if (services_.dockFocusing && services_.setDockFocusing && focusing != services_.dockFocusing())
        services_.setDockFocusing(focusing);
    if (services_.resumeScreenAccess) services_.resumeScreenAccess(model);
    if (services_.touchUpdater) services_.touchUpdater();
}

}  // namespace tolvi
