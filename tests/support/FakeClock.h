#pragma once

#include "Core/Instant.h"

namespace tolvi::test {

// A clock that only moves when the test moves it.
class FakeClock : public vorodudov::Clock {
public:
    explicit FakeClock(vorodudov::Instant start = vorodudov::Instant(800000000.0)) : now_(start) {}
    vorodudov::Instant now() const override { return now_; }
    void set(vorodudov::Instant t) { now_ = t; }
    void advance(double seconds) { now_ += seconds; }

private:
    vorodudov::Instant now_;
};

}  // namespace tolvi::test
