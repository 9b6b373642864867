#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace tolvi {

// The application in front, as the desktop reports it.
struct FrontApplication {
    // Its localized name; empty when it has none.
    QString name;
    // A window of Tolvi itself.
    bool isSelf = false;

    bool operator==(const FrontApplication&) const = default;
};

// What the activity recorder needs of the desktop: the front application and
// the moments the machine, its screens or the user session go away and come
// back. One implementation per platform, one fake for tests.
class Workspace : public QObject {
    Q_OBJECT
public:
    enum class Event {
        willSleep,
        didWake,
        screensDidSleep,
        screensDidWake,
        sessionDidResignActive,
        sessionDidBecomeActive,
        didActivateApplication,
    };
    Q_ENUM(Event)

    // What this desktop lets Tolvi observe.
    enum class Reach {
        // The application in front, its window's title and a picture of it (X11).
        everything,
        // The application in front and its window's title; no picture (Wayland).
        titles,
        // Nothing until the user turns on Tolvi's GNOME Shell extension.
        needsShellExtension,
        // Nothing: GNOME Shell refuses the installed extension as made for
        // other versions of the Shell.
        shellExtensionOutOfDate,
        // Nothing: the desktop tells no other program what is in front.
        nothing,
    };
    Q_ENUM(Reach)

    using QObject::QObject;

    // Nothing when no application can be observed (no window in front, or a
    // desktop that does not tell). Called about once a second: keep it cheap.
    virtual std::optional<FrontApplication> frontApplication() const = 0;
    virtual Reach reach() const { return Reach::everything; }
    // Whether the front window's title will be read; a desktop that tells
    // every title change need not while nobody reads them.
    virtual void setFollowingTitles(bool follow) { (void)follow; }
    // Asks the desktop to keep this process's window titled `title` above
    // other windows and on every desktop, where the desktop lets Tolvi ask
    // (on X11 the window says so itself).
    virtual void keepAbove(const QString& title) { (void)title; }

signals:
    // Emitted on the main thread when the event happens.
    void notified(tolvi::Workspace::Event event);
    // The reach changed (an extension was turned on or off).
    void reachChanged();
};

}  // namespace tolvi
