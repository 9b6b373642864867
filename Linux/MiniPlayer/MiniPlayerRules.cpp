#include "Linux/MiniPlayer/MiniPlayerRules.h"

#include <algorithm>
#include <cmath>

#include "Core/AppLanguage.h"

namespace tolvi::MiniPlayerRules {

using vorodudov::FocusPhase;

Layout layoutFor(int height) {
    if (height < 140) return Layout::bar;
    if (height < 260) return Layout::card;
    return Layout::cover;
}

qreal radius(Layout layout) {
    return layout == Layout::bar ? 16 : 20;
}

bool started(const vorodudov::FocusSession& session, vorodudov::Instant now) {
    return session.running() || session.left(now) < session.duration;
}

QString startLabelKey(const vorodudov::FocusSession& session, vorodudov::Instant now) {
    if (session.running()) return QStringLiteral("Pause");
    if (started(session, now)) return QStringLiteral("Resume");
    if (session.phase == FocusPhase::rest) return QStringLiteral("Start Break");
    return QStringLiteral("Start Focus");
}

SoundAction soundAction(bool hasTrack, bool playing, bool streamRequested) {
    if (!hasTrack) return SoundAction::chooseSound;
    return playing || streamRequested ? SoundAction::pauseSound : SoundAction::playSound;
}

QString soundTitleKey(SoundAction action) {
    switch (action) {
        case SoundAction::chooseSound:
            return QStringLiteral("Choose a Sound");
        case SoundAction::pauseSound:
            return QStringLiteral("Pause Sound");
        case SoundAction::playSound:
            break;
    }
    return QStringLiteral("Play Sound");
}

QString soundSymbol(SoundAction action) {
    switch (action) {
        case SoundAction::chooseSound:
            return QStringLiteral("waveform");
        case SoundAction::pauseSound:
            return QStringLiteral("speaker.wave.2.fill");
        case SoundAction::playSound:
            break;
    }
    return QStringLiteral("speaker.slash.fill");
}

QString subtitle(const vorodudov::FocusSession& session,
                 const std::optional<vorodudov::LoopTrack>& track) {
    const QString what = track ? track->title : vorodudov::appText(QStringLiteral("No Sound"));
    return session.phase.label() + QStringLiteral(" \u00B7 ") + what;
}

qreal subtitleSize(qreal timeSize) {
    return timeSize > 20 ? 13 : 11;
}

QString clockText(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(seconds, 0);
    return QString::asprintf("%lld:%02lld", static_cast<long long>(seconds / 60),
                             static_cast<long long>(seconds % 60));
}

Times times(const vorodudov::FocusSession& session, vorodudov::Instant now) {
    const std::int64_t total = session.duration;
    const std::int64_t elapsed = std::max<std::int64_t>(total - session.left(now), 0);
    return {clockText(elapsed), clockText(total)};
}

double fill(double progress) {
    if (std::isnan(progress) || progress < 0) return 0;
    return std::min(progress, 1.0);
}

QString percentText(double progress) {
    // Checked and clamped before rounding: a phase of no length gives no finite share.
    if (!std::isfinite(progress)) return QStringLiteral("0%");
    const double percent = std::clamp(progress, 0.0, 1.0) * 100;
    return QString::asprintf("%d%%", static_cast<int>(std::round(percent)));
}

QRect draggedFrame(const DragStart& start, QPoint pointer, QSize minimum, QSize maximum) {
    const QPoint delta = pointer - start.pointer;
    if (start.kind == DragKind::move) return start.frame.translated(delta);
    int width = std::max(start.frame.width() + delta.x(), minimum.width());
    int height = std::max(start.frame.height() + delta.y(), minimum.height());
    width = std::min(width, maximum.width());
    height = std::min(height, maximum.height());
    return {start.frame.topLeft(), QSize(width, height)};
}

}  // namespace tolvi::MiniPlayerRules
