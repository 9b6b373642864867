#pragma once

#include <QElapsedTimer>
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
    static std::unique_ptr<FrontWindowSource> sourceForSession(const Options& options);

    WaylandWorkspace(std::unique_ptr<FrontWindowSource> source, Options options,
                     QObject* parent = nullptr);
    ~WaylandWorkspace() override;

    std::optional<FrontApplication> frontApplication() const override { return front_; }
    Reach reach() const override;
    void setFollowingTitles(bool follow) override;
    void keepAbove(const QString& title) override { source_->keepAbove(title); }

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
    // A change from the source: taken at once, unless the last change of
    // application was moments ago.
    void refresh();
    void apply();
    // Names a window; remembers the last one named, and icons, on the way.
    FrontApplication identify(const FrontWindow& window) const;

    // How long "no window in front" must last before it counts.
    static constexpr int kSettleMs = 200;
    // Changes of application closer together than this are taken as one,
    // the later: faster than anyone switches windows, and a source that
    // floats a stream of them must not keep the main thread busy.
    static constexpr int kCoalesceMs = 100;

    std::unique_ptr<FrontWindowSource> source_;
    SessionWatcher* sessions_ = nullptr;
    // Caches that naming fills, also from const readers: the entries read,
    // the last window named, and the icons of applications seen.
    mutable DesktopEntryResolver resolver_;
    QString ownDesktopId_;
    QTimer* settle_ = nullptr;
    QTimer* coalesce_ = nullptr;
    QElapsedTimer sinceChange_;
    bool settling_ = false;
    std::optional<FrontApplication> front_;
    // The last window named, so that a new title alone resolves nothing.
    mutable std::optional<FrontWindow> named_;
    mutable FrontApplication namedAs_;
    mutable QHash<QString, QString> icons_;
};

}  // namespace tolvi
