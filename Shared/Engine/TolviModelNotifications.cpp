// The model's side of the end-of-phase notifications and the completion sound.
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include "Core/CompletionNotifications.h"
#include "Core/DefaultsStore.h"
#include "Core/SettingKeys.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/AudioPlayerFactory.h"
#include "Shared/Engine/SystemCompletionNotifications.h"
#include "Shared/Engine/TolviModel.h"

using namespace vorodudov;

namespace tolvi {

namespace {

// Stands in when the model is built without a notification service: nothing
// can be posted, so every phase end is marked by the local sound. Answers come
// in a later main-thread step, as the interface promises.
class UnavailableNotifications final : public QObject, public CompletionNotificationService {
public:
    void authorization(AuthorizationHandler done) override {
        later([done = std::move(done)] { done(CompletionAuthorization::notDetermined); });
    }
    void requestAuthorization(PermissionHandler done) override {
        later([done = std::move(done)] { done(CompletionPermission{false, unavailable()}); });
    }
    void add(const CompletionNotification&, AddHandler done) override {
        later([done = std::move(done)] { done(unavailable()); });
    }
    void remove(const QStringList&) override {}

private:
    static CompletionNotificationError unavailable() {
        return {QStringLiteral("app.tolvi.Tolvi"), 0, QStringLiteral("No notification service")};
    }
    template <typename F>
    void later(F f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    }
};

}  // namespace

void TolviModel::makeCompletionNotifications() {
    std::shared_ptr<CompletionNotificationService> service = services_.notifications;
    if (!service) service = std::make_shared<UnavailableNotifications>();
    // A phase end the desktop could not mark audibly gets the chime.
    service->setUnheard([self = QPointer<TolviModel>(this)] {
        if (self && self->completionSound_) self->playCompletionSound();
    });
    completionNotifications_ =
        new CompletionNotifications(std::move(service), &SystemCompletionNotifications::log, this);
}

bool TolviModel::foreground() const {
    // The recorder's flag: false until a Tolvi window is active.
    return activityRecorder_ != nullptr && activityRecorder_->foreground();
}

void TolviModel::scheduleNotification() {
    if (notificationsEnabled_ && session_.running()) {
        const FocusPhase phase = session_.phase;
        const FocusPhase next = phase == FocusPhase::focus ? FocusPhase::rest : FocusPhase::focus;
        const bool startsNext = phase == FocusPhase::focus && session_.plan().autoBreak;
        completionNotifications_->schedule(*session_.ends, phase, next, startsNext,
                                           completionSound_, false);
    } else {
        completionNotifications_->cancel();
    }
}

void TolviModel::setCompletionSound(bool value) {
    assign(completionSound_, value, &TolviModel::completionSoundChanged);
    setting(keys::completionSound).set(value);
    // The pending notification takes the new sound choice.
    if (session_.running()) scheduleNotification();
}

void TolviModel::enableSystemNotifications(bool on) {
    // Each choice outdates the answers still on their way for earlier ones.
    const std::uint64_t choice = ++notificationChoice_;
    assign(notificationStatus_, QString(), &TolviModel::notificationStatusChanged);
    if (!on) {
        assign(notificationsEnabled_, false, &TolviModel::notificationsEnabledChanged);
        setting(keys::notifications).set(false);
        completionNotifications_->cancel();
        return;
    }
    QPointer<TolviModel> self(this);
    const auto settle = [self, choice](bool allowed) {
        if (!self || choice != self->notificationChoice_) return;
        self->assign(self->notificationsAllowed_, allowed,
                     &TolviModel::notificationsAllowedChanged);
        if (allowed) {
            self->assign(self->notificationsEnabled_, true,
                         &TolviModel::notificationsEnabledChanged);
            self->setting(keys::notifications).set(true);
            if (self->session_.running()) self->scheduleNotification();
        } else {
            self->assign(
                self->notificationStatus_,
                appText(QStringLiteral("Allow Tolvi's notifications in your desktop's settings.")),
                &TolviModel::notificationStatusChanged);
        }
    };
    completionNotifications_->authorization([self, choice, settle](CompletionAuthorization status) {
        if (!self || choice != self->notificationChoice_) return;
        if (status == CompletionAuthorization::authorized) return settle(true);
        self->completionNotifications_->requestAuthorization(
            [self, choice, settle](const CompletionPermission& answer) {
                if (!self || choice != self->notificationChoice_) return;
                if (!answer.error) return settle(answer.granted);
                SystemCompletionNotifications::log(*answer.error);
                self->assign(self->notificationStatus_,
                             appText(QStringLiteral("System notifications are unavailable. While "
                                                    "Tolvi is open, a sound marks the end of each "
                                                    "session.")),
                             &TolviModel::notificationStatusChanged);
            });
    });
}

void TolviModel::activate() {
    tick();
    syncActivity();
    QPointer<TolviModel> self(this);
    const std::uint64_t choice = notificationChoice_;
    QMetaObject::invokeMethod(
        this,
        [self, choice] {
            self->completionNotifications_->authorization(
                [self, choice](CompletionAuthorization status) {
                    // A choice the user made meanwhile has its own, later answer.
                    if (!self || choice != self->notificationChoice_) return;
                    self->assign(self->notificationsAllowed_,
                                 status == CompletionAuthorization::authorized,
                                 &TolviModel::notificationsAllowedChanged);
                    if (self->session_.running()) self->scheduleNotification();
                });
        },
        Qt::QueuedConnection);
}

void TolviModel::markPhaseEnd() {
    // Asked before the notification is withdrawn: a scheduled one marks the end
    // itself unless the studio window is in front.
    const bool local =
        completionSound_ && completionNotifications_->shouldPlayLocalSound(foreground());
    completionNotifications_->cancel();
    if (local) playCompletionSound();
}

void TolviModel::playCompletionSound() {
    const auto file = asset(QStringLiteral("complete.wav"), QStringLiteral("audio"));
    if (!file) return;
    if (completionPlayer_) completionPlayer_->stop();
    completionPlayer_.reset();
    if (!services_.players) return;
    std::unique_ptr<LocalAudioPlayer> player =
        services_.players->makeLocalPlayer(QUrl::fromLocalFile(*file));
    // A player that cannot start leaves the phase end silent.
    if (!player || !player->play() || !player->isAudible()) return;
    completionPlayer_ = std::move(player);
    // Nor is the chime heard late: should the sound server be gone, it is
    // dropped rather than played once the server is back.
    const QPointer<LocalAudioPlayer> made(completionPlayer_.get());
    connect(
        made, &LocalAudioPlayer::audibleChanged, this,
        [this, made] {
            if (!made || made != completionPlayer_.get() || made->isAudible()) return;
            completionPlayer_->stop();
            completionPlayer_.reset();
        },
        Qt::QueuedConnection);
}

}  // namespace tolvi
