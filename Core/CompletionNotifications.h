#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Core/FocusSession.h"
#include "Core/Instant.h"

namespace vorodudov {

// Whether the notification service may post the application's notifications.
class CompletionAuthorization {
public:
    enum Case : std::uint8_t { notDetermined, denied, authorized };

    constexpr CompletionAuthorization(Case value = notDetermined) : value_(value) {}
    constexpr operator Case() const { return value_; }

    static QList<CompletionAuthorization> allCases() { return {notDetermined, denied, authorized}; }
    static std::optional<CompletionAuthorization> fromRawValue(const QString& raw);
    QString rawValue() const;

private:
    Case value_;
};

// A failure of the notification service, in the form the log writes it.
struct CompletionNotificationError {
    QString domain;
    std::int64_t code = 0;
    QString description;

    bool operator==(const CompletionNotificationError&) const = default;
};

// One end-of-phase notification. Every notification built gets a fresh
// identifier, so two of them never share one.
class CompletionNotification {
public:
    // Without `next` the other phase follows.
    CompletionNotification(Instant end, FocusPhase phase, std::optional<FocusPhase> next,
                           bool startsNext, bool sound);

    const QString& id() const { return id_; }
    Instant end() const { return end_; }
    FocusPhase phase() const { return phase_; }
    FocusPhase next() const { return next_; }
    bool startsNext() const { return startsNext_; }
    bool sound() const { return sound_; }

    bool operator==(const CompletionNotification&) const = default;

    static const QString idPrefix;

private:
    QString id_;
    Instant end_;
    FocusPhase phase_;
    FocusPhase next_;
    bool startsNext_;
    bool sound_;
};

// The answer to a permission request: granted or not, or the service's failure.
struct CompletionPermission {
    bool granted = false;
    std::optional<CompletionNotificationError> error;
};

// The back end that posts notifications. Every asynchronous operation answers
// its handler exactly once, on the main thread and never from inside the call
// itself; a service that is destroyed first drops its handlers unanswered.
class CompletionNotificationService {
public:
    using AuthorizationHandler = std::function<void(CompletionAuthorization)>;
    using PermissionHandler = std::function<void(const CompletionPermission&)>;
    // Nothing on success.
    using AddHandler = std::function<void(const std::optional<CompletionNotificationError>&)>;

    virtual ~CompletionNotificationService() = default;

    virtual void authorization(AuthorizationHandler done) = 0;
    virtual void requestAuthorization(PermissionHandler done) = 0;
    // Hands the notification over to be delivered at its end.
    virtual void add(const CompletionNotification& notification, AddHandler done) = 0;
    // Withdraws the pending notifications with these identifiers.
    virtual void remove(const QStringList& ids) = 0;

    // Told of a phase end that the service was to mark with a sound and
    // could not: the post failed (no server, an error, no answer), or the
    // desktop shows notifications without sound. The application then marks
    // the end with its own sound. Called on the main thread; a service that
    // never fails this way need not keep it.
    using UnheardHandler = std::function<void()>;
    virtual void setUnheard(UnheardHandler handler) { (void)handler; }
};

// Decides which end-of-phase notification the service should hold, and keeps
// that true while the service's answers arrive late, out of order or not at
// all: at most one notification is wanted at a time, and every step re-checks
// after each wait that its notification is still the wanted one.
class CompletionNotifications : public QObject {
    Q_OBJECT
public:
    using FailureHandler = std::function<void(const CompletionNotificationError&)>;

    CompletionNotifications(std::shared_ptr<CompletionNotificationService> service,
                            FailureHandler onFailure, QObject* parent = nullptr);
    ~CompletionNotifications() override;

    // Replaces whatever was wanted by a new notification and brings it to the
    // service in a main-thread task; the future finishes when that task stops.
    QFuture<void> schedule(Instant end, FocusPhase phase, std::optional<FocusPhase> next,
                           bool startsNext, bool sound, bool requestPermission);
    // Forgets the wanted and the scheduled notification and withdraws both.
    void cancel();
    // Whether the application marks a phase end with its own sound.
    bool shouldPlayLocalSound(bool foreground) const { return foreground || !scheduled_; }

    // The service's answers, passed on unchanged; an answer that arrives after
    // the scheduler is gone is dropped.
    void authorization(CompletionNotificationService::AuthorizationHandler done);
    void requestAuthorization(CompletionNotificationService::PermissionHandler done);

    // The notification the service accepted last while it was still wanted.
    const std::optional<CompletionNotification>& scheduled() const { return scheduled_; }

private:
    struct Task;
    bool isCurrent(const CompletionNotification& n) const {
        return desired_ && desired_->id() == n.id();
    }
    void run(const std::shared_ptr<Task>& task);
    void addToService(const std::shared_ptr<Task>& task);
    void fail(const std::shared_ptr<Task>& task, const CompletionNotificationError& error);

    std::shared_ptr<CompletionNotificationService> service_;
    FailureHandler onFailure_;
    std::optional<CompletionNotification> desired_;
    std::optional<CompletionNotification> scheduled_;
};

}  // namespace vorodudov
