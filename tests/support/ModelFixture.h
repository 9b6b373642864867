#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "Core/FocusRecord.h"
#include "Core/FocusSession.h"
#include "tests/support/ModelHarness.h"

namespace tolvi::test {

// A test on a model harness: see ModelHarness for what the model stands on.
class ModelFixture : public ::testing::Test, public ModelHarness {
protected:
    // A record of `seconds` in one application, starting at the clock's time.
    vorodudov::FocusRecord record(const QString& id, double seconds,
                                  const QString& app = "Editor") {
        vorodudov::FocusRecord r(id, clock.now());
        r.credit(app, clock.now(), clock.now() + seconds);
        return r;
    }

    std::optional<vorodudov::FocusSession> storedSession() {
        const auto data = store->data("native.session");
        return data ? vorodudov::FocusSession::decode(*data) : std::nullopt;
    }
    QList<vorodudov::FocusRecord> storedRecords() {
        const auto data = store->data("native.records");
        return data ? vorodudov::FocusRecord::decodeList(*data) : QList<vorodudov::FocusRecord>{};
    }
};

}  // namespace tolvi::test
