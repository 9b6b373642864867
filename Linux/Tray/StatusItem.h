#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <memory>

#include "Linux/Tray/StatusItemBackend.h"
#include "Linux/Tray/TrayActions.h"

namespace vorodudov {
class DefaultsStore;
}

namespace tolvi {

class MenuBarWave;
class TolviModel;
class TrayPanel;

// Tolvi's item in the desktop's tray and the panel it opens. Present while
// "native.menuBarShown" is true; a change of the flag puts it in or takes it
// out at once. The tray it speaks to is chosen here, in one place:
//   1. our own StatusNotifierItem, when a watcher with a tray is on the bus;
//   2. the toolkit's XEmbed tray icon, when an XEmbed tray is there;
//   3. none: the item counts as hidden (`inTray()` false) and nothing is stored.
// A watcher that appears later makes it choose again.
class StatusItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool inTray READ inTray NOTIFY inTrayChanged)
public:
    enum class Backend { none, statusNotifier, systemTray };

    StatusItem(TolviModel& model, vorodudov::DefaultsStore& store, TrayActions actions,
               MenuBarWave& wave, QDBusConnection bus = QDBusConnection::sessionBus(),
               QObject* parent = nullptr);
    ~StatusItem() override;

    // Which tray the item speaks to now.
    Backend backend() const { return backendKind_; }
    // Whether the item shows in a tray.
    bool inTray() const;
    StatusItemBackend* itemBackend() const { return backend_.get(); }
    // The panel, built when first asked for: it stays hidden until the item is used.
    TrayPanel& panel() const;

    // What the item shows beside its picture: the time while a phase runs.
    QString label() const;
    // The widest label of the phase: "00:00", or "000:00" from 100 minutes.
    QString labelGuide() const;

    // Opens or closes the panel beside `point` (the pointer when none).
    void toggle(std::optional<QPoint> point);

signals:
    // `inTray()` changed.
    void inTrayChanged(bool inTray);

private slots:
    void hostRegistered();

private:
    void choose();
    void apply();
    void pushIcon();
    void pushTexts();

    TolviModel& model_;
    vorodudov::DefaultsStore& store_;
    MenuBarWave& wave_;
    QDBusConnection bus_;
    TrayActions actions_;
    mutable std::unique_ptr<TrayPanel> panel_;
    std::unique_ptr<StatusItemBackend> backend_;
    Backend backendKind_ = Backend::none;
};

}  // namespace tolvi
