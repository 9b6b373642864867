#include "Linux/MiniPlayer/MiniPlayerPanel.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QDataStream>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "Core/AppLanguage.h"
#include "Core/DefaultsStore.h"
#include "Core/Setting.h"
#include "Core/SettingKeys.h"
#include "Linux/MiniPlayer/MiniArtwork.h"
#include "Linux/MiniPlayer/MiniPlayer.h"
#include "Linux/Platform/PlatformServices.h"
#include "Shared/Design/ScreenFit.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Engine/Workspace.h"

namespace tolvi {

namespace rules = MiniPlayerRules;

namespace {

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

xcb_connection_t* x11Connection() {
    if (!onX11()) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    free(reply);
    return a;
}

// Whether a compositing manager runs on the default screen (a Wayland
// compositor always does): then the corners can be translucent; without one
// the window is cut to its rounded shape.
bool compositing() {
    if (onWayland()) return true;
    xcb_connection_t* c = x11Connection();
    if (!c) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Q_UNUSED(x11);
    const int screen = 0;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const xcb_atom_t selection = atom(c, name.constData());
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    free(reply);
    return owned;
}

}  // namespace

// The top-level window: it hosts the tile, keeps its rounded shape and hands
// the first press into it, while another window has the focus, to the control.
class MiniPlayerWindow : public QWidget {
public:
    MiniPlayerWindow(MiniPlayerPanel& panel, TolviModel& model, MiniArtwork& artwork)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          panel_(panel),
          model_(model),
          artwork_(artwork),
          translucent_(compositing()) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setObjectName(QStringLiteral("miniPlayerWindow"));
        if (translucent_) {
            setAttribute(Qt::WA_TranslucentBackground);
        } else {
            setAutoFillBackground(false);
        }
        setMinimumSize(rules::kMinWidth, rules::kMinHeight);
        setMaximumSize(rules::kMaxWidth, rules::kMaxHeight);
        resize(rules::kFirstWidth, rules::kFirstHeight);
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        build();
        qApp->installEventFilter(this);
    }
    ~MiniPlayerWindow() override { qApp->removeEventFilter(this); }

    MiniPlayer* view() const { return view_; }
    bool translucent() const { return translucent_; }

    // The size was fixed for the window's mapping on Wayland; given back
    // once the compositor has shown it.
    bool sizeFixedForMapping_ = false;
    static constexpr int kMappedMs = 500;

    // A new tile in the language now chosen: hover off, layout from the height.
    void build() {
        delete view_;
        view_ = new MiniPlayer(model_, artwork_, panel_, this);
        view_->setCutToShape(!translucent_);
        layout()->addWidget(view_);
        view_->show();
    }

protected:
    // However it is hidden (the close dot, the studio, the shell), the frame is kept.
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (!event->spontaneous()) panel_.saveFrame();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        renewShape();
    }


    bool eventFilter(QObject* watched, QEvent* event) override {
        // Shown: its first frame goes out after this, and the compositor
        // decides on floating when it does; the range comes back a moment later.
        if (event->type() == QEvent::Expose && sizeFixedForMapping_ && watched == windowHandle() &&
            windowHandle()->isExposed()) {
            sizeFixedForMapping_ = false;
            QTimer::singleShot(kMappedMs, this, [this] {
                setMinimumSize(rules::kMinWidth, rules::kMinHeight);
                setMaximumSize(rules::kMaxWidth, rules::kMaxHeight);
            });
        }
        // The first press while another window is active already acts on the control.
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == this && !isActiveWindow()) {
            activateWindow();
        }
        return false;
    }

private:
    void renewShape() {
        if (translucent_) return;
        QPainterPath path;
        const qreal radius = rules::radius(rules::layoutFor(height()));
        path.addRoundedRect(QRectF(rect()), radius, radius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    MiniPlayerPanel& panel_;
    TolviModel& model_;
    MiniArtwork& artwork_;
    bool translucent_;
    MiniPlayer* view_ = nullptr;
};

MiniPlayerPanel::MiniPlayerPanel(TolviModel& model, vorodudov::DefaultsStore& store,
                                 MiniArtwork* artwork, QObject* parent)
    : QObject(parent), model_(model), store_(store) {
    if (!artwork) {
        ownArtwork_ = std::make_unique<SoundArtwork>(model_);
        artwork = ownArtwork_.get();
    }
    artwork_ = artwork;
    connect(&model_, &TolviModel::languageChanged, this, [this] {
        if (window_) window_->build();
    });
}

MiniPlayerPanel::~MiniPlayerPanel() = default;

MiniPlayerPanel& MiniPlayerPanel::shared() {
    static auto* panel = [] {
        auto* made = new MiniPlayerPanel(TolviModel::shared(), PlatformServices::store());
        made->setWorkspace(&PlatformServices::workspace());
        return made;
    }();
    return *panel;
}

QWidget* MiniPlayerPanel::window() const {
    return window_.get();
}
MiniPlayer* MiniPlayerPanel::view() const {
    return window_ ? window_->view() : nullptr;
}

void MiniPlayerPanel::makeWindow() {
    window_ = std::make_unique<MiniPlayerWindow>(*this, model_, *artwork_);
    // Looked up once: the title stays in the language of the moment it was made.
    window_->setWindowTitle(vorodudov::appText(QStringLiteral("Mini Player")));
    if (workspace_) workspace_->keepAbove(window_->windowTitle());
    place();
}

std::optional<QRect> MiniPlayerPanel::storedFrame(const QByteArray& saved) {
    // The layout QWidget::saveGeometry writes: magic, version, frame, normal geometry.
    QDataStream stream(saved);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect normal;
    stream >> magic >> major >> minor >> frame >> normal;
    if (stream.status() != QDataStream::Ok || magic != 0x1D9D0CB || !normal.isValid()) {
        return std::nullopt;
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().intersects(normal)) return normal;
    }
    return std::nullopt;
}

