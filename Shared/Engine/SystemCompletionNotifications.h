#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "Core/CompletionNotifications.h"
#include "Core/Instant.h"

class QDBusError;
class QDBusPendingCall;

namespace tolvi {

Q_DECLARE_LOGGING_CATEGORY(completionNotificationsLog)

// End-of-phase notifications on the desktop's notification server
// (org.freedesktop.Notifications). The server has no schedule, so this keeps
// the accepted requests itself and posts each when its time comes, measured on
// the wall clock: a machine that slept through an end posts on waking.
// "Authorized" means the server answers; with no server or no bus the
// permission request and every add fail. Lives on the main thread and never
// waits on the bus: every call is asynchronous and answers in a later
// main-thread step. What the server can do is asked again when another
// program takes the server's name and shortly before each end; at the end a
// server that has not answered since is not waited for: Tolvi's own sound
// marks the end, and the notification is still posted.
class SystemCompletionNotifications : public QObject,
                                      public vorodudov::CompletionNotificationService {
    Q_OBJECT
public:
    static const QString serviceName;
    static const QString objectPath;
    static const QString interfaceName;
    // The sound-theme name asked for when a notification sounds.
    static const QString soundName;

    // Starts with no pending request, so nothing of an earlier run can be posted.
    explicit SystemCompletionNotifications(
        const vorodudov::Clock& clock = vorodudov::SystemClock::shared(),
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~SystemCompletionNotifications() override;

    void authorization(AuthorizationHandler done) override;
    void requestAuthorization(PermissionHandler done) override;
    // Resolves the title and body in the current interface language, asks the
    // server what it supports, and keeps the request until its time.
    void add(const vorodudov::CompletionNotification& notification, AddHandler done) override;
    // A request whose end has come is posted rather than dropped: the phase
    // ended, and the caller counted on the notification to mark it.
    void remove(const QStringList& ids) override;
    // Told when a post that was to sound fails, and right away when the
    // server shows it without sound.
    void setUnheard(UnheardHandler handler) override;

    // While this answers true (the studio window is in front), a notification
    // whose time comes is not shown: the application's own sound marks the end.
    void setForeground(std::function<bool()> inFront);
    // The longest the posting timer sleeps before it looks at the wall clock
    // again; timers do not advance while the machine is suspended.
    void setWallClockCheck(std::chrono::milliseconds interval);
    // Identifiers of the requests waiting for their time, soonest first.
    QStringList pendingIdentifiers() const;
    // How long a question to the server waits for its answer; a post waits
    // at most a few seconds of it, as the phase end it marks is now.
    void setCallTimeout(std::chrono::milliseconds timeout);

    // Writes a notification failure to the log category "completion-notifications".
    static void log(const vorodudov::CompletionNotificationError& error);
    static vorodudov::CompletionNotificationError errorFrom(const QDBusError& error);

    // The title and body of a notification in the current interface language.
    static QString title(const vorodudov::CompletionNotification& notification);
    static QString body(const vorodudov::CompletionNotification& notification);

private:
    struct Request {
        QString id;
        vorodudov::Instant end;
        // Never sooner than a second after it was added.
        vorodudov::Instant due;
        vorodudov::FocusPhase phase;
        QString title;
        QString body;
        // A sound was asked for.
        bool sound = false;
        // The server was asked again before the end.
        bool probed = false;
    };

    QDBusMessage call(const QString& method) const;
    void whenAnswered(const QDBusPendingCall& call,
                      std::function<void(const QDBusMessage& reply)> done);
    void keep(Request request);
    // The time to ask the server again before `r` is due.
    vorodudov::Instant probeAt(const Request& r) const;
    void postDue();
    void deliver(const Request& request);
    void arm();

    // Asks the server whether it answers; a failure is kept for a moment,
    // so a permission request right after a failed question fails at once
    // rather than waiting a second time for a server that does not answer.
    void askServer(std::function<void(const QDBusMessage& reply)> done, bool reuseFailure);
    // Asks what the server can do and keeps the answer.
    void askCapabilities(std::function<void(const QDBusMessage& reply)> done);
    // What the server can do is known: the program that holds its name now
    // answered, and answered the last question asked before an end.
    bool knowsServer() const;
    void ownerChanged(const QString& newOwner);
    void tellUnheard();
    int postTimeoutMs() const;

    const vorodudov::Clock& clock_;
    QDBusConnection bus_;
    std::function<bool()> inFront_;
    UnheardHandler unheard_;
    std::chrono::milliseconds callTimeout_{std::chrono::seconds(10)};
    std::optional<QDBusMessage> lastFailure_;
    QElapsedTimer lastFailureAge_;
    std::chrono::milliseconds wallClockCheck_{std::chrono::seconds(10)};
    QList<Request> pending_;
    // What the server that answered last can do, and its unique name.
    std::optional<QStringList> capabilities_;
    QString answeredBy_;
    // Who holds the server's name, as the bus last told; nothing until it tells.
    std::optional<QString> owner_;
    std::uint64_t questionsAsked_ = 0;
    std::uint64_t questionsAnswered_ = 0;
    std::uint64_t probesAsked_ = 0;
    std::uint64_t probesAnswered_ = 0;
    // Adds waiting for the server, and those withdrawn meanwhile.
    QSet<QString> adding_;
    QSet<QString> withdrawnWhileAdding_;
    // Phase ends already marked, so one end is never posted twice.
    QList<std::pair<vorodudov::FocusPhase, vorodudov::Instant>> delivered_;
    QTimer timer_;
};

}  // namespace tolvi
