#include "Shared/Studio/StudioView.h"

#include <QAccessible>
#include <QApplication>
#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainterPath>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "Core/AppLanguage.h"
#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/History/HistoryView.h"
#include "Shared/Sound/LoopChips.h"
#include "Shared/Sound/SoundPane.h"
#include "Shared/Design/CapsuleSegments.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/NoticeBanner.h"
#include "Shared/Design/ScreenFit.h"
#include "Shared/Design/Sheets.h"
#include "Shared/Design/Spring.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Theme.h"
#include "Shared/Studio/FocusStudio.h"

namespace tolvi {

namespace {

// The cover under a sheet drawn inside the window: it fills the window,
// follows its size and keeps the sheet centred at the top, as a sheet hangs.
class SheetShade : public QWidget {
public:
    explicit SheetShade(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("sheetShade"));
        window->installEventFilter(this);
        setGeometry(window->rect());
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        for (QWidget* sheet : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            sheet->move((width() - sheet->width()) / 2, 0);
    }
};

}  // namespace


using vorodudov::appText;

namespace {

constexpr double kBannerResponse = 0.3;
constexpr double kBannerDamping = 1.0;
constexpr qreal kToolIconSize = 17;

QString text(const char* key) {
    return appText(QString::fromUtf8(key));
}

}  // namespace

StudioView::Layout StudioView::layout(StudioPage page, QSize size) {
    const int w = std::max(size.width(), 0);
    const int h = std::max(size.height(), 0);
    Layout result;
    result.pane = page == StudioPage::focus && w >= kPaneFromWidth;
    result.compact = !result.pane;
    int pageWidth = w;
    if (result.pane) {
        const int paneWidth =
            int(std::lround(std::clamp(0.4 * w, double(kPaneMinWidth), double(kPaneMaxWidth))));
        result.sidePane = QRect(w - kPaneMargin - paneWidth, kPaneMargin, paneWidth,
                                std::max(h - 2 * kPaneMargin, 0));
        pageWidth = w - kPaneMargin - paneWidth;
    }
    result.page = QRect(0, 0, std::max(pageWidth, 0), std::max(h - kPageInset, 0));
    return result;
}

StudioView::StudioView(TolviModel& model, Services services, QWidget* parent)
    : QWidget(parent),
      model_(model),
      services_(std::move(services)),
      notice_(services_.noticeClock, this) {
    sheetsInWindow_ = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    setMinimumSize(kMinimumSize);
    setMaximumSize(kMaximumSize);
    // Built at the size the window first gives it, so the first frame's page
    // and sound pane are made once and not again when the window lays out.
    resize(kFirstSize);
    if (services_.store) {
        const vorodudov::Setting<QString> stored(*services_.store, vorodudov::keys::studioPage);
        page_ = StudioPages::fromRawValue(stored.value()).value_or(StudioPage::focus);
    }

    buildToolBar();
    buildWorkspace();

    bannerSpring_ = new Spring(kBannerResponse, kBannerDamping, this);
    bannerSpring_->jumpTo(0.0);
    connect(bannerSpring_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { bannerMoved(value.toReal()); });
    connect(bannerSpring_, &QAbstractAnimation::finished, this,
            [this] { bannerMoved(bannerSpring_->endValue().toReal()); });

    connect(&model_, &TolviModel::noticeChanged, this, &StudioView::noticeChanged);
    connect(&model_, &TolviModel::showLibraryChanged, this, &StudioView::showLibraryChanged);
    connect(&model_, &TolviModel::languageChanged, this, &StudioView::retranslate);
    connect(&notice_, &NoticeTimer::expired, this, [this] { model_.setNotice(QString()); });
    // The keyboard moving between the window's sheets and other windows reaches
    // the window itself as no event.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (phase_) followScenePhase();
    });
}

StudioView::~StudioView() {
    // A tool bar no window adopted is still ours.
    if (toolBar_ && !toolBar_->parent()) delete toolBar_;
}

// ---- tool bar ----

