#pragma once

#include <QMainWindow>

#include "Shared/Studio/StudioView.h"

namespace tolvi {

class MenuCommands;
class TolviModel;

// The studio window: the studio view as its content (900 × 660 at first,
// kept within 360–960 × 560–700; the menu bar and the tool bar add to the
// window), the view's tool bar, and the menu bar of the application's
// commands. Titled "Tolvi". Where the work area is smaller than the least
// size, the window takes the work area and the content scrolls.
class StudioWindow : public QMainWindow {
    Q_OBJECT
public:
    StudioWindow(TolviModel& model, StudioView::Services services, MenuCommands& commands,
                 QWidget* parent = nullptr);

    StudioView* view() const { return view_; }

protected:
    bool event(QEvent* event) override;

private:
    void retitle();
    // The window's limits: the content's, plus what the bars take.
    void applySizeLimits();

    TolviModel& model_;
    StudioView* view_;
    QSize chrome_{-1, -1};
};

}  // namespace tolvi
