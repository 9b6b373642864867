#include "Shared/Studio/TimerPanelState.h"

#include <algorithm>

#include "Core/AppLanguage.h"
#include "Core/LocaleText.h"

using namespace vorodudov;

namespace tolvi {

TimerPanelState TimerPanelState::of(const FocusSession& session, Instant now,
                                    std::optional<std::int64_t> preview, bool hasTrack,
                                    bool soundOn) {
    TimerPanelState s;
    const std::int64_t left = session.left(now);
    s.seconds = preview.value_or(left);
    s.rest = session.phase == FocusPhase::rest;
    s.running = session.running();
    s.resetShown = s.running || left < session.duration;
    s.start = startLabel(session, now);
    s.minusEnabled = s.seconds >= 61;
    s.plusEnabled = s.seconds < 7200;
    s.sound = !hasTrack ? Sound::choose : soundOn ? Sound::pause : Sound::play;
    return s;
}

TimerPanelState::StartLabel TimerPanelState::startLabel(const FocusSession& session, Instant now) {
    if (session.running()) return StartLabel::pause;
    if (session.left(now) < session.duration) return StartLabel::resume;
    if (session.phase == FocusPhase::rest) return StartLabel::startBreak;
    return StartLabel::startFocus;
}

int TimerPanelState::dialSide(bool compact, int width, int height) {
    return std::min(compact ? 260 : 280, std::max(std::min(width - 40, height - 230), 140));
}

QString TimerPanelState::timeText(std::int64_t seconds) {
    const std::int64_t s = std::max<std::int64_t>(seconds, 0);
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(s / 60),
                             static_cast<long long>(s % 60));
}

QString TimerPanelState::timeAccessibleName(std::int64_t seconds) {
    const QString duration = durationText(std::max<std::int64_t>(seconds, 0),
                                          DurationUnits::minutesAndSeconds, UnitWidth::wide);
    return fill(appText(QStringLiteral("Time left: %@")), {duration});
}

QString TimerPanelState::key(StartLabel label) {
    switch (label) {
        case StartLabel::pause:
            return QStringLiteral("Pause");
        case StartLabel::resume:
            return QStringLiteral("Resume");
        case StartLabel::startBreak:
            return QStringLiteral("Start Break");
        case StartLabel::startFocus:
            return QStringLiteral("Start Focus");
    }
    return {};
}

QString TimerPanelState::key(Sound sound) {
    switch (sound) {
        case Sound::choose:
            return QStringLiteral("Choose a Sound");
        case Sound::pause:
            return QStringLiteral("Pause Sound");
        case Sound::play:
            return QStringLiteral("Play Sound");
    }
    return {};
}

QString TimerPanelState::symbol(Sound sound) {
    switch (sound) {
        case Sound::choose:
            return QStringLiteral("waveform");
        case Sound::pause:
            return QStringLiteral("speaker.wave.2");
        case Sound::play:
            return QStringLiteral("speaker.slash");
    }
    return {};
}

}  // namespace tolvi
