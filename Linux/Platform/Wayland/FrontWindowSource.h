#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

#include "Shared/Engine/Workspace.h"

namespace tolvi {

// What a Wayland desktop tells about the window in front.
struct FrontWindow {
    // The application id: a desktop entry's id (with or without ".desktop"),
    // or what the window calls its application.
    QString appId;
    // The X11 class names, where the desktop tells them (KWin does).
    QString wmClass;
    QString wmInstance;
    // The owning process; 0 when unknown.
    std::uint32_t pid = 0;
    QString title;

    bool operator==(const FrontWindow&) const = default;
};

// One way of learning the window in front from a Wayland compositor: its own
// protocol, a script or an extension. Main thread only.
class FrontWindowSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The window in front now; nothing when no window is, or while the
    // desktop does not tell.
    virtual std::optional<FrontWindow> front() const = 0;
    // What the source can see now.
    virtual Workspace::Reach reach() const = 0;
    // Whether window titles are wanted; a source that can stops telling
    // title changes while they are not (they wake Tolvi for nothing).
    virtual void followTitles(bool follow) { (void)follow; }
    // Keeps this process's window titled `title` above others, where the
    // compositor runs Tolvi's code (a KWin script, the Shell extension).
    virtual void keepAbove(const QString& title) { (void)title; }

signals:
    void frontChanged();
    void reachChanged();
};

// A Wayland desktop that tells nothing: the application in front is never known.
class SilentFrontWindowSource final : public FrontWindowSource {
    Q_OBJECT
public:
    using FrontWindowSource::FrontWindowSource;
    std::optional<FrontWindow> front() const override { return std::nullopt; }
    Workspace::Reach reach() const override { return Workspace::Reach::nothing; }
};

}  // namespace tolvi
