#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <variant>

#include "tests/support/QtPrinters.h"
#include "tests/support/RecorderHarness.h"

using namespace tolvi;
using tolvi::test::FakeWorkspace;
using tolvi::test::RecorderHarness;
using vorodudov::ActivityName;
using vorodudov::FocusPhase;
using Event = Workspace::Event;

namespace {

const QString A = QStringLiteral("Editor");
const QString B = QStringLiteral("Browser");

// One step of a timed script; `at` is seconds since the script began.
struct Step {
    enum Op {
        start,  // a focus phase of `minutes` starts (a break with minutes < 0)
        ticks,  // clock steps every half second up to `at`
        tick,   // one clock step at `at`
        pause,
        resume,
        front,  // the front application becomes `app` ("" for none), as an event
        event,  // a workspace event
        recordingOff,
        recordingOn,
        launch,  // the process starts again
    };
    double at;
    Op op;
    std::variant<std::monostate, int, QString, Event, std::optional<FrontApplication>> arg = {};
};

struct Span {
    QString app;
    double start, end;
};

struct Script {
    const char* what;
    QList<Step> steps;
    QMap<QString, double> apps;  // seconds of the session's record
    QList<Span> flow;            // its time line; not checked when empty
    int handedOver = 0;
    bool stored = false;  // "native.activeRecord" holds the running record
};

void run(RecorderHarness& h, const Step& step) {
    if (step.op != Step::ticks) h.at(step.at);
    switch (step.op) {
        case Step::start: {
            const int minutes = std::get<int>(step.arg);
            h.session.configure(minutes < 0 ? FocusPhase::rest : FocusPhase::focus,
                                std::abs(minutes));
            h.session.start(h.clock.now());
            h.syncActivity();
            break;
        }
        case Step::ticks:
            h.ticksUntil(step.at);
            break;
        case Step::tick:
            h.tick();
            break;
        case Step::pause:
            h.session.pause(h.clock.now());
            h.syncActivity();
            break;
        case Step::resume:
            h.session.start(h.clock.now());
            h.syncActivity();
            break;
        case Step::front:
            if (std::holds_alternative<QString>(step.arg)) {
                const QString name = std::get<QString>(step.arg);
                h.workspace.activate(name.isEmpty() ? std::nullopt
                                                    : std::optional(FakeWorkspace::app(name)));
            } else {
                h.workspace.activate(std::get<std::optional<FrontApplication>>(step.arg));
            }
            h.settle();
            break;
        case Step::event:
            h.workspace.send(std::get<Event>(step.arg));
            h.settle();
            break;
        case Step::recordingOff:
            h.enabled = false;
            h.syncActivity();
            break;
        case Step::recordingOn:
            h.enabled = true;
            h.syncActivity();
            break;
        case Step::launch:
            h.launch();
            break;
    }
}

}  // namespace

