#pragma once

#include "Shared/Engine/ScreenPermission.h"

namespace tolvi::test {

// A screen permission the test sets; counts the requests.
class FakeScreenPermission final : public ScreenPermission {
public:
    explicit FakeScreenPermission(State state = State::granted) : current(state) {}
    State state() const override {
        ++reads;
        return current;
    }
    void request() override { ++requests; }

    State current;
    mutable int reads = 0;
    int requests = 0;
};

}  // namespace tolvi::test
