#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>

#include "Core/FocusSession.h"
#include "Core/Instant.h"
#include "Core/LoopTrack.h"

// The arithmetic of the mini player, apart from any window: layouts, labels,
// the progress readout and the drag of its window.
namespace tolvi::MiniPlayerRules {

enum class Layout { bar, card, cover };

inline constexpr int kMinWidth = 280;
inline constexpr int kMinHeight = 56;
inline constexpr int kMaxWidth = 420;
inline constexpr int kMaxHeight = 480;
inline constexpr int kFirstWidth = 300;
inline constexpr int kFirstHeight = 340;

// < 140 bar, 140...259 card, ≥ 260 cover.
Layout layoutFor(int height);
// The corner radius of the tile in `layout`.
qreal radius(Layout layout);

// The phase runs, or it has counted down at least a second.
bool started(const vorodudov::FocusSession& session, vorodudov::Instant now);
// The text key of the round button: "Pause", "Resume", "Start Break" or "Start Focus".
QString startLabelKey(const vorodudov::FocusSession& session, vorodudov::Instant now);

// What the sound button shows and does.
enum class SoundAction { chooseSound, pauseSound, playSound };
SoundAction soundAction(bool hasTrack, bool playing, bool streamRequested);
QString soundTitleKey(SoundAction action);
QString soundSymbol(SoundAction action);

// "phase label · title", or "phase label · No Sound" without a track.
QString subtitle(const vorodudov::FocusSession& session,
                 const std::optional<vorodudov::LoopTrack>& track);
// The subtitle's pixel size under a time of `timeSize`.
qreal subtitleSize(qreal timeSize);

// Seconds as "%d:%02d", minutes not wrapped into hours; negative reads 0.
QString clockText(std::int64_t seconds);
struct Times {
    QString elapsed;
    QString total;
};
Times times(const vorodudov::FocusSession& session, vorodudov::Instant now);
// The bar's share: 0 for negative or not a number, at most 1.
double fill(double progress);
// The spoken value of the progress, "42%": clamped to 0...100, halves away
// from zero, "0%" when the progress is not finite.
QString percentText(double progress);

// The window's drag.
enum class DragKind { move, resize };
struct DragStart {
    DragKind kind;
    QPoint pointer;
    QRect frame;
};
// The frame for the pointer at `pointer` during a drag that began at `start`
// (screen coordinates, y down). A move keeps the size and follows the pointer
// without clamping; a resize keeps the top-left corner and clamps the size to
// [minimum, maximum] (minimum first, then maximum).
QRect draggedFrame(const DragStart& start, QPoint pointer, QSize minimum, QSize maximum);

}  // namespace tolvi::MiniPlayerRules
