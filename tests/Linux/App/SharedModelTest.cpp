// The shared model on the real desktop: its recorder credits the application
// whose window is in front, Tolvi's own windows included, and hands the
// finished record to the history.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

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
    // The model's own clock credits at least a second at a time.
    EXPECT_TRUE(other.activate([&] { return seconds("SharedModelApp") > 0; }));
    EXPECT_TRUE(TestWindowProcess::activate(quint32(own.winId()),
                                            [&] { return seconds(ActivityName::tolvi) > 0; }));
    model.pause();

    ASSERT_FALSE(model.records().isEmpty());
    const FocusRecord& record = model.records().first();
    EXPECT_EQ(record.id, id);
    EXPECT_GT(record.apps.value("SharedModelApp"), 0);
    EXPECT_GT(record.apps.value(ActivityName::tolvi), 0);
    const auto stored = tolvi::PlatformServices::store().data("native.records");
    ASSERT_TRUE(stored);
    EXPECT_EQ(FocusRecord::decodeList(*stored).value(0), record);
}
