#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "Core/FocusSession.h"

class QMessageBox;
class QAbstractButton;

namespace tolvi {

class CapsuleSegments;
class TolviModel;

// The switch between focus and break. It shows the session's phase; pressing
// the other phase configures it at once, except when a focus phase is under
// way (running, or paused part-way): then it asks "End this focus session?"
// in a window-modal question, and only "Start …" switches.
class PhasePicker : public QWidget {
    Q_OBJECT
public:
    explicit PhasePicker(TolviModel& model, QWidget* parent = nullptr);
    ~PhasePicker() override;

    // Whether the question is shown; the tray panel stays open meanwhile.
    bool questionOpen() const;
    // The question while it is open, for tests and the tray panel.
    QMessageBox* question() const;
    CapsuleSegments* segments() const { return segments_; }

    QSize sizeHint() const override;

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
    CapsuleSegments* segments_;
    vorodudov::FocusPhase shown_;
    // The phase the open question would switch to.
    std::optional<vorodudov::FocusPhase> leaving_;
    QPointer<QMessageBox> question_;
    QPointer<QAbstractButton> startButton_;
    QPointer<QAbstractButton> keepButton_;
};

}  // namespace tolvi
