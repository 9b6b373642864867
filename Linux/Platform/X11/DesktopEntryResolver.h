#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace tolvi {

// What a window tells about the application that shows it.
struct WindowIdentity {
    QString gtkApplicationId;  // _GTK_APPLICATION_ID
    QString kdeDesktopFile;    // _KDE_NET_WM_DESKTOP_FILE
    QString wmInstance;        // WM_CLASS, first string
    QString wmClass;           // WM_CLASS, second string
    std::uint32_t pid = 0;     // the owning process; 0 when unknown
};

// One application's desktop entry, as far as Tolvi uses it.
struct DesktopEntry {
    QString id;    // the desktop file id, e.g. "org.gnome.TextEditor.desktop"
    QString name;  // Name, localized for the messages locale
    QString icon;  // Icon, as written
    QString startupWMClass;
    QString program;  // the file name of the program Exec runs, without folders
};

// Finds the desktop entry of the application behind a window, and so its
// localized name (and, for the views, its icon). The entries of all
// application folders are read into an index, which is read again when a
// folder changes; no file name is ever made from what a window says.
class DesktopEntryResolver {
public:
    // `applicationDirs` in order of precedence; `messagesLocale` as in
    // LC_MESSAGES ("ko_KR.UTF-8"). Defaults: the XDG application folders and
    // the process's own locale settings.
    explicit DesktopEntryResolver(std::optional<QStringList> applicationDirs = std::nullopt,
                                  std::optional<QString> messagesLocale = std::nullopt);

    // Tried in this order: _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE,
    // StartupWMClass, WM_CLASS as a file id, the process's program.
    std::optional<DesktopEntry> resolve(const WindowIdentity& window);
    // The entry's name, else the application id, else WM_CLASS's class (a
    // plain word in lower case, so that X11's "Zenity" and Wayland's "zenity"
    // are one application), else the process's name; empty when none of them
    // is known.
    QString applicationName(const WindowIdentity& window);
    // The same name, given the entry `resolve` found for the window.
    static QString applicationName(const std::optional<DesktopEntry>& entry,
                                   const WindowIdentity& window);

    // The first entry, in the order of the application folders, whose
    // localized name is `name`; hidden entries are never found.
    std::optional<DesktopEntry> entryNamed(const QString& name);

    // The locale that localized keys are chosen for, from LC_ALL,
    // LC_MESSAGES or LANG.
    static QString environmentMessagesLocale();
    // The short name of a running process (/proc/<pid>/comm); empty if unknown.
    static QString processName(std::uint32_t pid);

private:
    void refreshIfChanged();
    void rebuild();
    void readEntry(const QString& path, const QString& id);
    std::optional<DesktopEntry> byId(const QString& id) const;
    std::optional<DesktopEntry> byIdIgnoringCase(const QString& id) const;

    QStringList dirs_;
    QStringList localeKeys_;
    QList<QDateTime> stamps_;
    bool built_ = false;
    QList<DesktopEntry> entries_;     // in order of precedence
    QHash<QString, qsizetype> byId_;  // id -> index
    QHash<QString, qsizetype> byLowerId_;
};

}  // namespace tolvi
