#include "Shared/Engine/SystemCompletionNotifications.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <algorithm>
#include <cmath>

#include "Core/AppLanguage.h"
#include "Shared/Engine/AppBundle.h"

namespace tolvi {

Q_LOGGING_CATEGORY(completionNotificationsLog, "completion-notifications")

using vorodudov::CompletionAuthorization;
using vorodudov::CompletionNotification;
using vorodudov::CompletionNotificationError;
using vorodudov::CompletionPermission;
using vorodudov::FocusPhase;
using vorodudov::Instant;

const QString SystemCompletionNotifications::serviceName =
    QStringLiteral("org.freedesktop.Notifications");
const QString SystemCompletionNotifications::objectPath =
    QStringLiteral("/org/freedesktop/Notifications");
const QString SystemCompletionNotifications::interfaceName =
    QStringLiteral("org.freedesktop.Notifications");
const QString SystemCompletionNotifications::soundName = QStringLiteral("message-new-instant");

namespace {

// A post marks a phase end that is happening now: a server that has not
// answered by then is taken as failed, and Tolvi's own sound marks the end.
constexpr int kPostTimeoutMs = 3000;
// A failed question to the server answers a permission request asked this
// soon after it, instead of a second wait.
constexpr qint64 kFailureReuseMs = 2000;
// How many marked phase ends are remembered against a second posting.
constexpr qsizetype kDeliveredMemory = 8;
// How long before an end the server is asked again whether it answers and
// what it can do: long enough for one that works to answer in time.
constexpr double kProbeLead = 2.0;

QString desktopEntry() {
    return AppBundle::info(QStringLiteral("ApplicationIdentifier"))
        .value_or(QStringLiteral("app.tolvi.Tolvi"));
}

}  // namespace

SystemCompletionNotifications::SystemCompletionNotifications(const vorodudov::Clock& clock,
                                                             QDBusConnection bus, QObject* parent)
    : QObject(parent), clock_(clock), bus_(std::move(bus)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SystemCompletionNotifications::postDue);
    // Another server taking the name may not do what the last one did.
    auto* watcher =
        new QDBusServiceWatcher(serviceName, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                ownerChanged(newOwner);
            });
}

SystemCompletionNotifications::~SystemCompletionNotifications() = default;

QDBusMessage SystemCompletionNotifications::call(const QString& method) const {
    return QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
}

void SystemCompletionNotifications::whenAnswered(
    const QDBusPendingCall& call, std::function<void(const QDBusMessage& reply)> done) {
    // Always answered in a later main-thread step, and never once this object
    // is gone. A call that failed at once (no bus) gets no watcher signal, so
    // it is answered through the event queue instead.
    if (call.isFinished()) {
        QMetaObject::invokeMethod(
            this, [reply = call.reply(), done = std::move(done)] { done(reply); },
            Qt::QueuedConnection);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->reply());
    });
}

void SystemCompletionNotifications::askServer(std::function<void(const QDBusMessage& reply)> done,
                                              bool reuseFailure) {
    if (reuseFailure && lastFailure_ && lastFailureAge_.elapsed() < kFailureReuseMs) {
        QMetaObject::invokeMethod(
            this, [reply = *lastFailure_, done = std::move(done)] { done(reply); },
            Qt::QueuedConnection);
        return;
    }
    whenAnswered(
        bus_.asyncCall(call(QStringLiteral("GetServerInformation")), int(callTimeout_.count())),
        [this, done = std::move(done)](const QDBusMessage& reply) {
            if (reply.type() == QDBusMessage::ReplyMessage) {
                lastFailure_.reset();
            } else {
                lastFailure_ = reply;
                lastFailureAge_.start();
            }
            done(reply);
        });
}

void SystemCompletionNotifications::authorization(AuthorizationHandler done) {
    askServer(
        [done = std::move(done)](const QDBusMessage& reply) {
            done(reply.type() == QDBusMessage::ReplyMessage
                     ? CompletionAuthorization::authorized
                     : CompletionAuthorization::notDetermined);
        },
        false);
}

void SystemCompletionNotifications::requestAuthorization(PermissionHandler done) {
    // There is no prompt on this desktop: a server that answers may be used.
    askServer(
        [done = std::move(done)](const QDBusMessage& reply) {
            if (reply.type() == QDBusMessage::ReplyMessage) {
                done(CompletionPermission{true, {}});
            } else {
                done(CompletionPermission{false, errorFrom(QDBusError(reply))});
            }
        },
        true);
}

