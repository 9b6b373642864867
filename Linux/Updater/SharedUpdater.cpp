// The one place that builds the updater on the real services of this desktop.
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <vector>

#include "Linux/Platform/PlatformServices.h"
#include "Linux/Platform/X11/SessionWatcher.h"
#include "Linux/Updater/AppUpdater.h"
#include "Linux/Updater/FeedUpdater.h"
#include "Linux/Updater/UpdateCheckAlert.h"
#include "Shared/Engine/AppBundle.h"
#include "Shared/Engine/TolviModel.h"

namespace tolvi {

namespace {

AppUpdater::ShellActions& shellActions() {
    static AppUpdater::ShellActions actions;
    return actions;
}

// Replaces this process with `program`, given this process's own arguments.
void reexec(const QString& program) {
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> arguments{path};
    const QStringList own = QCoreApplication::arguments();
    for (qsizetype i = 1; i < own.size(); ++i) arguments.push_back(own[i].toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(path.constData(), argv.data());
}

}  // namespace

void AppUpdater::setShellActions(ShellActions actions) {
    shellActions() = std::move(actions);
}

AppUpdater& AppUpdater::shared() {
    static AppUpdater* const updater = [] {
        Services services;
        services.info = [](const QString& key) { return AppBundle::info(key); };
        services.isRoot = [] { return ::geteuid() == 0; };
        services.writable = [](const QString& path) {
            return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
        };
        services.executable = QCoreApplication::applicationFilePath();
        services.makeController = [](const Configuration& settings, UpdateDelegate& delegate) {
            const ShellActions& shell = shellActions();
            FeedUpdater::Services feed;
            feed.feedUrl = settings.feedUrl;
            feed.publicKey = settings.publicKey;
            feed.running = settings.version;
            feed.prefix = settings.prefix;
            feed.http = &PlatformServices::network();
            feed.persist = shell.persist ? shell.persist : [] { TolviModel::shared().persist(); };
            feed.release = shell.release;
            feed.startDetached =
                shell.startDetached ? shell.startDetached : [](const QString& program) {
                    return QProcess::startDetached(program, {});
                };
            feed.quit = shell.quit ? shell.quit : [] { QCoreApplication::quit(); };
            feed.reexec = reexec;
            feed.showOutcome = [window = shell.studioWindow](FeedUpdater::CheckOutcome outcome) {
                UpdateCheckAlert::show(outcome, window ? window() : nullptr);
            };
            auto controller = std::make_unique<FeedUpdater>(std::move(feed), delegate);
            // Timers stand still while the machine sleeps: at wake the next
            // check is set again from the wall clock.
            auto* watcher = new SessionWatcher(QDBusConnection::systemBus(),
                                               QDBusConnection::sessionBus(), controller.get());
            QObject::connect(watcher, &SessionWatcher::notified, controller.get(),
                             [updater = controller.get()](Workspace::Event event) {
                                 if (event == Workspace::Event::didWake)
                                     updater->resynchronizeSchedule();
                             });
            return controller;
        };
        return new AppUpdater(std::move(services));
    }();
    return *updater;
}

}  // namespace tolvi
