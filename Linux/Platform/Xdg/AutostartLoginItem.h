#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "Shared/Engine/LoginItem.h"

namespace tolvi {

// Opening at login through the desktop's autostart folders: our entry is
// "$XDG_CONFIG_HOME/autostart/app.tolvi.Tolvi.desktop"; a system-wide copy in
// "$XDG_CONFIG_DIRS/autostart" counts unless ours overrides it. The folders are
// read from the environment at every call.
class AutostartLoginItem final : public LoginItem {
public:
    static const QString fileName;

    // `executable`: the absolute path the entry starts.
    explicit AutostartLoginItem(QString executable);

    // On when the entry that wins (ours, else the first system copy) exists
    // and has neither "Hidden=true" nor "X-GNOME-Autostart-enabled=false".
    bool enabled() const override;
    // On writes our entry (over an older one, hidden or not). Off removes
    // ours, or, when a system copy exists, writes ours with "Hidden=true" over it.
    bool setEnabled(bool on) override;

    // Our entry's path.
    static QString entryPath();
    // The first system-wide entry, when there is one.
    static std::optional<QString> systemEntryPath();

    // The entry's text for `executable`; `hidden` adds "Hidden=true".
    static QByteArray entry(const QString& executable, bool hidden);
    // The Exec value that starts `program` with no arguments: quoted as the
    // Desktop Entry rules say ('"', '`', '$' and '\' escaped), '%' as "%%",
    // then escaped as a string value.
    static QString execValue(const QString& program);
    // Whether the entry at `path` starts the application: false when it cannot
    // be read, is hidden or is turned off for GNOME.
    static bool entryEnabled(const QString& path);

private:
    QString executable_;
};

}  // namespace tolvi