QString SystemCompletionNotifications::title(const CompletionNotification& n) {
    return n.phase() == FocusPhase::focus
               ? vorodudov::appText(QStringLiteral("Nicely done"))
               : vorodudov::appText(QStringLiteral("Back to it, calmly"));
}

QString SystemCompletionNotifications::body(const CompletionNotification& n) {
    if (n.phase() == FocusPhase::rest) {
        return vorodudov::appText(
            QStringLiteral("Break's over. Ready for the next focus session?"));
    }
    return n.startsNext()
               ? vorodudov::appText(
                     QStringLiteral("Focus session complete. Your break has started."))
               : vorodudov::appText(QStringLiteral("Focus session complete. Take a break."));
}

void SystemCompletionNotifications::add(const CompletionNotification& n, AddHandler done) {
    // The texts are taken now: a change of language schedules the phase again.
    Request request{n.id(),  n.end(),  std::max(n.end(), clock_.now() + 1.0), n.phase(), title(n),
                    body(n), n.sound()};
    adding_.insert(n.id());
    askCapabilities([this, request = std::move(request),
                     done = std::move(done)](const QDBusMessage& reply) mutable {
        adding_.remove(request.id);
        const bool withdrawn = withdrawnWhileAdding_.remove(request.id);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            if (done) done(errorFrom(QDBusError(reply)));
            return;
        }
        if (!withdrawn) keep(std::move(request));
        if (done) done(std::nullopt);
    });
}

void SystemCompletionNotifications::askCapabilities(
    std::function<void(const QDBusMessage& reply)> done) {
    const std::uint64_t question = ++questionsAsked_;
    whenAnswered(bus_.asyncCall(call(QStringLiteral("GetCapabilities")), int(callTimeout_.count())),
                 [this, question, done = std::move(done)](const QDBusMessage& reply) {
                     // An answer to an older question than one answered already is stale.
                     if (question > questionsAnswered_) {
                         questionsAnswered_ = question;
                         if (reply.type() == QDBusMessage::ReplyMessage) {
                             capabilities_ = reply.arguments().isEmpty()
                                                 ? QStringList()
                                                 : reply.arguments().constFirst().toStringList();
                             // The unique name of the program that answered.
                             answeredBy_ = reply.service();
                         } else {
                             capabilities_.reset();
                         }
                     }
                     if (done) done(reply);
                 });
}

bool SystemCompletionNotifications::knowsServer() const {
    return capabilities_ && (!owner_ || *owner_ == answeredBy_) && probesAnswered_ == probesAsked_;
}

void SystemCompletionNotifications::ownerChanged(const QString& newOwner) {
    owner_ = newOwner;
    // A new server is asked at once, whether or not an end is waiting yet
    // (one may be added just after): its answer is in long before the end,
    // which is then posted on time and with the server's own sound.
    if (!newOwner.isEmpty() && newOwner != answeredBy_) askCapabilities({});
}

void SystemCompletionNotifications::keep(Request request) {
    // Just asked: no need to ask again before an end this close.
    request.probed = request.due - kProbeLead <= clock_.now();
    pending_.removeIf([&](const Request& r) { return r.id == request.id; });
    const auto at = std::upper_bound(pending_.begin(), pending_.end(), request.due,
                                     [](Instant due, const Request& r) { return due < r.due; });
    pending_.insert(at, std::move(request));
    arm();
}

void SystemCompletionNotifications::remove(const QStringList& ids) {
    const Instant now = clock_.now();
    QList<Request> ended;
    for (const QString& id : ids) {
        if (adding_.contains(id)) withdrawnWhileAdding_.insert(id);
        for (qsizetype i = 0; i < pending_.size(); ++i) {
            if (pending_[i].id != id) continue;
            if (pending_[i].end <= now) ended.append(pending_[i]);
            pending_.removeAt(i);
            break;
        }
    }
    for (const Request& r : ended) deliver(r);
    arm();
}

Instant SystemCompletionNotifications::probeAt(const Request& r) const {
    return r.due - kProbeLead;
}

void SystemCompletionNotifications::postDue() {
    const Instant now = clock_.now();
    // Close to an end, the server is asked again: one that does not answer
    // by the end is not waited for then. An end already here is not asked
    // about, as the answer could only come late.
    for (Request& r : pending_) {
        if (r.probed || now < probeAt(r) || now >= r.due) continue;
        r.probed = true;
        const std::uint64_t probe = ++probesAsked_;
        askCapabilities([this, probe](const QDBusMessage&) {
            probesAnswered_ = std::max(probesAnswered_, probe);
        });
    }
    QList<Request> due;
    while (!pending_.isEmpty() && pending_.constFirst().due <= now) {
        due.append(pending_.takeFirst());
    }
    for (const Request& r : due) deliver(r);
    arm();
}

