#pragma once

#include <QDBusConnection>
#include <QThread>
#include <memory>

#include "Linux/Platform/Wayland/FrontWindowSource.h"

class QDBusServiceWatcher;
class QTemporaryFile;

namespace tolvi {

class KWinScriptGate;

// The window in front on KDE Plasma: KWin offers its window list protocol only
// to Plasma's own programs, so a small script is loaded into KWin through its
// D-Bus scripting interface. The script tells this object, over the session
// bus, the active window's desktop file, resource class and name, caption and
// process whenever one of them changes (the caption is kept back here while
// titles are not wanted); only calls from KWin's own bus name are taken. The script goes by
// one name: a script under it that an earlier run left behind (a crash) is
// taken out before ours is loaded. It is unloaded when Tolvi quits or the
// source goes, and loaded again when KWin starts again; its file is removed
// as soon as KWin has read it. The script calls a bus connection of its own,
// served on a thread of its own: any program may call Tolvi, and a flood of
// forged calls must hold up neither the main thread nor what Tolvi's own bus
// name serves; what KWin tells comes on to this object.
class KWinScriptSource final : public FrontWindowSource {
    Q_OBJECT
public:
    static const QString kwinService;
    static const QString objectPath;

    KWinScriptSource(QDBusConnection session, QString pluginName, QObject* parent = nullptr);
    ~KWinScriptSource() override;

    std::optional<FrontWindow> front() const override { return front_; }
    Workspace::Reach reach() const override;
    void followTitles(bool follow) override;
    void keepAbove(const QString& title) override;

    // The name the script is loaded under in KWin.
    QString pluginName() const { return pluginName_; }
    // The script's file while KWin has not read it yet; empty after.
    QString scriptFile() const;
    // Takes the script out of KWin now (also done by the destructor).
    void unload();

private:
    // What KWin's script told: the active window, or empty texts when none
    // is; `load` tells which load of the script speaks.
    void activated(const QString& desktopFile, const QString& resourceClass,
                   const QString& resourceName, const QString& caption, const QString& pid,
                   const QString& load);
    void setKWinOwner(const QString& owner);
    void load();
    // Asks KWin to load this load's file, up to `attempts` times.
    void loadScript(quint64 load, int attempts);
    void run(quint64 load);
    void failed(const QString& why);

    QDBusConnection bus_;
    // The script's calls come on a connection of their own.
    QString callsName_;
    QDBusConnection calls_{QString()};
    QThread gateThread_;
    KWinScriptGate* gate_ = nullptr;
    QString pluginName_;
    QString kwinOwner_;
    std::unique_ptr<QTemporaryFile> script_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool registered_ = false;
    bool loaded_ = false;
    // A script was asked in since the last unload.
    bool issued_ = false;
    bool failed_ = false;
    bool titles_ = false;
    // Counts loads, so that the answers to an earlier one are dropped.
    quint64 loads_ = 0;
    std::optional<FrontWindow> front_;
    // The front window's caption as KWin told it, kept while titles are not.
    QString caption_;
};

}  // namespace tolvi
