#include "Shared/Design/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>

namespace tolvi::ScreenFit {

namespace {

// The decorations the window manager last gave a fitted window, in the
// platform's own pixels.
QMargins& knownDecorations() {
    static QMargins margins;
    return margins;
}

// The window manager's decorations in the platform's pixels: a fractional
// scale rounds each logical margin, and a frame counted from rounded
// margins may end a pixel past the work area.
QMargins nativeDecorationsOf(const QWidget* window) {
    if (window->windowFlags() & Qt::FramelessWindowHint) return {};
    const QWindow* handle = window->windowHandle();
    const QMargins own =
        handle && handle->handle() ? handle->handle()->frameMargins() : QMargins();
    return own.isNull() ? knownDecorations() : own;
}

// How many of the platform's pixels one logical pixel of `screen` takes.
qreal platformScale(const QScreen* screen) {
    const QPlatformScreen* platform = screen->handle();
    return platform ? screen->devicePixelRatio() / platform->devicePixelRatio() : 1.0;
}

QScreen* screenOf(const QWidget* window) {
    if (QScreen* screen = QGuiApplication::screenAt(window->frameGeometry().center()))
        return screen;
    if (QScreen* screen = window->screen()) return screen;
    return QGuiApplication::primaryScreen();
}

// Fits the window again once it is on screen, after its exposure is handled.
class ExposureFit : public QObject {
public:
    ExposureFit(QWidget* widget, QWindow* window) : QObject(window), widget_(widget) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            QMetaObject::invokeMethod(
                this,
                [this, window = static_cast<QWindow*>(watched)] {
                    if (!window->isExposed()) return;
                    if (widget_) fit(widget_);
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> widget_;
};

// Keeps a window's wanted minimum (or fixed size) within the room its screen has.
class RoomKeeper : public QObject {
public:
    RoomKeeper(QWidget* window, QSize size, bool fixed)
        : QObject(window), window_(window), size_(size), fixed_(fixed) {
        window->installEventFilter(this);
        for (QScreen* screen : QGuiApplication::screens()) follow(screen);
        connect(qApp, &QGuiApplication::screenAdded, this, &RoomKeeper::follow);
    }
    static RoomKeeper* of(QWidget* window) {
        for (QObject* child : window->children()) {
            if (auto* keeper = dynamic_cast<RoomKeeper*>(child)) return keeper;
        }
        return nullptr;
    }
    void set(QSize size, bool fixed) {
        size_ = size;
        fixed_ = fixed;
        apply();
    }
    void apply() {
        const QSize bounded = size_.boundedTo(room(window_));
        if (fixed_) {
            if (window_->minimumSize() != bounded || window_->maximumSize() != bounded)
                window_->setFixedSize(bounded);
        } else if (window_->minimumSize() != bounded) {
            window_->setMinimumSize(bounded);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ &&
            (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)) {
            apply();
        }
        return false;
    }

private:
    void follow(QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, &RoomKeeper::apply);
    }

    QWidget* window_;
    QSize size_;
    bool fixed_;
};

void keepWithin(QWidget* window, QSize size, bool fixed) {
    if (!window) return;
    if (RoomKeeper* keeper = RoomKeeper::of(window)) {
        keeper->set(size, fixed);
    } else {
        (new RoomKeeper(window, size, fixed))->apply();
    }
}

}  // namespace

QSize room(const QWidget* window) {
    if (!window) return {};
    // A sheet lies over its window, on that window's screen.
    const QWidget* placed = window->parentWidget() ? window->parentWidget()->window() : window;
    const QScreen* screen = screenOf(placed);
    if (!screen) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Counted in the platform's pixels and rounded down: the window's size in
    // those pixels, rounded from its logical one, then never passes the area.
    if (!screen->handle()) return screen->availableGeometry().size();
    const qreal scale = platformScale(screen);
    // The area from the screen's own (logical) one, as the rest of Qt sees it.
    const QSizeF scaled = QSizeF(screen->availableGeometry().size()) * scale;
    const QSize area = QSize(int(std::floor(scaled.width() + 1e-6)),
                             int(std::floor(scaled.height() + 1e-6)))
                           .shrunkBy(nativeDecorationsOf(window));
    const QSize logical(int(std::floor(area.width() / scale + 1e-6)),
                        int(std::floor(area.height() / scale + 1e-6)));
    return logical.expandedTo(QSize(1, 1));
}

void setMinimumWithin(QWidget* window, QSize minimum) {
    keepWithin(window, minimum, false);
}

void setFixedWithin(QWidget* window, QSize size) {
    keepWithin(window, size, true);
}

QRect fitted(QRect frame, QRect available, QSize minimum) {
    if (available.isEmpty()) return frame;
    const QSize size =
        frame.size().boundedTo(available.size()).expandedTo(minimum.boundedTo(frame.size()));
    frame.setSize(size);
    // Inside where it fits; a frame larger than the area keeps its top left in it.
    const int x = std::clamp(frame.x(), available.left(),
                             std::max(available.left(), available.right() + 1 - size.width()));
    const int y = std::clamp(frame.y(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - size.height()));
    frame.moveTopLeft(QPoint(x, y));
    return frame;
}

void fit(QWidget* window) {
    if (!window || !window->isWindow()) return;
    const QScreen* screen = screenOf(window);
    if (!screen) return;
    const QRect client = window->geometry();
    const QRect frame = window->frameGeometry();
    QMargins decorations(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
    const bool placed = window->testAttribute(Qt::WA_WState_Created) && window->windowHandle() &&
                        window->windowHandle()->isExposed();
    if (window->windowFlags() & Qt::FramelessWindowHint) {
        decorations = {};
    } else if (placed) {
        const QMargins native = nativeDecorationsOf(window);
        if (!native.isNull()) knownDecorations() = native;
    }
    if (decorations.isNull() && !(window->windowFlags() & Qt::FramelessWindowHint)) {
        const QMargins native = nativeDecorationsOf(window);
        const qreal scale = platformScale(screen);
        decorations = QMargins(qRound(native.left() / scale), qRound(native.top() / scale),
                               qRound(native.right() / scale), qRound(native.bottom() / scale));
    }
    // The decorations are known now, or better than when the minimum was set.
    if (RoomKeeper* keeper = RoomKeeper::of(window)) keeper->apply();
    const QSize most = room(window);
    const QRect outer = client.marginsAdded(decorations);
    const QSize minimum = window->minimumSize().boundedTo(most).grownBy(decorations);
    const QRect target = fitted(outer, screen->availableGeometry(), minimum);
    const QSize size = target.size().shrunkBy(decorations).boundedTo(most);
    if (size != client.size()) window->resize(size);
    // A window never placed is placed by the window manager, inside the work
    // area where it fits; one that is on screen, or was given its place (a
    // restored frame), moves only when it sticks out.
    const bool positioned = placed || window->testAttribute(Qt::WA_Moved);
    if (positioned && target.topLeft() != outer.topLeft()) window->move(target.topLeft());
}

void fitFirstFrame(QWidget* window) {
    if (!window) return;
    fit(window);
    window->winId();
    if (QWindow* handle = window->windowHandle()) new ExposureFit(window, handle);
}

}  // namespace tolvi::ScreenFit
