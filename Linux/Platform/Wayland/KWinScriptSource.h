#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <memory>

#include "Linux/Platform/Wayland/FrontWindowSource.h"

class QDBusServiceWatcher;
class QTemporaryFile;

namespace tolvi {

// The window in front on KDE Plasma: KWin offers its window list protocol only
// to Plasma's own programs, so a small script is loaded into KWin through its
// D-Bus scripting interface. The script tells this object, over the session
// bus, the active window's desktop file, resource class and name, caption and
// process whenever one of them changes; only calls from KWin's own bus name
// are taken. The script is unloaded when Tolvi quits or the source goes, and
// loaded again when KWin starts again.
class KWinScriptSource final : public FrontWindowSource, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tolvi.Tolvi.KWinFrontWindow")
public:
    static const QString kwinService;
    static const QString objectPath;

    explicit KWinScriptSource(QDBusConnection session, QObject* parent = nullptr);
    ~KWinScriptSource() override;

    std::optional<FrontWindow> front() const override { return front_; }
    Workspace::Reach reach() const override;

    // The name the script is loaded under in KWin; unique to this load.
    QString pluginName() const { return pluginName_; }
    // Takes the script out of KWin now (also done by the destructor).
    void unload();

public slots:
    // From the script: the active window, or empty texts when none is.
    Q_SCRIPTABLE void Activated(const QString& desktopFile, const QString& resourceClass,
                                const QString& resourceName, const QString& caption,
                                const QString& pid);

private:
    void load();
    void run();
    void failed(const QString& why);

    QDBusConnection bus_;
    QString pluginName_;
    QString kwinOwner_;
    std::unique_ptr<QTemporaryFile> script_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool registered_ = false;
    bool loaded_ = false;
    bool failed_ = false;
    std::optional<FrontWindow> front_;
};

}  // namespace tolvi