void SystemCompletionNotifications::deliver(const Request& r) {
    const auto mark = std::make_pair(r.phase, r.end);
    if (delivered_.contains(mark)) return;
    delivered_.append(mark);
    if (delivered_.size() > kDeliveredMemory) delivered_.removeFirst();
    if (inFront_ && inFront_()) return;

    // A server that plays no sound shows the notification silently, and a
    // server that took the name since it last answered, or has not answered
    // since, is not waited for: Tolvi's own sound marks the end now, and the
    // notification still goes out, without a sound of its own. Otherwise the
    // sound goes with the post.
    const bool known = knowsServer();
    const QStringList capabilities = capabilities_.value_or(QStringList());
    const bool soundsWithPost = r.sound && known && capabilities.contains(QStringLiteral("sound"));
    if (r.sound && !soundsWithPost) tellUnheard();
    QVariantMap hints{{QStringLiteral("desktop-entry"), desktopEntry()}};
    if (!r.sound || (!known && !soundsWithPost)) {
        hints.insert(QStringLiteral("suppress-sound"), true);
    } else if (soundsWithPost) {
        hints.insert(QStringLiteral("sound-name"), soundName);
    }
    // The texts are ours, but a server that speaks markup must not read them as such.
    const QString body =
        capabilities.contains(QStringLiteral("body-markup")) ? r.body.toHtmlEscaped() : r.body;
    QDBusMessage message = call(QStringLiteral("Notify"));
    message << QStringLiteral("Tolvi") << uint(0) << QString() << r.title << body << QStringList()
            << hints << int(-1);
    whenAnswered(bus_.asyncCall(message, postTimeoutMs()),
                 [this, soundsWithPost](const QDBusMessage& reply) {
                     if (reply.type() == QDBusMessage::ReplyMessage) return;
                     log(errorFrom(QDBusError(reply)));
                     if (soundsWithPost) tellUnheard();
                 });
}

void SystemCompletionNotifications::tellUnheard() {
    if (unheard_) unheard_();
}

void SystemCompletionNotifications::setUnheard(UnheardHandler handler) {
    unheard_ = std::move(handler);
}

void SystemCompletionNotifications::setCallTimeout(std::chrono::milliseconds timeout) {
    callTimeout_ = std::clamp(timeout, std::chrono::milliseconds(1),
                              std::chrono::milliseconds(std::chrono::minutes(1)));
}

int SystemCompletionNotifications::postTimeoutMs() const {
    return int(std::min<std::int64_t>(callTimeout_.count(), kPostTimeoutMs));
}

void SystemCompletionNotifications::arm() {
    if (pending_.isEmpty()) {
        timer_.stop();
        return;
    }
    Instant next = pending_.constFirst().due;
    for (const Request& r : pending_) {
        if (!r.probed) next = std::min(next, std::max(probeAt(r), clock_.now()));
    }
    const double wait = next - clock_.now();
    const double cap = double(wallClockCheck_.count());
    // Compared as doubles first, so a far end or a clock jump never overflows.
    const double ms = std::isfinite(wait) ? std::clamp(std::ceil(wait * 1000.0), 0.0, cap) : cap;
    timer_.start(int(ms));
}

void SystemCompletionNotifications::setForeground(std::function<bool()> inFront) {
    inFront_ = std::move(inFront);
}

void SystemCompletionNotifications::setWallClockCheck(std::chrono::milliseconds interval) {
    wallClockCheck_ = std::clamp(interval, std::chrono::milliseconds(1),
                                 std::chrono::milliseconds(std::chrono::minutes(1)));
    arm();
}

QStringList SystemCompletionNotifications::pendingIdentifiers() const {
    QStringList ids;
    for (const Request& r : pending_) ids << r.id;
    return ids;
}

CompletionNotificationError SystemCompletionNotifications::errorFrom(const QDBusError& error) {
    return {error.name(), std::int64_t(error.type()), error.message()};
}

void SystemCompletionNotifications::log(const CompletionNotificationError& error) {
    qCCritical(completionNotificationsLog, "Completion notification unavailable: %s %lld %s",
               qUtf8Printable(error.domain), static_cast<long long>(error.code),
               qUtf8Printable(error.description));
}

}  // namespace tolvi
