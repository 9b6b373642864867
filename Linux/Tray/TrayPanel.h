#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "Linux/Tray/TrayActions.h"

namespace tolvi {

class MenuBarContent;
class TolviModel;

// The frameless window beside the tray item that holds `MenuBarContent`.
// A tool window, not a popup: a popup grabs the pointer and would close when
// the phase question opens. It hides on Escape, on a second click on the
// item, and when it loses activation, except while its question is open.
class TrayPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kGap = 8;
    static constexpr int kMargin = 8;
    // A click on the item this soon after the panel hid for losing
    // activation is the same click: it keeps the panel hidden.
    static constexpr int kReopenGuardMs = 300;

    TrayPanel(TolviModel& model, TrayActions actions, QWidget* parent = nullptr);
    ~TrayPanel() override;

    MenuBarContent& content() const { return *content_; }

    // Shows the panel beside `anchor` (the item's rectangle or the clicked
    // point), runs the model's activate step and takes focus.
    void showBeside(const QRect& anchor);
    // Hides it, or shows it beside `anchor` when hidden; a click that comes
    // right after the panel hid for losing activation does nothing.
    void toggleBeside(const QRect& anchor);

    // Where a panel of `size` goes for an item at `anchor`: centred on it, 8
    // below it when it lies in the upper half of `screen`, else 8 above, and
    // kept 8 inside `available`.
    static QPoint placement(const QRect& anchor, QSize size, const QRect& screen,
                            const QRect& available);

    // Whether the corners are round (a compositor draws the translucency).
    bool roundCorners() const { return round_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void hideForDeactivation();

    TolviModel& model_;
    TrayActions actions_;
    MenuBarContent* content_ = nullptr;
    QElapsedTimer sinceDeactivationHide_;
    bool round_ = false;
};

}  // namespace tolvi
