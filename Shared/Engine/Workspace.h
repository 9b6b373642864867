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

    using QObject::QObject;

    // Nothing when no application can be observed (no window in front, or a
    // desktop that does not tell). Called about once a second: keep it cheap.
    virtual std::optional<FrontApplication> frontApplication() const = 0;

signals:
    // Emitted on the main thread when the event happens.
    void notified(tolvi::Workspace::Event event);
};

}  // namespace tolvi
