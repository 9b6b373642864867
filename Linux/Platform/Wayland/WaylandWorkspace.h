#pragma once

#include <QHash>
#include <memory>
#include <optional>

#include "Linux/Platform/Wayland/FrontWindowSource.h"
#include "Linux/Platform/WorkspaceOptions.h"
#include "Linux/Platform/X11/DesktopEntryResolver.h"
#include "Shared/Engine/Workspace.h"

class QTimer;

namespace tolvi {

class SessionWatcher;

// The workspace on a Wayland session. The window in front comes from the one
// source that fits the compositor (wlroots' foreign toplevel list, a KWin
// script, Tolvi's GNOME Shell extension), and its application id is named
// through the same desktop entries as a window on X11; sleep, locks and the
// user session come from D-Bus. A desktop that tells nothing leaves every
// stretch unobserved, and says so through `reach()`.
class WaylandWorkspace : public Workspace {
    Q_OBJECT
public:
    // The buses also reach KWin and GNOME Shell.
    using Options = WorkspaceOptions;

    // The workspace of this session when it is a Wayland one (WAYLAND_DISPLAY
    // names a compositor that answers); null otherwise.
    static std::unique_ptr<WaylandWorkspace> forSession();
    static std::unique_ptr<WaylandWorkspace> forSession(Options options);
    // The source for the compositor of this session: wlroots' list when the
    // compositor offers it, else KWin's script when KWin owns its bus name,
    // else GNOME Shell's extension when the Shell owns its name, else one that
    // tells nothing. Null when no compositor answers.
    static std::unique_ptr<FrontWindowSource> sourceForSession(QDBusConnection session);

    WaylandWorkspace(std::unique_ptr<FrontWindowSource> source, Options options,
                     QObject* parent = nullptr);
    ~WaylandWorkspace() override;

    std::optional<FrontApplication> frontApplication() const override { return front_; }
    Reach reach() const override;

    // The window in front, for a reading of its title: its application's
    // name, as the recorder names it, and the title as the desktop tells it.
    struct FrontTitle {
        QString app;
        QString title;
    };
    std::optional<FrontTitle> frontTitle() const;

    // The Icon value of the desktop entry of an application that has been in
    // front under `name`; empty when none has.
    QString iconOf(const QString& name) const { return icons_.value(name); }
    // Icons remembered, at most: every application a compositor shows is
    // learnt, and a long session must not grow without end.
    static constexpr qsizetype kMaxIcons = 256;

    FrontWindowSource& source() const { return *source_; }
    SessionWatcher* sessionWatcher() const { return sessions_; }

private:
    void refresh();
    FrontApplication identify(const FrontWindow& window);

    // How long "no window in front" must last before it counts.
    static constexpr int kSettleMs = 200;
    std::unique_ptr<FrontWindowSource> source_;
    SessionWatcher* sessions_ = nullptr;
    DesktopEntryResolver resolver_;
    QString ownDesktopId_;
    QTimer* settle_ = nullptr;
    bool settling_ = false;
    std::optional<FrontApplication> front_;
    // The last window named, so that a new title alone resolves nothing.
    std::optional<FrontWindow> named_;
    FrontApplication namedAs_;
    QHash<QString, QString> icons_;
};

}  // namespace tolvi
