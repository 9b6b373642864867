#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "Core/FocusSession.h"
#include "Shared/Design/CapsuleSegments.h"

class QMessageBox;
class QAbstractButton;

namespace tolvi {

class TolviModel;

// The switch between focus and break. It shows the session's phase; pressing
// the other phase configures it at once, except when a focus phase is under
// way (running, or paused part-way): then it asks "End this focus session?"
// in a window-modal question, and only "Start …" switches. For accessibility
// it is the group "Timer Type" of two radio buttons.
class PhasePicker : public CapsuleSegments {
    Q_OBJECT
public:
    explicit PhasePicker(TolviModel& model, QWidget* parent = nullptr);
    ~PhasePicker() override;

    // Whether the question is shown; the tray panel stays open meanwhile.
    bool questionOpen() const;
    // The question while it is open, for tests and the tray panel.
    QMessageBox* question() const;

signals:
    void questionOpenChanged(bool open);

private:
    bool focusUnderway() const;
    void press(vorodudov::FocusPhase phase);
    void ask(vorodudov::FocusPhase phase);
    void answered(QAbstractButton* button);
    void sessionChanged();
    void relabel();

    TolviModel& model_;
    vorodudov::FocusPhase shown_;
    // The phase the open question would switch to.
    std::optional<vorodudov::FocusPhase> leaving_;
    QPointer<QMessageBox> question_;
    QPointer<QAbstractButton> startButton_;
    QPointer<QAbstractButton> keepButton_;
};

}  // namespace tolvi