void StudioView::buildToolBar() {
    toolBar_ = new QToolBar();
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    toolBar_->toggleViewAction()->setVisible(false);

    miniPlayerAction_ = new QAction(this);
    connect(miniPlayerAction_, &QAction::triggered, this, [this] {
        if (services_.openMiniPlayer) services_.openMiniPlayer();
    });
    chooseSoundAction_ = new QAction(this);
    connect(chooseSoundAction_, &QAction::triggered, this, [this] { model_.setShowLibrary(true); });

    // The page switch centred on the whole bar, the buttons at its trailing end.
    barContent_ = new QWidget;
    barContent_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(barContent_);
    grid->setContentsMargins(4, 2, 4, 2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    for (QAction* action : {miniPlayerAction_, chooseSoundAction_}) {
        auto* button = new QToolButton(barContent_);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(int(kToolIconSize), int(kToolIconSize)));
        buttons->addWidget(button);
        if (action == chooseSoundAction_) chooseSoundButton_ = button;
        if (action == miniPlayerAction_) miniPlayerButton_ = button;
    }
    grid->addLayout(buttons, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    toolBar_->addWidget(barContent_);
    buildPicker();
    retitleActions();
    updateIcons();
}

void StudioView::buildPicker() {
    auto* grid = static_cast<QGridLayout*>(barContent_->layout());
    bool hadFocus = false;
    if (picker_) {
        hadFocus = picker_->isAncestorOf(QApplication::focusWidget());
        grid->removeWidget(picker_);
        delete picker_;
    }
    const auto language = model_.language();
    QStringList labels;
    QList<QColor> accents;
    for (StudioPage page : StudioPages::allCases()) {
        labels << StudioPages::title(page, language);
        accents << DezedEdire::clay();
    }
    picker_ = new CapsuleSegments(labels, accents, text("Page"), barContent_);
    picker_->setSelected(int(StudioPages::allCases().indexOf(page_)), false);
    connect(picker_, &CapsuleSegments::segmentPressed, this,
            [this](int index) { setPage(StudioPages::allCases().value(index, page_)); });
    grid->addWidget(picker_, 0, 0, Qt::AlignCenter);
    orderBarFocus();
    if (hadFocus) firstFocus()->setFocus(Qt::OtherFocusReason);
}

void StudioView::orderBarFocus() {
    // The keyboard meets the bar as the eye reads it: the pages, then the buttons.
    // Set again once the bar is in the studio window: while the bar is still a
    // window of its own, the order does not take.
    QWidget::setTabOrder(picker_->segment(picker_->count() - 1), miniPlayerButton_);
    QWidget::setTabOrder(miniPlayerButton_, chooseSoundButton_);
}

QWidget* StudioView::firstFocus() const {
    return picker_ ? picker_->segment(picker_->selected()) : nullptr;
}

void StudioView::updateIcons() {
    const QColor color = Theme::primary(palette());
    const qreal ratio = devicePixelRatioF();
    miniPlayerAction_->setIcon(
        QIcon(Symbols::pixmap(QStringLiteral("pip.enter"), kToolIconSize, color, ratio)));
    chooseSoundAction_->setIcon(
        QIcon(Symbols::pixmap(QStringLiteral("waveform"), kToolIconSize, color, ratio)));
}

void StudioView::retitleActions() {
    // The tool tips name the menu's shortcuts; the buttons have none of their own.
    miniPlayerAction_->setText(text("Open Mini Player"));
    miniPlayerAction_->setToolTip(text("Open Mini Player · Ctrl+Alt+M"));
    chooseSoundAction_->setText(text("Choose a Sound"));
    chooseSoundAction_->setToolTip(text("Choose a Sound · Ctrl+L"));
}

void StudioView::retranslate() {
    retitleActions();
    buildPicker();
    buildWorkspace();
    if (library_) library_->setWindowTitle(text("Choose a Sound"));
}

// ---- pages ----

void StudioView::setPage(StudioPage page) {
    if (page == page_) return;
    page_ = page;
    if (services_.store) {
        vorodudov::Setting<QString>(*services_.store, vorodudov::keys::studioPage)
            .set(StudioPages::rawValue(page));
    }
    if (picker_) picker_->setSelected(int(StudioPages::allCases().indexOf(page)));
    arrange();
    emit pageChanged(page);
}

void StudioView::buildWorkspace() {
    delete workspace_;
    pageView_ = nullptr;
    sidePane_ = nullptr;
    pageCompact_.reset();
    paneMaskSize_ = QSize();
    workspace_ = new QWidget(this);
    workspace_->setBackgroundRole(QPalette::Base);
    workspace_->setAutoFillBackground(true);
    workspace_->setGeometry(rect());
    workspace_->show();
    arrange();
    raiseOverlays();
}

void StudioView::arrange() {
    if (!workspace_) return;
    const Layout l = layout(page_, workspace_->size());
    if (page_ == StudioPage::history) {
        if (!qobject_cast<HistoryView*>(pageView_)) {
            delete pageView_;
            pageView_ = new HistoryView(
                model_,
                [this] {
                    if (services_.openSettings) services_.openSettings();
                },
                workspace_);
            pageCompact_.reset();
            pageView_->show();
        }
    } else if (!qobject_cast<FocusStudio*>(pageView_) || pageCompact_ != l.compact) {
        delete pageView_;
        pageView_ = new FocusStudio(model_, l.compact, workspace_);
        pageCompact_ = l.compact;
        pageView_->show();
    }
    pageView_->setGeometry(l.page);

    if (l.pane) {
        if (!sidePane_) {
            sidePane_ = new SoundPane(model_, {}, workspace_);
            paneMaskSize_ = QSize();
            sidePane_->show();
        }
        sidePane_->setGeometry(l.sidePane);
        if (paneMaskSize_ != l.sidePane.size()) {
            paneMaskSize_ = l.sidePane.size();
            QPainterPath rounded;
            rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(paneMaskSize_)), kPaneRadius,
                                   kPaneRadius);
            sidePane_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
        }
    } else if (sidePane_) {
        delete sidePane_;
        sidePane_ = nullptr;
    }
    // A tool button does not follow its default action's visibility.
    chooseSoundAction_->setVisible(!l.pane);
    chooseSoundButton_->setVisible(!l.pane);

    // From the size the page was laid out for: a size given while the view is
    // hidden reaches it (and the page) only when it shows.
    const QRect area =
        l.pane ? QRect(0, 0, l.page.width(), workspace_->height()) : workspace_->rect();
    if (area != contentArea_) {
        contentArea_ = area;
        placeBanner();
        emit contentAreaChanged(area);
    }
}

