// The clock, the timer operations and the URL commands of the model.
#include <algorithm>
#include <cmath>

#include "Core/CompletionNotifications.h"
#include "Core/DefaultsStore.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/TolviModel.h"

using namespace vorodudov;

namespace tolvi {

void TolviModel::tick() {
    assign(now_, clock_.now(), &TolviModel::nowChanged);
    if (dialEditing_) return;
    const bool ended = session_.finish(now_);
    emit sessionChanged();
    if (ended) {
        // The sound goes on only into a break that started by itself, with break music on.
        if (!(session_.running() && breakMusic_)) pauseAudio();
        markPhaseEnd();
        const QString label = session_.phase.label();
        setNotice(session_.running()
                      ? fill(appText(QStringLiteral("Nicely done. %@ has started.")), {label})
                      : fill(appText(QStringLiteral("Nicely done. Next up: %@.")), {label}));
        changed();
        if (session_.running()) scheduleNotification();
    }
    if (recordingEnabled_) activityRecorder_->sample(session_, detailsEnabled_);
}

void TolviModel::start() {
    tick();
    if (session_.running()) {
        if (playsDuringPhase()) playAudio();
        return;
    }
    session_.start(clock_.now());
    if (playsDuringPhase()) playAudio();
    changed();
    scheduleNotification();
}

void TolviModel::pause() {
    session_.pause(clock_.now());
    pauseAudio();
    completionNotifications_->cancel();
    changed();
}

void TolviModel::reset() {
    session_.reset();
    pauseAudio();
    completionNotifications_->cancel();
    changed();
}

void TolviModel::configure(FocusPhase phase, std::optional<std::int64_t> minutes) {
    const bool wasRunning = session_.running();
    session_.configure(phase, minutes);
    if (wasRunning) session_.start(clock_.now());
    changed();
    if (wasRunning) scheduleNotification();
}

void TolviModel::adjustTime(std::int64_t seconds) {
    const std::int64_t s = std::clamp<std::int64_t>(seconds, 60, 7200);
    if (session_.phase == FocusPhase::focus && !session_.running() &&
        session_.remaining == session_.duration) {
        // An untouched focus phase: the new length becomes the plan's.
        const FocusPlan saved = session_.savedPlan.value_or(FocusPlan());
        session_.setPlan({s / 60, session_.savedPlan ? saved.rest : 5,
                          session_.savedPlan ? saved.autoBreak : false});
    }
    session_.duration = session_.remaining = s;
    if (session_.running()) session_.ends = clock_.now() + double(s);
    changed();
    if (session_.running()) scheduleNotification();
}

std::int64_t TolviModel::leftNow() const {
    return session_.left(clock_.now());
}

QString TolviModel::timeText() const {
    // Stored values may be anything; the text never shows a negative time.
    const std::int64_t left = std::max<std::int64_t>(0, session_.left(now_));
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(left / 60),
                             static_cast<long long>(left % 60));
}

bool TolviModel::focusing() const {
    return session_.running() && session_.phase == FocusPhase::focus;
}

double TolviModel::progress() const {
    const double value = 1.0 - double(session_.left(now_)) / double(session_.duration);
    // A zero or damaged length gives no finite share: show none.
    if (!std::isfinite(value)) return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

void TolviModel::changed() {
    assign(now_, clock_.now(), &TolviModel::nowChanged);
    emit sessionChanged();
    persist();
    syncActivity();
}

void TolviModel::handleURL(const QString& address) {
    if (address.size() > longestAddress) return;
    // Parsed here rather than by QUrl, which lowercases the scheme and the host
    // and decodes escapes: only the exact texts are commands.
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon <= 0 || address.left(colon) != QLatin1String("tolvi")) return;
    const QString rest = address.mid(colon + 1);
    if (!rest.startsWith(QLatin1String("//"))) return;
    QString authority = rest.mid(2);
    const auto end = std::find_if(authority.cbegin(), authority.cend(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#');
    });
    authority.truncate(end - authority.cbegin());
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) authority.remove(0, at + 1);
    // A port, when there is one, is a number; anything else is no address.
    if (const qsizetype port = authority.indexOf(QLatin1Char(':')); port >= 0) {
        const QStringView digits = QStringView(authority).mid(port + 1);
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            })) {
            return;
        }
        authority.truncate(port);
    }
    const QString& host = authority;
    if (host == QLatin1String("start")) {
        start();
    } else if (host == QLatin1String("pause")) {
        pause();
    } else if (host == QLatin1String("reset")) {
        reset();
    } else if (host == QLatin1String("toggle")) {
        if (session_.running()) {
            pause();
        } else {
            start();
        }
    } else if (host == QLatin1String("music")) {
        if (playing_ || streamRequested_) {
            pauseAudio();
        } else {
            playAudio();
        }
    }
}

}  // namespace tolvi
