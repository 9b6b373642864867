#pragma once

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/QtHttp.h"
#include "Shared/Engine/TolviModel.h"
#include "tests/support/FakeAudioPlayers.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeNowPlayingCenter.h"
#include "tests/support/FakeScreenCapture.h"
#include "tests/support/FakeTextRecognizer.h"
#include "tests/support/FakeWorkspace.h"

namespace tolvi::test {

// A model on fakes in one call: a fake clock that moves only when told, a
// store of its own in a temporary folder (English chosen), the real network
// (made at its first request), fake players and now-playing display, and a
// fake desktop for the recorder. No notification
// service: the model's stand-in refuses every request, so the chime marks
// each phase end. `makeModel` takes a function that changes any service.
class ModelHarness {
public:
    using Adjust = std::function<void(TolviModel::Services&)>;

    ModelHarness() { store->setText(vorodudov::AppLanguage::key, QStringLiteral("en")); }

    QString musicFolder() const { return dir.path() + QStringLiteral("/music"); }

    TolviModel::Services services() {
        TolviModel::Services s;
        s.clock = &clock;
        s.store = store.get();
        s.network = &http;
        s.runClock = false;
        s.musicFolder = musicFolder();
        s.players = &players;
        s.nowPlaying = &center;
        s.workspace = &workspace;
        s.capture = &capture;
        s.recognizer = &recognizer;
        return s;
    }

    // The model with its stored records taken in, as they are a moment after
    // launch; `makeLoadingModel` returns while they are still decoded.
    std::unique_ptr<TolviModel> makeModel(const Adjust& adjust = {}) {
        auto model = makeLoadingModel(adjust);
        model->waitForRecords();
        return model;
    }
    std::unique_ptr<TolviModel> makeLoadingModel(const Adjust& adjust = {}) {
        TolviModel::Services s = services();
        if (adjust) adjust(s);
        return std::make_unique<TolviModel>(s);
    }

    QTemporaryDir dir;
    vorodudov::QtHttp http;
    FakeClock clock;
    std::unique_ptr<vorodudov::DefaultsStore> store =
        std::make_unique<vorodudov::DefaultsStore>(dir.path() + "/defaults.sqlite3");
    FakeAudioPlayerFactory players;
    FakeNowPlayingCenter center;
    FakeWorkspace workspace;
    FakeScreenCapture capture;
    FakeTextRecognizer recognizer;
};

}  // namespace tolvi::test
