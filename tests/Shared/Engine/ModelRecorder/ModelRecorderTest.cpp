// The model driving the activity recorder on a fake desktop: what a running
// focus phase stores, what a launch, a pause or the recording switch does to
// its record, and how finished records reach the history.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <cmath>

#include "Shared/Engine/ActivityRecorder.h"
#include "tests/Shared/Engine/Recorder/SecretShapes.h"
#include "tests/support/FakeScreenCapture.h"
#include "tests/support/FakeTextRecognizer.h"
#include "tests/support/FakeWorkspace.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/QtPrinters.h"

using namespace vorodudov;
using namespace tolvi;
using tolvi::test::FakeScreenCapture;
using tolvi::test::FakeTextRecognizer;
using tolvi::test::FakeWorkspace;

namespace {

const QString kEditor = QStringLiteral("Editor");
const QString kBrowser = QStringLiteral("Browser");
const QString kActive = QStringLiteral("native.activeRecord");

using Apps = QMap<QString, double>;

class ModelRecording : public tolvi::test::ModelFixture {
protected:
    Instant t0 = clock.now();

    void SetUp() override {
        ModelFixture::SetUp();
        workspace.setFront(FakeWorkspace::app(kEditor));
    }

    // A new process on the same store and the same desktop.
    std::unique_ptr<TolviModel> launch() { return makeModel(); }

    // Clock steps every half second for `seconds`, with the main-thread tasks
    // they queue run in between.
    void ticks(TolviModel& model, double seconds) {
        for (long i = 0; i < std::lround(seconds * 2); ++i) {
            clock.advance(0.5);
            model.tick();
            for (int n = 0; n < 3; ++n) QCoreApplication::processEvents();
        }
    }

