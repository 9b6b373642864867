#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "Core/DefaultsStore.h"
#include "Core/FocusRecord.h"
#include "Core/FocusSession.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeScreenCapture.h"
#include "tests/support/FakeTextRecognizer.h"
#include "tests/support/FakeWorkspace.h"

namespace tolvi::test {

// A recorder on fakes, driven the way the model drives it: the harness keeps
// the session, the recording switches and the finished records, and does what
// the model does around each call (hand a stored record back in, the phase-end
// check of the clock step, folding the stored running record in at launch).
class RecorderHarness {
public:
    using FocusRecord = vorodudov::FocusRecord;
    using Instant = vorodudov::Instant;

    RecorderHarness()
        : store(std::make_unique<vorodudov::DefaultsStore>(dir.filePath("defaults"))) {
        workspace.setFront(FakeWorkspace::app(QStringLiteral("Editor")));
        makeRecorder();
    }

    // Seconds since the harness started.
    double time() const { return clock.now() - start; }
    void at(double seconds) { clock.set(start + seconds); }
    // Runs the queued main-thread tasks (workspace events, readings, and the
    // tasks those queue in turn).
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // The model's `syncActivity()`: hand the stored record back in when the
    // recorder has none for a running focus phase, then sync.
    void syncActivity() {
        if (enabled && session.phase == vorodudov::FocusPhase::focus && session.ends &&
            *session.ends > clock.now() && !recorder->current()) {
            for (const FocusRecord& r : records) {
                if (r.id == session.id) {
                    recorder->setCurrent(r);
                    break;
                }
            }
        }
        recorder->sync(session, details, enabled);
    }
    // The model's clock step.
    void tick() {
        if (session.finish(clock.now())) syncActivity();
        if (enabled) recorder->sample(session, details);
        settle();
    }
    // Clock steps every half second, on the half-second grid, up to `until`.
    void ticksUntil(double until) {
        double t = std::floor(time() * 2.0 + 1e-9) / 2.0 + 0.5;
        for (; t <= until + 1e-9; t += 0.5) {
            at(t);
            tick();
        }
    }

    // A new process: the model folds the stored running record into its
    // records, removes the key and hands the session's record in.
    void launch() {
        recorder.reset();
        if (const auto data = store->data(QStringLiteral("native.activeRecord"))) {
            if (const auto stored = FocusRecord::decode(*data)) {
                auto it = std::find_if(records.begin(), records.end(),
                                       [&](const FocusRecord& r) { return r.id == stored->id; });
                if (it == records.end()) {
                    records.prepend(*stored);
                } else if (stored->total() > it->total()) {
                    *it = *stored;
                }
                store->remove(QStringLiteral("native.activeRecord"));
            }
        }
        makeRecorder();
        for (const FocusRecord& r : records) {
            if (r.id == session.id) {
                recorder->setCurrent(r);
                break;
            }
        }
        syncActivity();
    }

    // The record of the session's run: the running one, else the stored one.
    std::optional<FocusRecord> record(const QString& id) const {
        if (recorder->current() && recorder->current()->id == id) return recorder->current();
        for (const FocusRecord& r : records) {
            if (r.id == id) return r;
        }
        return std::nullopt;
    }
    std::optional<FocusRecord> storedRunning() const {
        const auto data = store->data(QStringLiteral("native.activeRecord"));
        return data ? FocusRecord::decode(*data) : std::nullopt;
    }

    QTemporaryDir dir;
    FakeClock clock;
    const Instant start = clock.now();
    std::unique_ptr<vorodudov::DefaultsStore> store;
    FakeWorkspace workspace;
    FakeScreenCapture capture;
    FakeTextRecognizer recognizer;
    std::unique_ptr<ActivityRecorder> recorder;

    vorodudov::FocusSession session;
    bool enabled = true;
    bool details = false;
    QList<FocusRecord> records;
    int handedOver = 0;

private:
    void makeRecorder() {
        recorder =
            std::make_unique<ActivityRecorder>(clock, *store, workspace, &capture, &recognizer);
        // The model's hand-over: replace the record of that id, or put it first.
        recorder->setCompleted([this](const FocusRecord& r) {
            ++handedOver;
            auto it = std::find_if(records.begin(), records.end(),
                                   [&](const FocusRecord& x) { return x.id == r.id; });
            if (it == records.end()) {
                records.prepend(r);
            } else {
                *it = r;
            }
        });
    }
};

}  // namespace tolvi::test
