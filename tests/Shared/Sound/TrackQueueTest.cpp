#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "Shared/Sound/TrackQueue.h"
#include "tests/Shared/Sound/PaneFixture.h"
#include "tests/support/Shots.h"

namespace tolvi {
namespace {

using vorodudov::LoopTrack;

class TrackQueueTest : public test::PaneFixture {
protected:
    static QStringList rowNames(TrackQueue& queue) {
        QStringList list;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&queue);
        for (QAccessibleInterface* child : descendants(a)) {
            if (child->role() == QAccessible::ListItem || child->role() == QAccessible::Cell)
                list << child->text(QAccessible::Name);
        }
        return list;
    }
    static QPoint centreOf(TrackQueue& queue, int row) {
        return queue.visualRect(queue.model()->index(row, 0)).center();
    }
    static LoopTrack byId(TolviModel& model, const QString& id) {
        for (const LoopTrack& t : model.catalog())
            if (t.id == id) return t;
        return {};
    }
};

TEST_F(TrackQueueTest, RowsMarkTheCurrentTrackAndNameWhatAPressWouldDo) {
    struct Case {
        const char* name;
        const char* loop;
        std::optional<QString> track;
        bool streamRequested;  // choose a streamed track that has not started
        bool playing;          // choose a shipped track, which plays at once
        int currentRow;
        QStringList names;
        bool waving;
    };
    const QStringList jazz{"Blue Hour", "Second Line", "Late Set", "Far Away"};
    auto named = [&](int pausing) {
        QStringList list;
        for (int i = 0; i < jazz.size(); ++i)
            list << jazz[i] + (i == pausing ? ", Pause" : ", Play");
        return list;
    };
    const Case cases[] = {
        {"idle", "jazz", QString("jazz_2"), false, false, 1, named(-1), false},
        {"unknown track id", "jazz", QString("nosuch"), false, false, 0, named(-1), false},
        {"stream asked for, not audible", "jazz", QString("jazz_4"), true, false, 3, named(3),
         false},
        {"playing", "jazz", QString("jazz_1"), false, true, 0, named(0), true},
        {"empty playlist", "china", std::nullopt, false, false, -1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = build(c.loop, std::nullopt);
        vorodudov::FocusSession session = model->session();
        session.trackID = c.track;
        model->setSession(session);
        if (c.streamRequested || c.playing) model->selectTrack(byId(*model, *c.track));
        ASSERT_EQ(model->streamRequested(), c.streamRequested);
        ASSERT_EQ(model->playing(), c.playing);

        TrackQueue queue(*model);
        present(queue, {320, 150});
        EXPECT_EQ(queue.currentRow(), c.currentRow);
        EXPECT_EQ(rowNames(queue), c.names);
        EXPECT_EQ(queue.waveformRunning(), c.waving);
        if (c.currentRow <= 0) EXPECT_EQ(queue.verticalScrollBar()->value(), 0);
        const QImage shot = test::grab(queue, QColor(30, 30, 32), 2);
        test::saveShot(shot, QString("sound-queue-%1").arg(QString(c.name).replace(' ', '-')));
        if (c.currentRow >= 0) {
            // The current row's fill: white at 14 % beside the cover.
            const QRect row = queue.visualRect(queue.model()->index(c.currentRow, 0));
            const QColor fill = test::pixel(shot, row.left() + 14 + 3, row.center().y());
            EXPECT_NEAR(fill.red(), 30 + (255 - 30) * 0.14, 3);
        }
    }
}

TEST_F(TrackQueueTest, APressPlaysTheRowAndASecondPausesIt) {
    auto model = build("jazz", QString("jazz_1"));
    TrackQueue queue(*model);
    present(queue, {320, 300});

    QTest::mouseClick(queue.viewport(), Qt::LeftButton, {}, centreOf(queue, 2));
    EXPECT_EQ(sessionTrack(*model), "jazz_3");
    EXPECT_TRUE(model->playing());
    EXPECT_EQ(queue.currentRow(), 2);
    EXPECT_TRUE(queue.waveformRunning());

    QTest::mouseClick(queue.viewport(), Qt::LeftButton, {}, centreOf(queue, 2));
    EXPECT_FALSE(model->playing());
    EXPECT_FALSE(queue.waveformRunning());

    // Enter on a row chooses it too.
    queue.setFocus();
    queue.setCurrentIndex(queue.model()->index(1, 0));
    QTest::keyClick(&queue, Qt::Key_Return);
    EXPECT_EQ(sessionTrack(*model), "jazz_2");
    EXPECT_TRUE(model->playing());
}

TEST_F(TrackQueueTest, TheCurrentRowIsCentredWhenTheListShowsAndNotAfter) {
    auto model = build("jazz", QString("jazz_3"));
    TrackQueue queue(*model);
    present(queue, {320, 120});
    const int centred = centreOf(queue, 2).y();
    EXPECT_NEAR(centred, queue.viewport()->height() / 2, 1);
    const int scroll = queue.verticalScrollBar()->value();
    EXPECT_GT(scroll, 0);

    model->selectTrack(byId(*model, "jazz_1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(queue.verticalScrollBar()->value(), scroll);

    // Shown again: centred on the track that is current now (clamped at the top).
    queue.hide();
    queue.show();
    EXPECT_EQ(queue.verticalScrollBar()->value(), 0);
}

TEST_F(TrackQueueTest, TheWaveformMovesOnlyWhileShownAndPlaying) {
    auto model = build("jazz", QString("jazz_1"));
    TrackQueue queue(*model);
    present(queue, {320, 300});
    EXPECT_FALSE(queue.waveformRunning());
    model->playAudio();
    EXPECT_TRUE(queue.waveformRunning());
    const int frames = queue.waveFrames();
    QTest::qWait(3 * TrackQueue::kWaveInterval + 60);
    EXPECT_GE(queue.waveFrames() - frames, 2);
    queue.hide();
    EXPECT_FALSE(queue.waveformRunning());
    queue.show();
    EXPECT_TRUE(queue.waveformRunning());
    model->pauseAudio();
    EXPECT_FALSE(queue.waveformRunning());
}

}  // namespace
}  // namespace tolvi
