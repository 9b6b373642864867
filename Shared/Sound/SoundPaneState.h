#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "Core/LoopTrack.h"
#include "Core/SoundGroup.h"

namespace tolvi {

class TolviModel;

// What the transport row shows for a group, a track count and the playback
// flags: which buttons are shown, enabled and on. Pure.
struct TransportState {
    bool shuffleShown = false;
    bool shuffleEnabled = false;
    bool shuffleActive = false;
    bool previousEnabled = false;
    bool nextEnabled = false;
    // Sound is audible or a stream was asked for: the middle button pauses.
    bool sounding = false;
    bool repeatShown = false;
    bool repeatEnabled = false;
    bool repeatActive = false;
    // The position row shows (not for the ambiences) and the space above the row.
    bool progressShown = false;
    int topSpacing = 4;

    // `group` as stored (none when it names no group).
    static TransportState of(std::optional<vorodudov::SoundGroup> group, qsizetype trackCount,
                             bool sounding, bool shuffled, bool repeatOne);
    bool operator==(const TransportState&) const = default;
};

// Everything the sound pane shows, computed from the model in one go, so the
// pane touches its widgets only where this differs from the last time.
struct SoundPaneState {
    enum class Offline { none, available, mixNote };
    enum class Area { empty, queue, cover };

    // The stored group; none when the stored value names no group.
    std::optional<vorodudov::SoundGroup> group;
    // The group where a rule needs one: sound off for an unknown value.
    vorodudov::SoundGroup effective;
    QList<vorodudov::LoopTrack> playlist;
    std::optional<vorodudov::LoopTrack> current;
    QString coverKey;
    Offline offline = Offline::none;
    bool downloadMenu = false;
    Area area = Area::empty;
    bool queueVisible = false;
    // The player block (not for sound off) or the sound-off view.
    bool playerShown = false;
    QString subtitle;
    QString title;
    std::optional<QString> composer;
    TransportState transport;
    double volume = 0;
    QString language;

    bool operator==(const SoundPaneState&) const = default;

    static SoundPaneState of(const TolviModel& model, bool queueVisible);
    // The subtitle of a group with `count` tracks: "Jazz · 3 tracks", "Rain · Repeating".
    static QString subtitleOf(vorodudov::SoundGroup group, qsizetype count);
};

}  // namespace tolvi
