#include "Linux/Tray/TrayPanel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "Linux/Platform/X11/X11WindowHints.h"
#include "Linux/Tray/MenuBarContent.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Design/PhasePicker.h"
#include "Shared/Design/Theme.h"

namespace tolvi {

namespace {
constexpr qreal kCorner = 12;
}

TrayPanel::TrayPanel(TolviModel& model, TrayActions actions, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      model_(model),
      actions_(std::move(actions)) {
    setObjectName(QStringLiteral("TolviTrayPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    rebuild();
    // The content is built afresh in the new language, with its state.
    connect(&model_, &TolviModel::languageChanged, this, &TrayPanel::rebuild);
}

TrayPanel::~TrayPanel() = default;

void TrayPanel::rebuild() {
    QWidget* old = content_;
    content_ = new MenuBarContent(
        model_, actions_, [this] { hide(); }, this);
    // Hidden, the panel follows none of the clock's steps.
    content_->setLive(isVisible());
    layout()->addWidget(content_);
    // The new content is in place before the old goes, and shown at once: a
    // fixed-size panel whose layout is empty for a moment shrinks to nothing,
    // which takes its window off the screen, the panel loses activation and,
    // as it does then, hides.
    content_->show();
    if (old) {
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

QPoint TrayPanel::placement(const QRect& anchor, QSize size, const QRect& screen,
                            const QRect& available) {
    // In 64 bits: an anchor at the very edge of the int range must not wrap.
    const qint64 width = qint64(anchor.right()) - anchor.left() + 1;
    const qint64 centreX = anchor.left() + width / 2;
    const qint64 centreY = (qint64(anchor.top()) + anchor.bottom()) / 2;
    const bool upper = centreY < screen.top() + screen.height() / 2;
    qint64 x = centreX - size.width() / 2;
    qint64 y =
        upper ? qint64(anchor.bottom()) + 1 + kGap : qint64(anchor.top()) - kGap - size.height();
    const QRect inside = available.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    x = std::max<qint64>(inside.left(),
                         std::min<qint64>(x, qint64(inside.right()) + 1 - size.width()));
    y = std::max<qint64>(inside.top(),
                         std::min<qint64>(y, qint64(inside.bottom()) + 1 - size.height()));
    return {int(x), int(y)};
}

void TrayPanel::showBeside(const QRect& anchor) {
    // Up to date before its size is taken.
    content_->setLive(true);
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    adjustSize();
    if (screen) {
        if (windowHandle()) windowHandle()->setScreen(screen);
        move(placement(anchor, size(), screen->geometry(), screen->availableGeometry()));
    }
    round_ = X11WindowHints::compositing(*this);
    model_.activate();
    if (X11WindowHints::available()) {
        X11WindowHints::skipTaskbarAndPager(*this);
        X11WindowHints::refreshUserTime(*this);
    }
    show();
    raise();
    activateWindow();
}

void TrayPanel::toggleBeside(const QRect& anchor) {
    if (isVisible()) {
        hide();
        return;
    }
    if (sinceDeactivationHide_.isValid() && sinceDeactivationHide_.elapsed() < kReopenGuardMs)
        return;
    showBeside(anchor);
}

void TrayPanel::hideForDeactivation() {
    if (!isVisible() || isActiveWindow()) return;
    if (content_ && content_->phasePicker().questionOpen()) return;
    hide();
    sinceDeactivationHide_.start();
}

void TrayPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrayPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) hideForDeactivation();
}

void TrayPanel::showEvent(QShowEvent* event) {
    content_->setLive(true);
    QWidget::showEvent(event);
}

void TrayPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    content_->setLive(false);
}

void TrayPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal corner = round_ ? kCorner : 0;
    QColor border = Theme::primary(palette());
    border.setAlphaF(0.10);
    painter.setPen(QPen(border, 1));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRoundedRect(box, corner, corner);
}

}  // namespace tolvi
