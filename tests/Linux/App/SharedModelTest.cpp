// The shared model on the real desktop: its recorder credits the application
// whose window is in front, Tolvi's own windows included, and hands the
// finished record to the history.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "Core/DefaultsStore.h"
#include "Linux/Platform/PlatformServices.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/TolviModel.h"
#include "tests/Linux/X11/TestWindowProcess.h"
#include "tests/support/QtPrinters.h"

using namespace tolvi;
using tolvi::test::TestWindowProcess;
using vorodudov::ActivityName;
using vorodudov::FocusRecord;

TEST(SharedModel, RecordsTheWindowsInFront) {
    TestWindowProcess other({"--class", "sharedmodelapp,SharedModelApp"});
    ASSERT_TRUE(other.ok());
    QWidget own;
    own.setWindowTitle("Tolvi");
    own.resize(300, 200);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));

    TolviModel& model = TolviModel::shared();
    const auto seconds = [&](const QString& app) {
        const auto& current = model.activityRecorder().current();
        return current ? current->apps.value(app) : 0.0;
    };
    model.start();
    const QString id = model.session().id;
    // The model's own clock credits at least a second at a time. "A Tolvi
    // window is in front" follows the desktop: the chime and the
    // notifications go by it.
    const ActivityRecorder& recorder = model.activityRecorder();
    EXPECT_TRUE(
        other.activate([&] { return seconds("SharedModelApp") > 0 && !recorder.foreground(); }));
    EXPECT_TRUE(TestWindowProcess::activate(quint32(own.winId()), [&] {
        return seconds(ActivityName::tolvi) > 0 && recorder.foreground();
    }));
    model.pause();
    // The history is written by the store's writer thread.
    ASSERT_TRUE(tolvi::PlatformServices::store().waitForWrites());

    ASSERT_FALSE(model.records().isEmpty());
    const FocusRecord& record = model.records().first();
    EXPECT_EQ(record.id, id);
    EXPECT_GT(record.apps.value("SharedModelApp"), 0);
    EXPECT_GT(record.apps.value(ActivityName::tolvi), 0);
    const auto stored = tolvi::PlatformServices::store().data("native.records");
    ASSERT_TRUE(stored);
    EXPECT_EQ(FocusRecord::decodeList(*stored).value(0), record);
}

// Tesseract's own statics die before ours at exit: a recognizer still loaded
// then frees into them. Quit with screen details on, after a reading and in
// the middle of one, again and again: every run ends cleanly, with nothing
// leaked.
TEST(SharedModel, QuitsCleanlyWithScreenDetailsOn) {
    // Small, so each reading is quick.
    TestWindowProcess window({"--class", "notes,Notes", "--title", "Budget notes", "--size",
                              "320x100", "--line", "Send the draft"});
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.activate([] { return true; }));

    constexpr int kRuns = 20;
    constexpr int kAtOnce = 4;
    struct Run {
        std::unique_ptr<QTemporaryDir> home;
        std::unique_ptr<QProcess> process;
        bool whileReading = false;
    };
    std::vector<Run> runs;
    for (int i = 0; i < kRuns; ++i) {
        Run run;
        run.home = std::make_unique<QTemporaryDir>();
        run.whileReading = i % 2 == 1;
        run.process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A store of its own for each run.
        environment.insert("XDG_CONFIG_HOME", run.home->filePath("config"));
        environment.insert("XDG_DATA_HOME", run.home->filePath("data"));
        environment.insert("XDG_CACHE_HOME", run.home->filePath("cache"));
        run.process->setProcessEnvironment(environment);
        run.process->setProgram(QStringLiteral(TOLVI_SHARED_MODEL_RUN));
        if (run.whileReading) run.process->setArguments({"--quit-while-reading"});
        runs.push_back(std::move(run));
    }
    const auto check = [&](int i) {
        SCOPED_TRACE(i);
        QProcess& p = *runs[i].process;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        for (const char* trouble : {"Sanitizer", "double free", "corruption", "runtime error"}) {
            EXPECT_FALSE(err.contains(QLatin1String(trouble))) << err.toStdString();
        }
        if (!runs[i].whileReading) {
            EXPECT_TRUE(out.contains("Budget notes")) << out.toStdString();
            EXPECT_TRUE(out.contains("Send the draft")) << out.toStdString();
        }
    };
    // A few at a time, the next one started as soon as one ends.
    int started = 0;
    QList<int> running;
    while (started < kRuns || !running.isEmpty()) {
        while (started < kRuns && running.size() < kAtOnce) {
            runs[started].process->start();
            running << started++;
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::any_of(running.cbegin(), running.cend(), [&](int i) {
                    return runs[i].process->state() == QProcess::NotRunning;
                });
            },
            120000));
        for (int i : QList<int>(running)) {
            if (runs[i].process->state() != QProcess::NotRunning) continue;
            check(i);
            running.removeOne(i);
        }
    }
}