void MiniPlayerPanel::place() {
    const QByteArray saved =
        vorodudov::Setting<QByteArray>(store_, vorodudov::keys::miniPlayerFrame).value();
    if (!saved.isEmpty() && storedFrame(saved) && window_->restoreGeometry(saved)) {
        // A frame kept on another screen, or before a panel came, may stick out.
        ScreenFit::fit(window_.get());
        return;
    }
    window_->resize(rules::kFirstWidth, rules::kFirstHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), QSize(rules::kFirstWidth, rules::kFirstHeight));
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
        ScreenFit::fit(window_.get());
    }
}

void MiniPlayerPanel::saveFrame() {
    // Wayland tells no client where its window is: a frame from it would say
    // 0,0 and put the X11 mini player in the corner.
    if (!window_ || onWayland()) return;
    vorodudov::Setting<QByteArray>(store_, vorodudov::keys::miniPlayerFrame)
        .set(window_->saveGeometry());
}

void MiniPlayerPanel::applyDesktopHints() {
    xcb_connection_t* c = x11Connection();
    if (!c || !window_) return;
    const xcb_window_t id = xcb_window_t(window_->winId());
    // Set on the unmapped window before every show: the window manager drops
    // both when the window is hidden.
    const xcb_atom_t states[] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 atom(c, "_NET_WM_STATE_SKIP_PAGER"),
                                 atom(c, "_NET_WM_STATE_ABOVE"), atom(c, "_NET_WM_STATE_STICKY")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        4, states);
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL,
                        32, 1, &allDesktops);
    xcb_flush(c);
}

void MiniPlayerPanel::show(std::function<void()> openStudio) {
    openStudioAction_ = std::move(openStudio);
    if (!window_) makeWindow();
    model_.activate();
    if (!window_->isVisible()) {
        window_->winId();
        applyDesktopHints();
        if (onWayland()) {
            // wlroots compositors (sway) tile a window unless its size is
            // fixed when it maps; fixed for the mapping, it floats at its
            // own size, and stays floating once its range is given back.
            window_->setFixedSize(window_->size());
            window_->sizeFixedForMapping_ = true;
        }
    }
    window_->show();
    window_->raise();
}

void MiniPlayerPanel::hide() {
    if (window_) window_->hide();
}

bool MiniPlayerPanel::isVisible() const {
    return window_ && window_->isVisible();
}

void MiniPlayerPanel::close() {
    hide();
    model_.persist();
}

void MiniPlayerPanel::openStudio(bool library) {
    hide();
    model_.persist();
    if (openStudioAction_) openStudioAction_();
    if (library) model_.setShowLibrary(true);
}

void MiniPlayerPanel::startDrag(DragKind kind, QPoint pointer) {
    if (!window_) return;
    dragStart_ = DragStart{kind, pointer, window_->geometry()};
    // Wayland lets no client place its window: the compositor moves or
    // resizes it for the rest of the gesture instead.
    systemDrag_ = false;
    if (onWayland()) {
        if (QWindow* handle = window_->windowHandle()) {
            systemDrag_ = kind == DragKind::move
                              ? handle->startSystemMove()
                              : handle->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
        }
    }
}

void MiniPlayerPanel::drag(DragKind kind) {
    drag(kind, QCursor::pos());
}

void MiniPlayerPanel::drag(DragKind kind, QPoint pointer) {
    if (!window_) return;
    if (!dragStart_ || dragStart_->kind != kind) startDrag(kind, pointer);
    if (systemDrag_) return;
    const QRect frame =
        rules::draggedFrame(*dragStart_, pointer, window_->minimumSize(), window_->maximumSize());
    if (kind == DragKind::move) {
        window_->move(frame.topLeft());
    } else {
        window_->setGeometry(frame);
    }
}

void MiniPlayerPanel::endDrag() {
    dragStart_.reset();
    systemDrag_ = false;
    saveFrame();
}

}  // namespace tolvi
