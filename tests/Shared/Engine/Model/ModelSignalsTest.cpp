// The narrow change signals views connect to, counted over clock steps and
// the operations that change one thing.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Core/SoundGroup.h"
#include "Shared/Engine/TolviModel.h"
#include "tests/support/SoundFixture.h"

namespace tolvi::test {
namespace {

class ModelSignals : public SoundFixture {
protected:
    void steps(TolviModel& model, int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(0.5);
            model.tick();
        }
    }
};

TEST_F(ModelSignals, TheTimeTextChangesOnceASecondWhileRunningAndNeverWhileIdle) {
    auto model = build("jazz", "jazz_1");
    QSignalSpy time(model.get(), &TolviModel::timeTextChanged);
    QSignalSpy session(model.get(), &TolviModel::sessionChanged);
    steps(*model, 10);
    EXPECT_EQ(time.count(), 0);
    EXPECT_EQ(session.count(), 10);

    QSignalSpy running(model.get(), &TolviModel::runningChanged);
    QSignalSpy focusing(model.get(), &TolviModel::focusingChanged);
    QSignalSpy phase(model.get(), &TolviModel::phaseChanged);
    model->start();
    EXPECT_EQ(running.count(), 1);
    EXPECT_EQ(focusing.count(), 1);
    time.clear();
    steps(*model, 20);
    EXPECT_EQ(time.count(), 10);
    EXPECT_EQ(running.count(), 1);
    EXPECT_EQ(phase.count(), 0);

    model->pause();
    EXPECT_EQ(running.count(), 2);
    EXPECT_EQ(focusing.count(), 2);
    time.clear();
    steps(*model, 10);
    EXPECT_EQ(time.count(), 0);
}

TEST_F(ModelSignals, EachOperationSignalsWhatItChangedOnly) {
    auto model = build("jazz", "jazz_1");
    QSignalSpy time(model.get(), &TolviModel::timeTextChanged);
    QSignalSpy volume(model.get(), &TolviModel::volumeChanged);
    QSignalSpy selection(model.get(), &TolviModel::soundSelectionChanged);
    QSignalSpy phase(model.get(), &TolviModel::phaseChanged);
    QSignalSpy plan(model.get(), &TolviModel::planChanged);

    model->setVolume(0.3);
    EXPECT_EQ(volume.count(), 1);
    model->setVolume(0.3);
    EXPECT_EQ(volume.count(), 1);
    EXPECT_EQ(time.count(), 0);
    EXPECT_EQ(selection.count(), 0);

    model->nextTrack(false);
    EXPECT_EQ(selection.count(), 1);
    model->selectGroup(vorodudov::SoundGroup::lofi);
    EXPECT_EQ(selection.count(), 2);
    EXPECT_EQ(volume.count(), 1);

    model->configure(vorodudov::FocusPhase::rest);
    EXPECT_EQ(phase.count(), 1);
    EXPECT_EQ(time.count(), 1);

    vorodudov::FocusSession session = model->session();
    vorodudov::FocusPlan plan10 = session.plan();
    plan10.rest = 10;
    session.setPlan(plan10);
    model->setSession(session);
    EXPECT_EQ(plan.count(), 1);
    EXPECT_EQ(phase.count(), 1);
}

}  // namespace
}  // namespace tolvi::test