TEST(ActivityRecorder, CreditsTimeAsTheScriptsSay) {
    using S = Step;
    const QString unobserved = ActivityName::unobserved;
    const QList<Script> scripts = {
        {"one application, about a second per second",
         {{0, S::start, 25}, {10, S::ticks}},
         {{A, 10}},
         {{A, 0, 10}},
         0,
         true},
        {"a step 0.9 s after the last credit credits nothing",
         {{0, S::start, 25}, {0.9, S::tick}},
         {},
         {},
         0,
         false},
        {"the next step, at 1.4 s, credits 1.4 s",
         {{0, S::start, 25}, {0.9, S::tick}, {1.4, S::tick}},
         {{A, 1.4}},
         {{A, 0, 1.4}},
         0,
         true},
        {"six seconds without a step are unobserved",
         {{0, S::start, 25}, {2, S::ticks}, {8, S::tick}},
         {{A, 2}, {unobserved, 6}},
         {{A, 0, 2}, {unobserved, 2, 8}},
         0,
         true},
        {"3.9 s without a step are still the application's",
         {{0, S::start, 25}, {2, S::ticks}, {5.9, S::tick}},
         {{A, 5.9}},
         {{A, 0, 5.9}},
         0,
         true},
        {"exactly 4 s without a step are unobserved",
         {{0, S::start, 25}, {2, S::ticks}, {6, S::tick}},
         {{A, 2}, {unobserved, 4}},
         {{A, 0, 2}, {unobserved, 2, 6}},
         0,
         true},
        {"the phase's end passes between two steps",
         {{0, S::start, 1}, {59.5, S::ticks}, {60.3, S::tick}},
         {{A, 60}},
         {{A, 0, 60}},
         1,
         false},
        {"a switch 0.3 s after a credit is credited at once",
         {{0, S::start, 25}, {1, S::ticks}, {1.3, S::front, B}, {2.5, S::ticks}},
         {{A, 1.3}, {B, 1.2}},
         {{A, 0, 1.3}, {B, 1.3, 2.5}},
         0,
         true},
        {"sleep and wake",
         {{0, S::start, 25},
          {10, S::ticks},
          {10.2, S::event, Event::willSleep},
          {1210.2, S::event, Event::didWake},
          {1212, S::ticks}},
         {{A, 11.5}, {unobserved, 1200}},
         {{A, 0, 10.2}, {unobserved, 10.2, 1210.2}, {A, 1210.2, 1211.5}},
         0,
         true},
        {"asleep through the phase's end: unobserved up to the end only",
         {{0, S::start, 1},
          {30, S::ticks},
          {30, S::event, Event::willSleep},
          {600, S::event, Event::didWake},
          {600.5, S::tick}},
         {{A, 30}, {unobserved, 30}},
         {},
         1,
         false},
        {"screens asleep while the clock goes on",
         {{0, S::start, 25},
          {5, S::ticks},
          {5.2, S::event, Event::screensDidSleep},
          {20, S::ticks},
          {20.2, S::event, Event::screensDidWake},
          {25, S::ticks}},
         {{A, 9.5}, {unobserved, 15}},
         {},
         0,
         true},
        {"the user session switched away and back",
         {{0, S::start, 25},
          {3, S::ticks},
          {3.2, S::event, Event::sessionDidResignActive},
          {9, S::ticks},
          {9.2, S::event, Event::sessionDidBecomeActive},
          {12, S::ticks}},
         {{A, 5.5}, {unobserved, 6}},
         {},
         0,
         true},
        {"the studio window in front is Tolvi's own time",
         {{0, S::front, std::optional(FakeWorkspace::self())}, {0, S::start, 25}, {3, S::ticks}},
         {{ActivityName::tolvi, 3}},
         {},
         0,
         true},
        {"nothing in front, or a nameless application, is unobserved",
         {{0, S::front, ""},
          {0, S::start, 25},
          {2, S::ticks},
          {2, S::front, std::optional(FrontApplication{"", false})},
          {4, S::ticks}},
         {{unobserved, 4}},
         {{unobserved, 0, 4}},
         0,
         true},
        {"paused after 10 minutes, resumed 5 minutes later for another 15",
         {{0, S::start, 25},
          {600, S::ticks},
          {600, S::pause},
          {900, S::ticks},
          {900, S::resume},
          {1800.5, S::ticks}},
         {{A, 1500}},
         {{A, 0, 600}, {A, 900, 1800}},
         2,
         false},
        {"recording off hands the record over; on again continues it",
         {{0, S::start, 25},
          {100, S::ticks},
          {100, S::recordingOff},
          {200, S::ticks},
          {200, S::recordingOn},
          {300, S::ticks}},
         {{A, 200}},
         {{A, 0, 100}, {A, 200, 300}},
         1,
         true},
        {"a break is never recorded", {{0, S::start, -5}, {30, S::ticks}}, {}, {}, 0, false},
        {"a launch during a running phase continues its stored record",
         {{0, S::start, 25}, {100, S::ticks}, {130, S::launch}, {140, S::ticks}},
         {{A, 110}},
         {{A, 0, 100}, {A, 130, 140}},
         0,
         true},
        {"a record handed in while its phase is paused waits for the resume",
         {{0, S::start, 25},
          {100, S::ticks},
          {100, S::pause},
          {110, S::launch},
          {120, S::ticks},
          {120, S::resume},
          {130, S::ticks}},
         {{A, 110}},
         {{A, 0, 100}, {A, 120, 130}},
         1,
         true},
    };

    for (const Script& script : scripts) {
        SCOPED_TRACE(script.what);
        RecorderHarness h;
        QString id;
        for (const Step& step : script.steps) {
            run(h, step);
            if (step.op == Step::start) id = h.session.id;
        }
        const auto record = h.record(id);
        if (script.apps.isEmpty()) {
            EXPECT_TRUE(!record || record->apps.isEmpty());
        } else {
            ASSERT_TRUE(record);
            EXPECT_EQ(record->apps.keys(), script.apps.keys());
            for (auto it = script.apps.begin(); it != script.apps.end(); ++it) {
                EXPECT_NEAR(record->apps.value(it.key()), it.value(), 1e-6)
                    << it.key().toStdString();
            }
        }
        if (!script.flow.isEmpty()) {
            ASSERT_TRUE(record && record->flow);
            ASSERT_EQ(record->flow->size(), script.flow.size());
            for (qsizetype i = 0; i < script.flow.size(); ++i) {
                const auto& span = (*record->flow)[i];
                EXPECT_EQ(span.app, script.flow[i].app) << "span " << i;
                EXPECT_NEAR(span.start - h.start, script.flow[i].start, 1e-6) << "span " << i;
                EXPECT_NEAR(span.end - h.start, script.flow[i].end, 1e-6) << "span " << i;
            }
        }
        EXPECT_EQ(h.handedOver, script.handedOver);
        // The history never holds a run twice.
        EXPECT_LE(std::count_if(h.records.begin(), h.records.end(),
                                [&](const auto& r) { return r.id == id; }),
                  1);
        const auto stored = h.storedRunning();
        EXPECT_EQ(stored.has_value(), script.stored);
        if (stored) {
            EXPECT_EQ(*stored, *h.recorder->current());
        }
    }
}
