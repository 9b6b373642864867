#pragma once

#include <QDBusConnection>

#include "Linux/Platform/Wayland/FrontWindowSource.h"

class QDBusServiceWatcher;

namespace tolvi {

// The window in front on GNOME: GNOME Shell tells no other program, so Tolvi
// ships a small Shell extension that publishes the focused window's
// application id and title on the session bus, and nothing else. This follows
// it: its name coming and going (the user turns the extension on or off) and
// its signal. Without it the application in front stays unobserved, which
// `reach()` tells the settings.
class GnomeShellSource final : public FrontWindowSource {
    Q_OBJECT
public:
    static const QString shellService;
    // The extension's name, object and interface on the session bus.
    static const QString extensionService;
    static const QString extensionPath;
    static const QString extensionInterface;

    explicit GnomeShellSource(QDBusConnection session, QObject* parent = nullptr);
    ~GnomeShellSource() override;

    std::optional<FrontWindow> front() const override { return front_; }
    Workspace::Reach reach() const override;

private slots:
    void frontWindowChanged(const QString& appId, const QString& title);

private:
    void follow(const QString& owner);
    void take(const QString& appId, const QString& title);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QString owner_;
    std::optional<FrontWindow> front_;
};

}  // namespace tolvi
