#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Shared/Engine/TolviModel.h"
#include "tests/support/FakeClock.h"

namespace tolvi::test {

// A model on a fake clock and a store of its own in a temporary folder.
class ModelFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeClock clock;
    std::unique_ptr<vorodudov::DefaultsStore> store =
        std::make_unique<vorodudov::DefaultsStore>(dir.path() + "/defaults.sqlite3");

    void SetUp() override {
        vorodudov::DefaultsStore::standard().setText(vorodudov::AppLanguage::key, "en");
    }
    void TearDown() override {
        vorodudov::DefaultsStore::standard().remove(vorodudov::AppLanguage::key);
    }

    std::unique_ptr<TolviModel> makeModel() {
        TolviModel::Services services;
        services.clock = &clock;
        services.store = store.get();
        services.runClock = false;
        services.musicFolder = dir.path() + "/music";
        return std::make_unique<TolviModel>(services);
    }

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
