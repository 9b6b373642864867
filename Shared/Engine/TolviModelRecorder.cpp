// The model's side of the activity recorder: building it, handing it the
// stored record of a run that goes on, and telling it the session's state.
#include <QPointer>
#include <algorithm>

#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Engine/Workspace.h"

using namespace vorodudov;

namespace tolvi {

namespace {

// Stands in when the model is built without a desktop to watch: no front
// application is ever known, so every stretch counts as unobserved.
class UnobservedWorkspace final : public Workspace {
public:
    using Workspace::Workspace;
    std::optional<FrontApplication> frontApplication() const override { return std::nullopt; }
};

}  // namespace

void TolviModel::makeActivityRecorder() {
    Workspace* workspace = services_.workspace;
    if (workspace == nullptr) workspace = new UnobservedWorkspace(this);
    activityRecorder_ = new ActivityRecorder(clock_, store_, *workspace, services_.capture,
                                             services_.recognizer, this);
}

void TolviModel::handInStoredRecord() {
    const auto it = std::find_if(records_.cbegin(), records_.cend(),
                                 [&](const FocusRecord& r) { return r.id == session_.id; });
    if (it != records_.cend()) activityRecorder_->setCurrent(*it);
}

void TolviModel::connectRecordHandOver() {
    // The recorder removes the stored running record once this returns, so
    // the list that holds the record is stored before (handOver persists).
    activityRecorder_->setCompleted([self = QPointer<TolviModel>(this)](const FocusRecord& record) {
        if (self) self->handOver(record);
    });
}

void TolviModel::syncActivity() {
    // The recorder starts nothing before the stored records are in: the
    // running record of the run before is folded in first.
    waitForRecords();
    // A paused phase resumed, or recording switched back on during a phase,
    // continues the record already stored under the session's identifier.
    const bool focusRuns =
        session_.phase == FocusPhase::focus && session_.ends && *session_.ends > clock_.now();
    if (recordingEnabled_ && focusRuns && !activityRecorder_->current()) handInStoredRecord();
    activityRecorder_->sync(session_, detailsEnabled_, recordingEnabled_);
}

}  // namespace tolvi
