// A store that another program holds when Tolvi starts: the model runs on
// its defaults, and once the file frees, its history, its cut-short record
// and the settings the user did not touch meanwhile come in, merged with what
// this run recorded; nothing of either is lost.
#include "Shared/Engine/ActivityRecorder.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/StorePeer.h"

using namespace vorodudov;
using namespace tolvi;
using namespace std::chrono_literals;

namespace {

QStringList ids(const QList<FocusRecord>& records) {
    QStringList out;
    for (const auto& r : records) out << r.id;
    return out;
}

class ModelLateStore : public tolvi::test::ModelFixture {
protected:
    QString busyPath() const { return dir.path() + "/busy/defaults.sqlite3"; }
    static DefaultsStore::Options quick() {
        DefaultsStore::Options o;
        o.openWait = 200ms;
        o.firstRetry = 20ms;
        o.longestRetry = 100ms;
        return o;
    }
};

}  // namespace

TEST_F(ModelLateStore, TheFileIsMergedOnceItFrees) {
    struct Case {
        const char* name;
        bool userRunsAPhase;
        QStringList expectedIDs;
    };
    const Case cases[] = {
        {"the user records a phase meanwhile", true, {"cut", "r0", "r1"}},
        {"the user does nothing meanwhile", false, {"cut", "r0", "r1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path() + "/busy").removeRecursively();
        FocusSession stored;
        stored.setPlan({45, 10, false});
        {
            DefaultsStore seed(busyPath(), quick());
            seed.setData("native.records",
                         FocusRecord::encodeList({record("r0", 20), record("r1", 30)}));
            seed.setData("native.activeRecord", record("cut", 5).encode());
            seed.setData("native.session", stored.encode());
            seed.setBoolean("native.recording", false);
            seed.setBoolean("native.breakMusic", false);
            seed.setText("native.language", "ko");
            seed.setText("sound.queueVisible", "kept as it is");
        }
        tolvi::test::StorePeer peer(TOLVI_DEFAULTS_WRITER, {"--lock", busyPath()});
        ASSERT_TRUE(peer.ok()) << peer.errors();

        DefaultsStore busy(busyPath(), quick());
        ASSERT_FALSE(busy.isLoaded());
        workspace.setFront(test::FakeWorkspace::app("Editor"));
        auto model = makeModel([&](TolviModel::Services& s) { s.store = &busy; });
        EXPECT_TRUE(model->records().isEmpty());
        EXPECT_TRUE(model->recordingEnabled());
        FocusSession ours;
        if (c.userRunsAPhase) {
            model->start();
            ours = model->session();
            clock.advance(60);
            model->tick();
            model->pause();
            ASSERT_EQ(model->records().size(), 1);
            ours = model->session();
        }

        ASSERT_TRUE(peer.release());
        ASSERT_TRUE(busy.waitForWrites(10s));
        ASSERT_TRUE(busy.isLoaded());

        QStringList expected = c.expectedIDs;
        // This run's record is the newest; the cut-short one of the run before follows.
        if (c.userRunsAPhase) expected.prepend(ours.id);
        EXPECT_EQ(ids(model->records()), expected);
        EXPECT_FALSE(model->recordingEnabled());
        EXPECT_FALSE(model->breakMusic());
        EXPECT_EQ(model->language(), AppLanguage::ko);
        if (c.userRunsAPhase) {
            EXPECT_EQ(model->session(), ours);
        } else {
            EXPECT_EQ(model->session().plan(), stored.plan());
        }

        // And the file holds the merge, the cut-short record folded in.
        model.reset();
        ASSERT_TRUE(busy.waitForWrites(10s));
        DefaultsStore after(busyPath(), quick());
        EXPECT_EQ(ids(FocusRecord::decodeList(after.data("native.records").value_or(""))),
                  expected);
        EXPECT_FALSE(after.contains("native.activeRecord"));
        EXPECT_EQ(after.boolean("native.recording"), false);
        EXPECT_EQ(after.text("native.language"), "ko");
        EXPECT_EQ(after.text("sound.queueVisible"), "kept as it is");
        const auto session = FocusSession::decode(after.data("native.session").value_or(""));
        ASSERT_TRUE(session);
        EXPECT_EQ(session->plan(), c.userRunsAPhase ? ours.plan() : stored.plan());
    }
}
