#pragma once

#include <QDateTime>
#include <cmath>
#include <compare>

namespace vorodudov {

// A point in time as seconds since 2001-01-01 00:00:00 UTC, the form dates are
// stored in, so a stored value comes back exactly as it was written.
class Instant {
public:
    // Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
    static constexpr double kReferenceOffset = 978307200.0;

    constexpr Instant() = default;
    constexpr explicit Instant(double secondsSinceReference) : seconds_(secondsSinceReference) {}

    static constexpr Instant fromUnixSeconds(double unix) {
        return Instant(unix - kReferenceOffset);
    }
    static Instant fromDateTime(const QDateTime& dt) {
        return fromUnixSeconds(double(dt.toMSecsSinceEpoch()) / 1000.0);
    }
    static Instant now() { return fromDateTime(QDateTime::currentDateTimeUtc()); }

    constexpr double secondsSinceReference() const { return seconds_; }
    constexpr double unixSeconds() const { return seconds_ + kReferenceOffset; }
    // Out-of-range values give an invalid QDateTime rather than overflowing.
    QDateTime toDateTime() const {
        const double ms = std::round(unixSeconds() * 1000.0);
        if (!std::isfinite(ms) || std::fabs(ms) > 8.0e15) return {};
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
    }

    constexpr Instant operator+(double seconds) const { return Instant(seconds_ + seconds); }
    constexpr Instant operator-(double seconds) const { return Instant(seconds_ - seconds); }
    constexpr double operator-(Instant other) const { return seconds_ - other.seconds_; }
    constexpr Instant& operator+=(double seconds) {
        seconds_ += seconds;
        return *this;
    }
    constexpr auto operator<=>(const Instant&) const = default;

private:
    double seconds_ = 0.0;
};

// Where operations get "now" from, so tests can drive time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

class SystemClock final : public Clock {
public:
    Instant now() const override { return Instant::now(); }
    static SystemClock& shared() {
        static SystemClock clock;
        return clock;
    }
};

}  // namespace vorodudov