QRect StudioView::contentArea() const {
    return contentArea_;
}

void StudioView::setBottomOverlay(QWidget* overlay) {
    bottomOverlay_ = overlay;
    raiseOverlays();
}

void StudioView::raiseOverlays() {
    if (bottomOverlay_) bottomOverlay_->raise();
    if (banner_) banner_->raise();
}

void StudioView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (workspace_) workspace_->setGeometry(rect());
    arrange();
    placeBanner();
}

void StudioView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && miniPlayerAction_) updateIcons();
}

// ---- the window ----

void StudioView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window that holds the view is known once it shows; its own show
    // event comes after this one.
    QWidget* holder = window();
    if (holder != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = holder;
        holder->installEventFilter(this);
        // A view that is its own window has just missed that event.
        if (holder == this && !event->spontaneous()) windowShown();
    }
}

bool StudioView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == exposureWait_ && event->type() == QEvent::Expose) {
        // After the window has handled its exposure.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!exposureWait_ || !exposureWait_->isExposed()) return;
                exposureWait_->removeEventFilter(this);
                exposureWait_ = nullptr;
                if (model_.showLibrary()) presentLibrary();
            },
            Qt::QueuedConnection);
    }
    if (watched == watchedWindow_) {
        switch (event->type()) {
            case QEvent::Show:
                if (!event->spontaneous()) {
                    windowShown();
                } else {
                    followScenePhase();
                }
                break;
            case QEvent::Hide:
                if (!event->spontaneous()) {
                    windowHidden();
                } else {
                    followScenePhase();
                }
                break;
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
            case QEvent::WindowStateChange:
                followScenePhase();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StudioView::windowShown() {
    windowVisible_ = true;
    followScenePhase();
    if (!model_.notice().isEmpty()) {
        noticeChanged();
    }
    if (model_.showLibrary()) presentLibrary();
}

void StudioView::windowHidden() {
    windowVisible_ = false;
    notice_.stop();
    followScenePhase();
    if (library_) library_->close();
}

void StudioView::followScenePhase() {
    QWidget* holder = watchedWindow_ ? watchedWindow_.data() : window();
    ScenePhase phase = ScenePhase::inactive;
    if (!holder->isVisible() || holder->isMinimized()) {
        phase = ScenePhase::background;
    } else if (Sheets::inFront(holder)) {
        // The window's own sheet has the keyboard: the window is still in front.
        phase = ScenePhase::active;
    }
    if (phase_ == phase) return;
    phase_ = phase;
    model_.activityRecorder().setForeground(phase == ScenePhase::active);
    if (phase == ScenePhase::active) {
        model_.activate();
    } else {
        model_.persist();
    }
}

// ---- the notice ----

void StudioView::noticeChanged() {
    const QString notice = model_.notice();
    if (notice.isEmpty()) {
        notice_.stop();
        if (!banner_) return;
        banner_->withdraw();
        if (bannerShown_ <= 0) {
            banner_->deleteLater();
            banner_ = nullptr;
        } else {
            bannerSpring_->animateTo(0.0);
        }
        return;
    }
    if (!banner_) {
        banner_ = new NoticeBanner(
            notice, [this] { model_.setNotice(QString()); }, this);
        auto* fade = new QGraphicsOpacityEffect(banner_);
        banner_->setGraphicsEffect(fade);
        bannerShown_ = 0;
        bannerSpring_->jumpTo(0.0);
        placeBanner();
        banner_->show();
        banner_->raise();
    } else {
        banner_->setText(notice);
        placeBanner();
    }
    bannerSpring_->animateTo(1.0);
    if (windowVisible_) startNotice();
}

void StudioView::startNotice() {
    banner_->announce();
    notice_.start();
}

void StudioView::bannerMoved(qreal shown) {
    bannerShown_ = shown;
    if (!banner_) return;
    if (shown <= 0 && model_.notice().isEmpty() &&
        bannerSpring_->state() != QAbstractAnimation::Running) {
        banner_->deleteLater();
        banner_ = nullptr;
        return;
    }
    placeBanner();
}

void StudioView::placeBanner() {
    if (!banner_) return;
    const QRect area = contentArea();
    const int available = std::max(area.width() - 2 * kBannerSides, 0);
    const int w = std::min(banner_->sizeHint().width(), available);
    const int h = banner_->heightForWidth(w);
    const qreal shown = std::clamp(bannerShown_, 0.0, 1.5);
    const int y = int(std::lround(-h + (kBannerTop + h) * shown));
    banner_->setGeometry(area.left() + (area.width() - w) / 2, y, w, h);
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(banner_->graphicsEffect())) {
        fade->setOpacity(std::clamp(shown, 0.0, 1.0));
        fade->setEnabled(shown < 1.0);
    }
}

// ---- the library ----

void StudioView::showLibraryChanged() {
    if (model_.showLibrary()) {
        presentLibrary();
    } else if (library_) {
        library_->close();
    }
}

void StudioView::presentLibrary() {
    if (library_ || !windowVisible_) return;
    // A window just asked to show (from the mini player or the tray) is not on
    // screen yet: a sheet placed now goes by where the window manager has not
    // put the window. It waits until the window is there.
    QWindow* handle = window()->windowHandle();
    if (handle && !handle->isExposed()) {
        if (exposureWait_ != handle) {
            if (exposureWait_) exposureWait_->removeEventFilter(this);
            exposureWait_ = handle;
            handle->installEventFilter(this);
        }
        return;
    }
    QDialog* dialog = nullptr;
    QWidget* shade = nullptr;
    if (sheetsInWindow_) {
        // Over the window, as a sheet: a clear cover takes the pointer from
        // the page beneath while the sheet shows.
        shade = new SheetShade(window());
        dialog = new QDialog(shade);
        // QDialog makes itself a window unless told otherwise after it is made.
        dialog->setWindowFlags(Qt::Widget);
        dialog->setFixedSize(kLibrarySize.boundedTo(window()->size()));
        dialog->setAutoFillBackground(true);
        dialog->move((shade->width() - dialog->width()) / 2, 0);
    } else {
        dialog = new QDialog(window());
        dialog->setWindowModality(Qt::WindowModal);
        // Smaller where the work area is; the pane then scrolls within it.
        ScreenFit::setFixedWithin(dialog, kLibrarySize);
    }
    dialog->setWindowTitle(text("Choose a Sound"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* pane = new SoundPane(
        model_, [this] { model_.setShowLibrary(false); }, scroll);
    // As tall as the sheet's least height; as wide as the room beside a vertical
    // scroll bar, so that a low screen adds no sideways one.
    pane->setMinimumHeight(kLibrarySize.height());
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(pane);
    column->addWidget(scroll);
    // The keyboard starts on the chosen sound, which the strip centres when it
    // shows, rather than on the first chip, scrolled out of sight.
    QWidget* chip = pane->chips()->chip(pane->chips()->current());
    if (chip) chip->setFocus();
    connect(dialog, &QDialog::finished, this, [this, dialog, shade] {
        if (library_ == dialog) library_ = nullptr;
        dialog->deleteLater();
        if (shade) shade->deleteLater();
        model_.setShowLibrary(false);
    });
    library_ = dialog;
    if (shade) {
        shade->show();
        dialog->move((shade->width() - dialog->width()) / 2, 0);
        dialog->show();
        if (chip) {
            chip->setFocus(Qt::PopupFocusReason);
        } else {
            dialog->setFocus(Qt::PopupFocusReason);
        }
    } else {
        dialog->open();
    }
}

}  // namespace tolvi
