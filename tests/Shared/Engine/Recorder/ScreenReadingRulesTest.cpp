#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/Shared/Engine/Recorder/SecretShapes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecorderHarness.h"

using namespace tolvi;
using tolvi::test::FakeWorkspace;
using tolvi::test::RecorderHarness;
using vorodudov::FocusPhase;
using vorodudov::TitleSighting;

namespace {

// A harness with screen details on, a window to read and a focus phase
// running from 0.
struct Reading : RecorderHarness {
    explicit Reading(int minutes = 25) {
        details = true;
        capture.setWindow(QStringLiteral("Editor"), QStringLiteral("Quarterly report"));
        recognizer.answerWith({QStringLiteral("Revenue up 4%")});
        session.configure(FocusPhase::focus, minutes);
        session.start(clock.now());
        syncActivity();
    }
    const vorodudov::FocusRecord& running() const { return *recorder->current(); }
};

}  // namespace

TEST(ScreenReading, StartsAtTheFirstCreditAndThenEvery15Seconds) {
    Reading h;
    h.ticksUntil(0.5);
    EXPECT_EQ(h.capture.captures, 0);
    h.ticksUntil(1);
    EXPECT_EQ(h.capture.captures, 1);
    EXPECT_EQ(h.recognizer.lastMaxLines, 5);
    EXPECT_FALSE(h.recognizer.lastPicture.isNull());
    h.ticksUntil(31);
    EXPECT_EQ(h.capture.captures, 3);  // at 1, 16 and 31
    EXPECT_EQ(h.running().evidence, QStringList{"Quarterly report \u00b7 Revenue up 4%"});
    ASSERT_TRUE(h.running().titles);
    EXPECT_EQ(*h.running().titles, (QList<TitleSighting>{{"Quarterly report", 3}}));
    // What was read is stored with the running record.
    EXPECT_EQ(h.storedRunning()->evidence, h.running().evidence);
}

TEST(ScreenReading, NeverRunsTwoReadingsAtOnce) {
    Reading h;
    h.recognizer.answerLater();
    h.ticksUntil(40);
    EXPECT_EQ(h.capture.captures, 1);
    EXPECT_TRUE(h.recorder->readingInProgress());
    h.recognizer.answer({QStringLiteral("Late but fine")});
    EXPECT_FALSE(h.recorder->readingInProgress());
    EXPECT_EQ(h.running().evidence, QStringList{"Quarterly report \u00b7 Late but fine"});
    h.ticksUntil(41);
    EXPECT_EQ(h.capture.captures, 2);
}