    std::optional<FocusRecord> storedRunning() {
        const auto data = store->data(kActive);
        return data ? FocusRecord::decode(*data) : std::nullopt;
    }
    static std::optional<FocusRecord> find(const QList<FocusRecord>& records, const QString& id) {
        for (const FocusRecord& r : records) {
            if (r.id == id) return r;
        }
        return std::nullopt;
    }
    // Seconds since the test began.
    double time(Instant t) const { return t - t0; }
};

TEST_F(ModelRecording, ARunningPhaseIsStoredAboutOnceASecondAndHandedOverAtItsEnd) {
    auto model = launch();
    model->adjustTime(60);
    model->start();
    const QString id = model->session().id;
    QStringList written;
    QObject::connect(store.get(), &DefaultsStore::changed,
                     [&](const QString& key) { written << key; });

    ticks(*model, 10);
    // Only the running record, once a second.
    EXPECT_EQ(written, QStringList(10, kActive));
    const auto running = storedRunning();
    ASSERT_TRUE(running);
    EXPECT_EQ(running->id, id);
    EXPECT_EQ(running->apps, (Apps{{kEditor, 10}}));
    EXPECT_EQ(model->activityRecorder().current(), running);

    // Nothing is credited or stored while the dial is dragged.
    model->setDialEditing(true);
    ticks(*model, 2);
    model->setDialEditing(false);
    EXPECT_EQ(written.size(), 10);
    EXPECT_DOUBLE_EQ(model->activityRecorder().current()->total(), 10);

    workspace.activate(FakeWorkspace::app(kBrowser));
    QCoreApplication::processEvents();
    QSignalSpy handedOver(model.get(), &TolviModel::recordsChanged);
    written.clear();
    ticks(*model, 50);  // the phase ends at 60 seconds

    ASSERT_EQ(model->records().size(), 1);
    const FocusRecord& done = model->records().first();
    EXPECT_EQ(done.id, id);
    EXPECT_EQ(done.apps, (Apps{{kEditor, 12}, {kBrowser, 48}}));
    EXPECT_EQ(storedRecords(), model->records());
    EXPECT_EQ(handedOver.count(), 1);
    EXPECT_FALSE(model->activityRecorder().current());
    EXPECT_FALSE(store->contains(kActive));
    // The running record goes only once the list that holds it is stored.
    EXPECT_LT(written.lastIndexOf("native.records"), written.lastIndexOf(kActive));
}

TEST_F(ModelRecording, ALaunchContinuesTheStoredRecordOfAPhaseStillRunning) {
    struct Case {
        const char* name;
        double away;
        bool stillRuns;
    };
    const Case cases[] = {
        {"the phase still runs", 30, true},
        {"the phase ended meanwhile", 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->remove("native.session");
        store->remove("native.records");
        auto model = launch();
        model->start();
        const QString id = model->session().id;
        ticks(*model, 10);
        const Instant quit = clock.now();
        model.reset();  // the process ends without a pause
        clock.advance(c.away);

        model = launch();
        // Folded into the history and stored before the key went.
        EXPECT_FALSE(store->contains(kActive));
        ASSERT_TRUE(find(storedRecords(), id));
        EXPECT_EQ(find(model->records(), id)->apps, (Apps{{kEditor, 10}}));
        EXPECT_EQ(model->session().running() && model->session().id == id, c.stillRuns);

        ticks(*model, 10);
        if (c.stillRuns) {
            // Credited on from the launch; the time in between goes to nobody.
            const auto& current = model->activityRecorder().current();
            ASSERT_TRUE(current);
            EXPECT_EQ(current->id, id);
            EXPECT_EQ(current->apps, (Apps{{kEditor, 20}}));
            for (const ActivitySpan& span : current->flow.value_or(QList<ActivitySpan>{})) {
                EXPECT_TRUE(span.end <= quit || span.start >= quit + c.away)
                    << time(span.start) << "..." << time(span.end);
            }
            model->pause();
            EXPECT_EQ(find(model->records(), id)->apps, (Apps{{kEditor, 20}}));
            EXPECT_EQ(find(storedRecords(), id)->apps, (Apps{{kEditor, 20}}));
        } else {
            EXPECT_FALSE(model->activityRecorder().current());
            EXPECT_FALSE(store->contains(kActive));
        }
        EXPECT_EQ(model->records().size(), 1);
        t0 = clock.now();
    }
}

TEST_F(ModelRecording, PauseAndResumeContinueOneRecord) {
    for (const bool relaunchWhilePaused : {false, true}) {
        SCOPED_TRACE(relaunchWhilePaused ? "relaunched while paused" : "one process");
        store->remove("native.session");
        store->remove("native.records");
        auto model = launch();
        model->start();
        const QString id = model->session().id;
        ticks(*model, 10);
        model->pause();
        // Handed over at once, and no longer stored as running.
        EXPECT_EQ(find(model->records(), id)->apps, (Apps{{kEditor, 10}}));
        EXPECT_FALSE(store->contains(kActive));

        if (relaunchWhilePaused) {
            model.reset();
            model = launch();
            // Held uncredited, and not handed over again while the phase is paused.
            ASSERT_TRUE(model->activityRecorder().current());
            EXPECT_EQ(model->activityRecorder().current()->id, id);
        }
        QSignalSpy handedOver(model.get(), &TolviModel::recordsChanged);
        ticks(*model, 5);
        model->syncActivity();
        EXPECT_EQ(handedOver.count(), 0);
        EXPECT_FALSE(store->contains(kActive));

        model->start();
        EXPECT_EQ(model->session().id, id);
        ticks(*model, 15);
        EXPECT_EQ(storedRunning()->apps, (Apps{{kEditor, 25}}));
        model->pause();
        EXPECT_EQ(model->records().size(), 1);
        EXPECT_EQ(find(model->records(), id)->apps, (Apps{{kEditor, 25}}));
        EXPECT_EQ(storedRecords(), model->records());
    }
}

TEST_F(ModelRecording, RecordingSwitchedOffAndOnDuringAPhase) {
    auto model = launch();
    model->start();
    const QString id = model->session().id;
    ticks(*model, 10);

    // As the settings switch does it.
    model->setRecordingEnabled(false);
    model->persist();
    model->syncActivity();
    EXPECT_EQ(store->boolean("native.recording"), false);
    EXPECT_FALSE(model->activityRecorder().current());
    EXPECT_EQ(find(storedRecords(), id)->apps, (Apps{{kEditor, 10}}));
    EXPECT_FALSE(store->contains(kActive));

    QStringList written;
    QObject::connect(store.get(), &DefaultsStore::changed,
                     [&](const QString& key) { written << key; });
    ticks(*model, 10);
    EXPECT_TRUE(written.isEmpty()) << written.join(",").toStdString();

    model->setRecordingEnabled(true);
    model->persist();
    model->syncActivity();
    ASSERT_TRUE(model->activityRecorder().current());
    EXPECT_EQ(model->activityRecorder().current()->apps, (Apps{{kEditor, 10}}));
    ticks(*model, 10);
    model->pause();
    EXPECT_EQ(model->records().size(), 1);
    EXPECT_EQ(find(model->records(), id)->apps, (Apps{{kEditor, 20}}));
}

TEST_F(ModelRecording, ScreenDetailsFollowTheSwitch) {
    capture.setWindow(kEditor, "notes.txt");
    recognizer.answerWith({"First line"});
    store->setBoolean("native.details", true);
    auto model = launch();
    model->start();
    ticks(*model, 1);
    EXPECT_EQ(capture.captures, 1);
    EXPECT_EQ(model->activityRecorder().current()->evidence,
              QStringList{QString::fromUtf8("notes.txt · First line")});

    // As the settings switch does it: the recognizer's memory goes at once.
    model->setDetailsEnabled(false);
    model->syncActivity();
    EXPECT_FALSE(recognizer.loaded);
    ticks(*model, 30);
    EXPECT_EQ(capture.captures, 1);

    model->setDetailsEnabled(true);
    model->syncActivity();
    ticks(*model, 1);
    EXPECT_EQ(capture.captures, 2);
}

TEST_F(ModelRecording, NoSecretShownOnScreenReachesTheStore) {
    const QStringList secrets = tolvi::test::secretShapes();
    const QStringList harmless = tolvi::test::harmlessShapes();
    struct Screen {
        QString title;
        QStringList lines;
    };
    QList<Screen> screens;
    for (const QString& secret : secrets) {
        screens << Screen{secret, {"Revenue up 4%"}};
        screens << Screen{"Quarterly report", {secret}};
    }
    for (const QString& text : harmless) screens << Screen{text, {"Revenue up 4%"}};

    store->setBoolean("native.details", true);
    auto model = launch();
    model->adjustTime(7200);  // long enough for one reading of each screen
    model->start();
    for (const Screen& screen : screens) {
        capture.setWindow(kEditor, screen.title);
        recognizer.answerWith(screen.lines);
        ticks(*model, 15);
    }
    ASSERT_EQ(capture.captures, screens.size());
    model->pause();
    ASSERT_EQ(storedRecords().size(), 1);

    // The harmless screens were kept: the readings reached the store.
    const QStringList evidence = storedRecords().first().evidence;
    for (const QString& text : harmless) {
        EXPECT_TRUE(evidence.contains(text + QString::fromUtf8(" · Revenue up 4%")))
            << text.toStdString();
    }
    // Every file of the store, as the disk holds it, and every value in it.
    QByteArray everything;
    for (const QFileInfo& file : QDir(dir.path()).entryInfoList(QDir::Files)) {
        QFile f(file.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        everything += f.readAll();
    }
    for (const char* key : {"native.records", "native.activeRecord", "native.session"}) {
        everything += store->data(key).value_or(QByteArray());
    }
    ASSERT_FALSE(everything.isEmpty());
    for (const QString& secret : secrets) {
        EXPECT_FALSE(everything.contains(secret.toUtf8())) << secret.toStdString();
    }
}

TEST_F(ModelRecording, BreaksAreNotRecorded) {
    auto model = launch();
    model->configure(FocusPhase::rest);
    model->start();
    ticks(*model, 10);
    EXPECT_FALSE(model->activityRecorder().current());
    EXPECT_FALSE(store->contains(kActive));
    model->pause();
    EXPECT_TRUE(model->records().isEmpty());
}

TEST_F(ModelRecording, WithoutADesktopTheTimeCountsAsUnobserved) {
    auto model = makeModel([](TolviModel::Services& services) { services.workspace = nullptr; });
    model->start();
    ticks(*model, 3);
    ASSERT_TRUE(model->activityRecorder().current());
    EXPECT_EQ(model->activityRecorder().current()->apps, (Apps{{ActivityName::unobserved, 3}}));
}

}  // namespace
