#pragma once

#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <functional>

#include "Linux/ScreenAccess/ScreenAccess.h"

class QLabel;
class QSpacerItem;
class QTimer;

namespace tolvi {

class Spring;

// The button of a permission step: a capsule 30 high, white on clay when it
// is the step to take, else text on a faint fill; dimmed while pressed or
// disabled. The whole capsule takes the click.
class AccessButton : public QPushButton {
    Q_OBJECT
public:
    explicit AccessButton(QWidget* parent = nullptr);
    void setPrimary(bool primary);
    bool primary() const { return primary_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool primary_ = false;
};

// One numbered step of the sheet: a marker (the number, or a checkmark on
// sand once done), the title with its symbol over the detail, and the button.
class AccessStep : public QWidget {
    Q_OBJECT
public:
    AccessStep(int number, const QString& symbol, const QString& title, const QString& detail,
               QWidget* parent = nullptr);

    void setDone(bool done);
    bool done() const { return done_; }
    AccessButton* button() const { return button_; }
    QWidget* marker() const;
    // How far the marker shows "done", 0 to 1 (it springs between the two).
    double doneShown() const;

private:
    class Marker;
    int number_;
    bool done_ = false;
    Marker* marker_;
    AccessButton* button_;
};

// The sheet that asks for screen recording: two steps ("Allow Screen
// Recording", "Reopen Tolvi"), a line on privacy and "Not Now". While it is
// open it checks the permission every second and whenever Tolvi becomes
// active; once granted it turns details on, says so in the notice and closes
// itself shortly after. A window-modal dialog: open it with present().
class ScreenAccessView : public QDialog {
    Q_OBJECT
public:
    struct Services {
        TolviModel* model = nullptr;
        vorodudov::DefaultsStore* store = nullptr;
        ScreenPermission* permission = nullptr;
        ScreenAccess::Relaunch relaunch;
        // Tests shorten the waits.
        int checkIntervalMs = 1000;
        int closeDelayMs = 900;
    };

    static constexpr int kWidth = 540;

    ScreenAccessView(bool asked, bool granted, Services services, QWidget* parent);
    ~ScreenAccessView() override;

    // What the settings form calls to ask: a sheet over `over`'s window, seeded
    // with the stored "asked" and the permission as it is now; `closed` runs
    // once when it goes.
    static std::function<void(QWidget* over, std::function<void()> closed)> presenter(
        Services services);

    void present();
    // Re-reads the permission; once it is granted, finishes the flow (once).
    void check();

    bool asked() const { return asked_; }
    bool granted() const { return granted_; }
    AccessStep* allowStep() const { return allow_; }
    AccessStep* reopenStep() const { return reopen_; }
    QPushButton* notNowButton() const { return notNow_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void openSettings();
    void notNow();
    // Steps, primary buttons and Return follow `asked` and `granted`.
    void refreshSteps();
    void applyColors();

    Services services_;
    bool asked_;
    bool granted_;
    bool closing_ = false;
    QSpacerItem* icon_;
    QImage iconImage_;
    QLabel* title_;
    QLabel* message_;
    AccessStep* allow_;
    AccessStep* reopen_;
    QWidget* card_;
    QLabel* lockIcon_;
    QLabel* privacy_;
    QPushButton* notNow_;
    QTimer* poll_;
};

}  // namespace tolvi
