#pragma once

#include <QDBusConnection>

#include "Linux/Platform/Wayland/FrontWindowSource.h"

class QDBusMessage;
class QDBusServiceWatcher;

namespace tolvi {

// The window in front on GNOME: GNOME Shell tells no other program, so Tolvi
// ships a small Shell extension that tells the focused window's application
// id and title to Tolvi alone: the connection that owns Tolvi's bus name asks
// it to (Follow), and its signals are sent to that connection only. Only the
// extension inside GNOME Shell is believed: the extension's name must belong
// to the connection that owns "org.gnome.Shell". Without it the application
// in front stays unobserved, which `reach()` tells the settings.
class GnomeShellSource final : public FrontWindowSource {
    Q_OBJECT
public:
    static const QString shellService;
    // The extension's name, object and interface on the session bus.
    static const QString extensionService;
    static const QString extensionPath;
    static const QString extensionInterface;
    // The name the extension tells its owner alone.
    static const QString tolviService;
    // The extension's uuid, as GNOME Shell's list of extensions knows it.
    static const QString extensionUuid;

    explicit GnomeShellSource(QDBusConnection session, QObject* parent = nullptr);
    ~GnomeShellSource() override;

    std::optional<FrontWindow> front() const override { return front_; }
    Workspace::Reach reach() const override;
    void followTitles(bool follow) override;
    void keepAbove(const QString& title) override;

    // The extension is GNOME Shell's own and tells this connection.
    bool following() const { return following_; }

private slots:
    void frontWindowChanged(const QString& appId, const QString& title,
                            const QDBusMessage& message);
    void extensionStateChanged(const QString& uuid, const QVariantMap& info,
                               const QDBusMessage& message);

private:
    bool trusted() const;
    void ownersChanged();
    void follow();
    void take(const QString& appId, const QString& title);
    // Asks GNOME Shell whether it refuses the extension for its version.
    void askState();
    void setOutOfDate(bool value);
    void askToKeepAbove();

    QDBusConnection bus_;
    QList<QDBusServiceWatcher*> watchers_;
    QString shellOwner_;
    QString extensionOwner_;
    QString tolviOwner_;
    bool titles_ = false;
    QString keptAbove_;
    bool following_ = false;
    // GNOME Shell refuses the installed extension as made for other versions.
    bool outOfDate_ = false;
    // Counts Follow calls, so that a late answer to an earlier one is dropped.
    quint64 asked_ = 0;
    std::optional<FrontWindow> front_;
};

}  // namespace tolvi
