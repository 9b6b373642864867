#include "Core/CompletionNotifications.h"

#include <QPointer>
#include <QPromise>
#include <QUuid>

namespace vorodudov {

// ---- CompletionAuthorization ----

std::optional<CompletionAuthorization> CompletionAuthorization::fromRawValue(const QString& raw) {
    for (CompletionAuthorization c : allCases()) {
        if (c.rawValue() == raw) return c;
    }
    return std::nullopt;
}

QString CompletionAuthorization::rawValue() const {
    switch (value_) {
        case notDetermined:
            return QStringLiteral("notDetermined");
        case denied:
            return QStringLiteral("denied");
        case authorized:
            return QStringLiteral("authorized");
    }
    return QStringLiteral("notDetermined");
}

// ---- CompletionNotification ----

const QString CompletionNotification::idPrefix = QStringLiteral("tolvi.timer.");

CompletionNotification::CompletionNotification(Instant end, FocusPhase phase,
                                               std::optional<FocusPhase> next, bool startsNext,
                                               bool sound)
    : id_(idPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      end_(end),
      phase_(phase),
      next_(next.value_or(phase == FocusPhase::focus ? FocusPhase::rest : FocusPhase::focus)),
      startsNext_(startsNext),
      sound_(sound) {}

// ---- CompletionNotifications ----

// One scheduling task: its notification and the future callers may wait on.
struct CompletionNotifications::Task {
    CompletionNotification notification;
    bool requestPermission;
    QPromise<void> promise;

    void finish() {
        if (!promise.future().isFinished()) promise.finish();
    }
};

CompletionNotifications::CompletionNotifications(
    std::shared_ptr<CompletionNotificationService> service, FailureHandler onFailure,
    QObject* parent)
    : QObject(parent), service_(std::move(service)), onFailure_(std::move(onFailure)) {}

CompletionNotifications::~CompletionNotifications() = default;

QFuture<void> CompletionNotifications::schedule(Instant end, FocusPhase phase,
                                                std::optional<FocusPhase> next, bool startsNext,
                                                bool sound, bool requestPermission) {
    cancel();
    auto task = std::make_shared<Task>(
        Task{CompletionNotification(end, phase, next, startsNext, sound), requestPermission, {}});
    desired_ = task->notification;
    task->promise.start();
    QFuture<void> future = task->promise.future();
    // The task starts once the caller has finished its own step, like any
    // main-thread task; a scheduler destroyed before then drops it.
    QMetaObject::invokeMethod(
        this, [this, task] { run(task); }, Qt::QueuedConnection);
    return future;
}

void CompletionNotifications::run(const std::shared_ptr<Task>& task) {
    QPointer<CompletionNotifications> self(this);
    service_->authorization([self, task](CompletionAuthorization status) {
        if (!self || !self->isCurrent(task->notification)) return task->finish();
        if (status == CompletionAuthorization::authorized) return self->addToService(task);
        if (status != CompletionAuthorization::notDetermined || !task->requestPermission) {
            return task->finish();  // refused or not asked: nothing to report
        }
        self->service_->requestAuthorization([self, task](const CompletionPermission& answer) {
            if (!self) return task->finish();
            if (answer.error) return self->fail(task, *answer.error);
            if (!answer.granted || !self->isCurrent(task->notification)) return task->finish();
            self->addToService(task);
        });
    });
}

void CompletionNotifications::addToService(const std::shared_ptr<Task>& task) {
    QPointer<CompletionNotifications> self(this);
    std::weak_ptr<CompletionNotificationService> service = service_;
    service_->add(task->notification,
                  [self, service, task](const std::optional<CompletionNotificationError>& error) {
                      if (error) {
                          if (self) return self->fail(task, *error);
                          return task->finish();
                      }
                      if (self && self->isCurrent(task->notification)) {
                          self->scheduled_ = task->notification;
                      } else if (auto s = service.lock()) {
                          // It lost its place while the service was adding it.
                          s->remove({task->notification.id()});
                      }
                      task->finish();
                  });
}

void CompletionNotifications::fail(const std::shared_ptr<Task>& task,
                                   const CompletionNotificationError& error) {
    // A stale task's failure concerns nobody any more.
    if (isCurrent(task->notification)) {
        scheduled_.reset();
        if (onFailure_) onFailure_(error);
    }
    task->finish();
}

void CompletionNotifications::cancel() {
    QStringList ids;
    if (desired_) ids << desired_->id();
    if (scheduled_ && !ids.contains(scheduled_->id())) ids << scheduled_->id();
    desired_.reset();
    scheduled_.reset();
    if (!ids.isEmpty()) service_->remove(ids);
}

void CompletionNotifications::authorization(
    CompletionNotificationService::AuthorizationHandler done) {
    QPointer<CompletionNotifications> self(this);
    service_->authorization([self, done = std::move(done)](CompletionAuthorization status) {
        if (self && done) done(status);
    });
}

void CompletionNotifications::requestAuthorization(
    CompletionNotificationService::PermissionHandler done) {
    QPointer<CompletionNotifications> self(this);
    service_->requestAuthorization([self, done = std::move(done)](const CompletionPermission& p) {
        if (self && done) done(p);
    });
}

}  // namespace vorodudov
