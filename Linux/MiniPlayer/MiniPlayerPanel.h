#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace tolvi {

class TolviModel;

// The floating mini player's controller, one per process. A stand-in until
// the mini player comes: it has no panel, and show() runs the model's
// activate step only. While there is no panel, callers keep the studio
// window open, so the user is never left without a window.
class MiniPlayerPanel : public QObject {
    Q_OBJECT
public:
    // On the shared model, made on first use.
    static MiniPlayerPanel& shared();
    explicit MiniPlayerPanel(TolviModel& model, QObject* parent = nullptr);

    // The floating window; none yet.
    QWidget* panel() const { return nullptr; }

    // Keeps `openStudio` as the way back to the studio window and runs the
    // activate step.
    void show(std::function<void()> openStudio);

private:
    TolviModel& model_;
    std::function<void()> openStudio_;
};

}  // namespace tolvi
