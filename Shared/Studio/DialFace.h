#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <optional>

#include "Core/DialMath.h"
#include "Core/FocusRecord.h"

namespace tolvi {

// What the timer dial shows for a number of seconds and the time already
// used in this run: how much a full turn stands for, how far the time left
// reaches and where the used time lies. Pure; the dial draws it.
struct DialFace {
    double scale = 3600;
    double sweep = 0;
    // Newest first; `index` is the span's position in the time line.
    QList<vorodudov::DialMath::Arc> arcs;

    bool operator==(const DialFace&) const = default;

    // `spans`: the used time line, oldest first, or none.
    static DialFace of(std::int64_t seconds, const QList<vorodudov::ActivitySpan>* spans);

    // The seconds of one span; a reversed or non-finite span counts as none.
    static double spanSeconds(const vorodudov::ActivitySpan& span);

    // The time line the dial lays out, or none: only in a focus phase with
    // recording on, when the running record is this run's and has begun its
    // time line.
    static const QList<vorodudov::ActivitySpan>* used(
        bool rest, bool recordingEnabled, const std::optional<vorodudov::FocusRecord>& current,
        const QString& sessionID);

    // The arc under `hover` on a dial of side `extent`: only the band between
    // 0.46 and 0.61 of the radius reacts, both bounds included; where two
    // arcs meet the later one wins.
    static std::optional<vorodudov::DialMath::Arc> hoveredArc(
        const QList<vorodudov::DialMath::Arc>& arcs, std::optional<QPointF> hover, double extent,
        double scale);

    // The drawing angle of a dial position in seconds: from 3 o'clock,
    // clockwise on screen, so 0 seconds is at −π/2.
    static double theta(double seconds, double scale);

    // "2 hr" on the two-hour scale, in the interface language; empty on the one-hour scale.
    static QString scaleLabel(double scale);
    // The whole minutes of `seconds` in words: "12 minutes".
    static QString accessibleValue(std::int64_t seconds);
};

}  // namespace tolvi
