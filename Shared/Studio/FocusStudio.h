#pragma once

#include <QWidget>

namespace tolvi {

class AppIcons;
class TimerPanel;
class TolviModel;

// The studio window's focus page: the timer panel, filling the page and centred in it.
class FocusStudio : public QWidget {
    Q_OBJECT
public:
    // `compact`: the window shows no side sound pane.
    FocusStudio(TolviModel& model, bool compact, QWidget* parent = nullptr,
                AppIcons* icons = nullptr);

    TimerPanel* panel() const { return panel_; }
    bool compact() const;
    void setCompact(bool compact);

private:
    TimerPanel* panel_;
};

}  // namespace tolvi
