#include "Linux/ScreenAccess/ScreenAccess.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>

#include "Core/AppLanguage.h"
#include "Core/SettingKeys.h"
#include "Shared/Engine/MprisNowPlaying.h"
#include "Shared/Engine/ScreenPermission.h"
#include "Shared/Engine/TolviModel.h"

namespace tolvi {

namespace keys = vorodudov::keys;
using vorodudov::Setting;

const QString ScreenAccess::onNotice =
    QStringLiteral("Screen Recording is on. Tolvi now records what's on screen too.");
const QString ScreenAccess::stillOffNotice =
    QStringLiteral("Screen Recording is still off. You can turn it on again in Settings.");

QStringList ScreenAccess::Relaunch::defaultBusNames() {
    return {MprisNowPlaying::serviceName};
}

ScreenAccess::Relaunch ScreenAccess::Relaunch::standard(std::function<void()> releaseInstance,
                                                        QStringList busNames) {
    Relaunch how;
    how.releaseNames = [releaseInstance = std::move(releaseInstance), busNames] {
        if (releaseInstance) releaseInstance();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        for (const QString& name : busNames) bus.unregisterService(name);
    };
    how.start = [] { return QProcess::startDetached(QCoreApplication::applicationFilePath(), {}); };
    how.quit = [] { QCoreApplication::quit(); };
    return how;
}

void ScreenAccess::request(vorodudov::DefaultsStore& store, ScreenPermission& permission) {
    Setting<bool>(store, keys::screenAccessAsked).set(true);
    Setting<bool>(store, keys::detailsPending).set(true);
    // There is no settings pane to open on Linux: the desktop asks, or it does not.
    permission.request();
}

void ScreenAccess::enableDetails(TolviModel& model, vorodudov::DefaultsStore& store) {
    Setting<bool>(store, keys::detailsPending).remove();
    model.setDetailsEnabled(true);
    Setting<bool>(store, keys::details).set(true);
    model.syncActivity();
}

void ScreenAccess::relaunch(TolviModel& model, vorodudov::DefaultsStore& store,
                            const Relaunch& how) {
    Setting<bool>(store, keys::detailsPending).set(true);
    model.persist();
    // Nothing may change the stored state between here and the new process.
    model.stopClock();
    if (how.releaseNames) how.releaseNames();
    if (how.start) how.start();
    // Quit whatever the start reported: the pending mark and the stored model
    // survive, so the next launch finishes or drops the switch.
    QMetaObject::invokeMethod(
        qApp,
        [quit = how.quit] {
            if (quit) quit();
        },
        Qt::QueuedConnection);
}

void ScreenAccess::resumeAfterRelaunch(TolviModel& model, vorodudov::DefaultsStore& store,
                                       ScreenPermission& permission) {
    Setting<bool> pending(store, keys::detailsPending);
    if (!pending.value()) return;
    if (permission.granted()) {
        enableDetails(model, store);
        model.setNotice(vorodudov::appText(onNotice));
    } else {
        pending.remove();
        model.setNotice(vorodudov::appText(stillOffNotice));
    }
}

}  // namespace tolvi
