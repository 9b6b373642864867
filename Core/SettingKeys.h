#pragma once

#include <QByteArray>
#include <QString>

#include "Core/Setting.h"

// Every key Tolvi keeps in the defaults store, once: its name, its type and
// what it reads when nothing usable is stored.
namespace vorodudov::keys {

// The timer, the records and the running record, as JSON.
inline const SettingKey<QByteArray> session{"native.session"};
inline const SettingKey<QByteArray> records{"native.records"};
// How many records of the history are read: as many as the model keeps.
inline constexpr qsizetype recordsKept = 100;
// A history that could not be read, kept before anything overwrites it.
inline const SettingKey<QByteArray> recordsUnreadable{"native.records.unreadable"};
inline const SettingKey<QByteArray> activeRecord{"native.activeRecord"};
// A running record that could not be read, kept before the next phase overwrites it.
inline const SettingKey<QByteArray> activeRecordUnreadable{"native.activeRecord.unreadable"};

// Switches that default to on: only a stored Boolean turns them off.
inline const SettingKey<bool> recording{"native.recording", true, true};
inline const SettingKey<bool> notifications{"native.notifications", true, true};
inline const SettingKey<bool> completionSound{"native.completionSound", true, true};
inline const SettingKey<bool> breakMusic{"native.breakMusic", true, true};

inline const SettingKey<bool> details{"native.details", false};
inline const SettingKey<bool> repeatOne{"native.repeatOne", false};
// "system", "en" or "ko"; anything else follows the system.
inline const SettingKey<QString> language{"native.language", QStringLiteral("system")};

// The views' own.
inline const SettingKey<bool> menuBarShown{"native.menuBarShown", true};
inline const SettingKey<QString> studioPage{"studio.page", QStringLiteral("focus")};
inline const SettingKey<bool> queueVisible{"sound.queueVisible", false};
// "", "light" or "dark"; anything but the last two follows the desktop.
inline const SettingKey<QString> appearance{"native.appearance"};
inline const SettingKey<bool> screenAccessAsked{"native.screenAccess.asked", false};
inline const SettingKey<bool> detailsPending{"native.details.pending", false};
// Tolvi said once that it keeps running with no window and no tray item.
inline const SettingKey<bool> runningUnseenTold{"shell.runningUnseenTold", false};
// The mini player's window frame.
inline const SettingKey<QByteArray> miniPlayerFrame{"MiniPlayer"};

}  // namespace vorodudov::keys