TEST(ScreenReading, StartsNoReadingWhenItMayNotOrCannotRead) {
    struct Case {
        const char* what;
        std::function<void(Reading&)> arrange;
        int capturesBy31;
    };
    const QList<Case> cases = {
        {"no permission; the next try comes 15 s later",
         [](Reading& h) {
             h.capture.setAllowed(false);
             h.ticksUntil(20);
             h.capture.setAllowed(true);
         },
         1},
        {"screens asleep",
         [](Reading& h) {
             h.workspace.send(Workspace::Event::screensDidSleep);
             h.settle();
         },
         0},
        {"details off",
         [](Reading& h) {
             h.details = false;
             h.syncActivity();
         },
         0},
        {"nothing to read: no harm, tried again 15 s later",
         [](Reading& h) { h.capture.setPicture(std::nullopt); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reading h;
        c.arrange(h);
        h.ticksUntil(31);
        EXPECT_EQ(h.capture.captures, c.capturesBy31);
        EXPECT_FALSE(h.recorder->readingInProgress());
    }

    // A break is never read.
    RecorderHarness pause;
    pause.details = true;
    pause.session.configure(FocusPhase::rest, 5);
    pause.session.start(pause.clock.now());
    pause.syncActivity();
    pause.ticksUntil(31);
    EXPECT_EQ(pause.capture.captures, 0);
    EXPECT_FALSE(pause.recorder->current());
    EXPECT_FALSE(pause.storedRunning());
}

TEST(ScreenReading, DropsAReadingWhoseRecordMovedOn) {
    struct Case {
        const char* what;
        std::function<void(Reading&)> meanwhile;
    };
    const QList<Case> cases = {
        {"details switched off",
         [](Reading& h) {
             h.details = false;
             h.syncActivity();
         }},
        {"phase paused",
         [](Reading& h) {
             h.session.pause(h.clock.now());
             h.syncActivity();
         }},
        {"phase ended", [](Reading& h) { h.ticksUntil(60.5); }},
        {"recording off",
         [](Reading& h) {
             h.enabled = false;
             h.syncActivity();
         }},
        {"paused and resumed: the same record, but a new run of it",
         [](Reading& h) {
             h.session.pause(h.clock.now());
             h.syncActivity();
             h.session.start(h.clock.now());
             h.syncActivity();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reading h(1);
        h.recognizer.answerLater();
        h.ticksUntil(1);
        ASSERT_TRUE(h.recorder->readingInProgress());
        h.at(2);
        c.meanwhile(h);
        h.recognizer.answer({QStringLiteral("Revenue up 4%")});
        EXPECT_FALSE(h.recorder->readingInProgress());
        const auto record =
            h.record(h.records.isEmpty() ? h.recorder->current()->id : h.records.first().id);
        ASSERT_TRUE(record);
        EXPECT_TRUE(record->evidence.isEmpty());
        EXPECT_FALSE(record->titles);
    }
}

TEST(ScreenReading, KeepsNothingThatLooksPrivate) {
    struct Case {
        QString title;
        QStringList lines;
        bool titleCounted;
        bool textStored;
        QString secret;  // what must not be in the store
    };
    // Every shape once as the title and once as a recognized line: a private
    // title drops the whole reading, a private line only the text.
    QList<Case> cases;
    for (const QString& secret : tolvi::test::secretShapes()) {
        cases << Case{secret, {"Revenue up 4%"}, false, false, secret};
        cases << Case{"Quarterly report", {"Revenue up 4%", secret}, true, false, secret};
    }
    for (const QString& harmless : tolvi::test::harmlessShapes()) {
        cases << Case{harmless, {}, true, true, {}};
        cases << Case{"Quarterly report", {harmless}, true, true, {}};
    }
    // Letter case does not matter, and a secret may stand anywhere.
    cases << Case{"Quarterly report", {"your api key"}, true, false, "api key"};
    cases << Case{"Quarterly report", {"ApiKey rotation"}, true, false, "ApiKey"};
    cases << Case{"Sign in · TOKEN=abc", {}, false, false, "TOKEN=abc"};

    for (const Case& c : cases) {
        SCOPED_TRACE((c.title + " / " + c.lines.join(" / ")).toStdString());
        Reading h;
        h.capture.setWindow(QStringLiteral("Editor"), c.title);
        h.recognizer.answerWith(c.lines);
        h.ticksUntil(2);
        ASSERT_EQ(h.capture.captures, 1);
        // What the store keeps is what matters.
        const auto stored = h.storedRunning();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->titles.has_value(), c.titleCounted);
        EXPECT_EQ(stored->evidence.size(), c.textStored ? 1 : 0);
        if (c.textStored) {
            EXPECT_EQ(stored->evidence.first(), ActivityRecorder::joinEvidence(c.title, c.lines));
        }
        if (!c.secret.isEmpty()) {
            const QByteArray raw = *h.store->data(QStringLiteral("native.activeRecord"));
            EXPECT_FALSE(QString::fromUtf8(raw).contains(c.secret, Qt::CaseInsensitive));
        }
    }
}

TEST(ScreenReading, JoinsAndLimitsTheEvidenceLines) {
    EXPECT_EQ(ActivityRecorder::joinEvidence("", {"one", "two", "three"}),
              "one \u00b7 two \u00b7 three");
    EXPECT_EQ(ActivityRecorder::joinEvidence("Title", {}), "Title");
    EXPECT_EQ(ActivityRecorder::joinEvidence("Title", {"", "line"}), "Title \u00b7 line");

    // The same screen twice is kept once, also past the 500-character cut,
    // which counts characters as the user sees them.
    const QString accented = QString(QStringLiteral("e\u0301")).repeated(600);
    Reading h(60);
    h.capture.setWindow(QStringLiteral("Editor"), QString());
    h.recognizer.answerWith({accented});
    h.ticksUntil(31);
    EXPECT_EQ(h.capture.captures, 3);
    ASSERT_EQ(h.running().evidence.size(), 1);
    EXPECT_EQ(h.running().evidence.first(), accented.left(1000));

    // The 101st distinct line pushes the first out.
    Reading many(60);
    for (int i = 1; i <= 101; ++i) {
        many.recognizer.answerWith({QStringLiteral("line %1").arg(i)});
        many.ticksUntil(1 + 15 * (i - 1));
    }
    ASSERT_EQ(many.capture.captures, 101);
    ASSERT_EQ(many.running().evidence.size(), 100);
    EXPECT_EQ(many.running().evidence.first(), "Quarterly report \u00b7 line 2");
    EXPECT_EQ(many.running().evidence.last(), "Quarterly report \u00b7 line 101");
}

TEST(ScreenReading, GivesTheRecognizersMemoryBackWhenReadingsStop) {
    Reading h;
    h.ticksUntil(2);
    ASSERT_TRUE(h.recognizer.loaded);
    h.ticksUntil(5);
    h.syncActivity();  // an unchanged run keeps it
    EXPECT_TRUE(h.recognizer.loaded);
    h.details = false;
    h.syncActivity();
    EXPECT_FALSE(h.recognizer.loaded);
    EXPECT_EQ(h.recognizer.unloads, 1);
}

// A desktop that tells every change of title wakes Tolvi for each: they are
// asked for only while a focus phase records with screen details on.
TEST(ScreenReading, TitlesAreFollowedOnlyWhileAPhaseIsRead) {
    Reading h;
    EXPECT_TRUE(h.workspace.followingTitles);
    h.details = false;
    h.syncActivity();
    EXPECT_FALSE(h.workspace.followingTitles);
    h.details = true;
    h.syncActivity();
    EXPECT_TRUE(h.workspace.followingTitles);
    h.ticksUntil(25 * 60 + 1);  // the phase ends
    h.syncActivity();
    EXPECT_FALSE(h.workspace.followingTitles);

    RecorderHarness idle;
    idle.details = true;
    idle.syncActivity();
    EXPECT_FALSE(idle.workspace.followingTitles);
}

TEST(ActivityRecorder, HandlesEachWorkspaceEventAsATaskOfItsOwn) {
    RecorderHarness h;
    h.session.start(h.clock.now());
    h.syncActivity();
    h.ticksUntil(1);
    h.at(1.5);
    h.workspace.activate(FakeWorkspace::app(QStringLiteral("Browser")));
    // Not during the notification itself...
    EXPECT_EQ(h.recorder->current()->total(), 1.0);
    h.at(1.7);
    h.settle();
    // ...but when its task runs, at that moment.
    EXPECT_NEAR(h.recorder->current()->total(), 1.7, 1e-6);

    // An event whose task runs after the recorder is gone does nothing.
    h.workspace.send(Workspace::Event::willSleep);
    h.recorder.reset();
    h.settle();
}

TEST(ActivityRecorder, TellsItsObserversAndHandsEachRecordOverOnce) {
    RecorderHarness h;
    QSignalSpy current(h.recorder.get(), &ActivityRecorder::currentChanged);
    QSignalSpy foreground(h.recorder.get(), &ActivityRecorder::foregroundChanged);
    // No Tolvi window is in front until one says so.
    EXPECT_FALSE(h.recorder->foreground());
    h.recorder->setForeground(false);
    h.recorder->setForeground(true);
    h.recorder->setForeground(true);
    EXPECT_EQ(foreground.count(), 1);

    h.session.configure(FocusPhase::focus, 1);
    h.session.start(h.clock.now());
    h.syncActivity();
    EXPECT_EQ(current.count(), 1);
    h.ticksUntil(2);
    EXPECT_EQ(current.count(), 3);  // each credit changes the record in place
    h.ticksUntil(70);
    h.syncActivity();
    h.syncActivity();
    EXPECT_EQ(h.handedOver, 1);
    EXPECT_FALSE(h.recorder->current());
    EXPECT_FALSE(h.storedRunning());
}
