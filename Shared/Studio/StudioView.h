#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QToolBar>
#include <QWidget>
#include <functional>
#include <optional>

#include "Shared/Studio/NoticeTimer.h"
#include "Shared/Studio/StudioPage.h"

class QAction;
class QWindow;
class QToolButton;

namespace vorodudov {
class DefaultsStore;
}

namespace tolvi {

class CapsuleSegments;
class NoticeBanner;
class SoundPane;
class Spring;
class TolviModel;

// The state of the studio window as the model sees it: in front (active),
// shown behind another window (inactive), or hidden, minimized or closed
// (background).
enum class ScenePhase { active, inactive, background };

// The studio window's content: the focus or history page with the sound pane
// beside a wide focus page, the page switch and two buttons for the window's
// tool bar, the library dialog, the notice banner, and the window's ties to
// the model (the recorder's foreground flag, the activate step when the
// window comes to the front, storing when it leaves the front).
class StudioView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // The store that keeps the page ("studio.page").
        vorodudov::DefaultsStore* store = nullptr;
        // "Open Mini Player": shows the mini player and closes the studio window.
        std::function<void()> openMiniPlayer;
        // Opens the settings window (the history page offers it).
        std::function<void()> openSettings;
        // The notice's clock; CLOCK_BOOTTIME when none.
        NoticeTimer::Clock noticeClock;
    };

    // Where the page and the side pane go in a workspace of `size`.
    struct Layout {
        bool pane = false;
        // The focus page's narrow layout: no side pane.
        bool compact = true;
        QRect page;
        QRect sidePane;
    };
    static Layout layout(StudioPage page, QSize size);

    static constexpr int kPaneFromWidth = 720;
    static constexpr int kPaneMinWidth = 300;
    static constexpr int kPaneMaxWidth = 380;
    static constexpr int kPaneRadius = 26;
    static constexpr int kPaneMargin = 16;
    static constexpr int kPageInset = 16;
    static constexpr QSize kMinimumSize{360, 560};
    static constexpr QSize kMaximumSize{960, 700};
    static constexpr QSize kFirstSize{900, 660};
    static constexpr QSize kLibrarySize{400, 620};
    static constexpr int kBannerTop = 12;
    static constexpr int kBannerSides = 16;

    StudioView(TolviModel& model, Services services, QWidget* parent = nullptr);
    ~StudioView() override;

    // The page switch and the buttons, for the window's tool bar: the window
    // that shows this view adds it (and then owns it).
    QToolBar* toolBar() const { return toolBar_; }

    StudioPage page() const { return page_; }
    // Shows `page` and stores it.
    void setPage(StudioPage page);

    // The phase last acted on; none before the window first came on screen.
    std::optional<ScenePhase> scenePhase() const { return phase_; }

    // A widget laid over the content's bottom edge (the update banner); it is
    // kept above the page.
    void setBottomOverlay(QWidget* overlay);
    // The part of the view that banners centre over: beside the side pane
    // while it shows (its dark glass would take their contrast), else all of it;
    // as the page was last laid out.
    QRect contentArea() const;

    // After the computer woke: a notice whose 6 seconds have passed goes at once.
    void checkNoticeTime() { notice_.check(); }

    // The parts, as they are now.
    QWidget* workspace() const { return workspace_; }
    QWidget* pageView() const { return pageView_; }
    SoundPane* sidePane() const { return sidePane_; }
    CapsuleSegments* pagePicker() const { return picker_; }
    // Where the keyboard starts in a new window: the page shown, in the page
    // picker (never a button that closes the window).
    QWidget* firstFocus() const;
    // Tab goes from the pages to the bar's buttons; again once the bar is in its window.
    void orderBarFocus();
    QAction* openMiniPlayerAction() const { return miniPlayerAction_; }
    QAction* chooseSoundAction() const { return chooseSoundAction_; }
    // The tool bar's button for it, hidden while the side pane shows.
    QToolButton* chooseSoundButton() const { return chooseSoundButton_; }
    // While the notice shows (and while it slides away).
    NoticeBanner* noticeBanner() const { return banner_; }
    QDialog* library() const { return library_; }
    // Sheets drawn inside the window rather than as windows of their own:
    // on Wayland, where some compositors (Sway) centre a dialog on the
    // screen, away from the window it belongs to. Default: on Wayland.
    void setSheetsInWindow(bool inside) { sheetsInWindow_ = inside; }
    const NoticeTimer& noticeTimer() const { return notice_; }

    QSize sizeHint() const override { return kFirstSize; }

signals:
    void pageChanged(tolvi::StudioPage page);
    void contentAreaChanged(QRect area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildToolBar();
    void buildPicker();
    void retitleActions();
    void retranslate();
    void updateIcons();
    // The workspace, built anew (for a new language).
    void buildWorkspace();
    // Page and pane for the current size and page; rebuilds only what changed.
    void arrange();
    void raiseOverlays();

    void windowShown();
    void windowHidden();
    void followScenePhase();

    void noticeChanged();
    void startNotice();
    void placeBanner();
    void bannerMoved(qreal shown);

    void showLibraryChanged();
    void presentLibrary();

    TolviModel& model_;
    Services services_;
    StudioPage page_ = StudioPage::focus;
    std::optional<ScenePhase> phase_;
    QPointer<QWidget> watchedWindow_;
    bool windowVisible_ = false;
    bool sheetsInWindow_ = false;

    QPointer<QToolBar> toolBar_;
    QWidget* barContent_ = nullptr;
    CapsuleSegments* picker_ = nullptr;
    QAction* miniPlayerAction_ = nullptr;
    QAction* chooseSoundAction_ = nullptr;
    QToolButton* chooseSoundButton_ = nullptr;
    QToolButton* miniPlayerButton_ = nullptr;

    QWidget* workspace_ = nullptr;
    QWidget* pageView_ = nullptr;
    std::optional<bool> pageCompact_;  // what the focus page was built for
    SoundPane* sidePane_ = nullptr;
    QSize paneMaskSize_;

    QPointer<QWidget> bottomOverlay_;
    QRect contentArea_;

    NoticeTimer notice_;
    NoticeBanner* banner_ = nullptr;
    Spring* bannerSpring_ = nullptr;
    qreal bannerShown_ = 0;

    QPointer<QDialog> library_;
    // The window the library waits for to be on screen.
    QPointer<QWindow> exposureWait_;
};

}  // namespace tolvi
