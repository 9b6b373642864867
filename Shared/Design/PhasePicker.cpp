#include "Shared/Design/PhasePicker.h"

#include <QMessageBox>
#include <QPushButton>

#include "Core/AppLanguage.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Design/DezedEdire.h"

namespace tolvi {

using vorodudov::FocusPhase;

namespace {
QStringList phaseLabels() {
    QStringList labels;
    for (FocusPhase phase : FocusPhase::allCases()) labels << phase.label();
    return labels;
}

int indexOf(FocusPhase phase) {
    return static_cast<int>(FocusPhase::allCases().indexOf(phase));
}
}  // namespace

PhasePicker::PhasePicker(TolviModel& model, QWidget* parent)
    : CapsuleSegments(phaseLabels(), {DezedEdire::clay(), DezedEdire::forest()},
                      vorodudov::appText(QStringLiteral("Timer Type")), parent),
      model_(model),
      shown_(model.session().phase) {
    setSelected(indexOf(shown_), false);

    connect(this, &CapsuleSegments::segmentPressed, this,
            [this](int index) { press(FocusPhase::allCases().value(index)); });
    // The phase moves the selection; any of the three can end the focus phase
    // an open question is about (a reset changes only the time left).
    connect(&model_, &TolviModel::phaseChanged, this, &PhasePicker::sessionChanged);
    connect(&model_, &TolviModel::runningChanged, this, &PhasePicker::sessionChanged);
    connect(&model_, &TolviModel::timeTextChanged, this, &PhasePicker::sessionChanged);
    connect(&model_, &TolviModel::languageChanged, this, &PhasePicker::relabel);
    connect(&model_, &TolviModel::recordingEnabledChanged, this, [this] {
        if (question_) {
            question_->setInformativeText(
                model_.recordingEnabled() ? vorodudov::appText(QStringLiteral(
                                                "The time you've focused so far stays in History."))
                                          : QString());
        }
    });
}

PhasePicker::~PhasePicker() {
    // The question goes with the picker; nobody is told, the picker is gone.
    if (question_) {
        question_->disconnect(this);
        delete question_;
    }
}

bool PhasePicker::questionOpen() const {
    return !question_.isNull();
}

QMessageBox* PhasePicker::question() const {
    return question_;
}

bool PhasePicker::focusUnderway() const {
    const auto& session = model_.session();
    return session.phase == FocusPhase::focus &&
           (session.running() || session.left(model_.now()) < session.duration);
}

void PhasePicker::press(FocusPhase phase) {
    if (phase == model_.session().phase || questionOpen()) return;
    if (!focusUnderway()) {
        model_.configure(phase);
        return;
    }
    ask(phase);
}

void PhasePicker::ask(FocusPhase phase) {
    leaving_ = phase;
    auto* box = new QMessageBox(this);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(vorodudov::appText(QStringLiteral("End this focus session?")));
    box->setText(vorodudov::appText(QStringLiteral("End this focus session?")));
    if (model_.recordingEnabled()) {
        box->setInformativeText(
            vorodudov::appText(QStringLiteral("The time you've focused so far stays in History.")));
    }
    startButton_ = box->addButton(
        vorodudov::fill(vorodudov::appText(QStringLiteral("Start %@")), {phase.label()}),
        QMessageBox::AcceptRole);
    keepButton_ = box->addButton(vorodudov::appText(QStringLiteral("Keep Focusing")),
                                 QMessageBox::RejectRole);
    box->setEscapeButton(keepButton_);
    box->setDefaultButton(qobject_cast<QPushButton*>(keepButton_.data()));
    connect(box, &QMessageBox::buttonClicked, this, &PhasePicker::answered);
    // Closed any other way (the window's close button): as "Keep Focusing".
    connect(box, &QDialog::finished, this, [this, box] {
        if (question_ == box) answered(nullptr);
    });
    question_ = box;
    emit questionOpenChanged(true);
    box->open();
}

void PhasePicker::answered(QAbstractButton* button) {
    QMessageBox* box = question_;
    if (!box) return;
    const std::optional<FocusPhase> target = leaving_;
    leaving_.reset();
    question_ = nullptr;
    box->disconnect(this);
    box->hide();
    box->deleteLater();
    emit questionOpenChanged(false);
    if (button && button == startButton_ && target) model_.configure(*target);
}

void PhasePicker::sessionChanged() {
    const FocusPhase phase = model_.session().phase;
    if (phase != shown_) {
        shown_ = phase;
        setSelected(indexOf(phase));
    }
    // A question about a focus phase that is no longer under way would act on
    // a session it was not asked about (a break that began by itself): close
    // it as "Keep Focusing" does.
    if (question_ && (phase != FocusPhase::focus || !focusUnderway())) answered(keepButton_);
}

void PhasePicker::relabel() {
    setLabels(phaseLabels());
    setAccessibleName(vorodudov::appText(QStringLiteral("Timer Type")));
}

}  // namespace tolvi
