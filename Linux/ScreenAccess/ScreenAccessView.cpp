#include "Linux/ScreenAccess/ScreenAccessView.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "Brand/MarkPictures.h"
#include "Core/AppLanguage.h"
#include "Core/SettingKeys.h"
#include "Shared/Engine/ScreenPermission.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/Spring.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::appText;
namespace keys = vorodudov::keys;

namespace {

QColor faint(const QPalette& palette, double alpha) {
    QColor c = Theme::primary(palette);
    c.setAlphaF(alpha);
    return c;
}

QString numbered(const QString& key, int number) {
    return appText(key).replace(QStringLiteral("%lld"), QString::number(number));
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

// The steps card: a faint rounded fill with an inner hairline.
class StepsCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(faint(palette(), 0.07), 1));
        painter.setBrush(faint(palette(), 0.035));
        painter.drawRoundedRect(box, 16, 16);
    }
};

// A hairline between the steps, indented past the markers.
class StepDivider : public QWidget {
public:
    explicit StepDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(58, 0, width() - 58, 1), faint(palette(), 0.07));
    }
};

}  // namespace

// ---- AccessButton ----

AccessButton::AccessButton(QWidget* parent) : QPushButton(parent) {
    setFont(uiFont(13, FontWeight::semibold));
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AccessButton::setPrimary(bool primary) {
    if (primary_ == primary) return;
    primary_ = primary;
    QWidget::update();
}

QSize AccessButton::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 28, 30};
}

bool AccessButton::hitButton(const QPoint& pos) const {
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return capsule.contains(pos);
}

void AccessButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.75 : isEnabled() ? 1.0 : 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary_ ? DezedEdire::clay() : faint(palette(), 0.07));
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    if (hasFocus()) {
        painter.setPen(QPen(faint(palette(), 0.35), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0,
                                height() / 2.0);
    }
    painter.setPen(primary_ ? QColor(Qt::white) : Theme::primary(palette()));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- AccessStep ----

class AccessStep::Marker : public QWidget {
public:
    explicit Marker(int number, QWidget* parent)
        : QWidget(parent), number_(number), spring_(new Spring(0.25, 1.0, this)) {
        setFixedSize(28, 28);
        spring_->jumpTo(0.0);
        connect(spring_, &QVariantAnimation::valueChanged, this, [this] { QWidget::update(); });
    }

    void setDone(bool done, bool animated) {
        if (animated) {
            spring_->animateTo(done ? 1.0 : 0.0);
        } else {
            spring_->stop();
            spring_->jumpTo(done ? 1.0 : 0.0);
        }
        QWidget::update();
    }
    double shown() const { return spring_->currentValue().toDouble(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double t = std::clamp(shown(), 0.0, 1.0);
        const QColor off = faint(palette(), 0.07);
        const QColor on = DezedEdire::sand();
        // The fill blends from the faint circle to sand as the step is done.
        QColor fill;
        fill.setRgbF(off.redF() + (on.redF() - off.redF()) * t,
                     off.greenF() + (on.greenF() - off.greenF()) * t,
                     off.blueF() + (on.blueF() - off.blueF()) * t,
                     off.alphaF() + (on.alphaF() - off.alphaF()) * t);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        if (t > 0.001) {
            // The checkmark grows from the centre and fades in.
            painter.save();
            painter.setOpacity(t);
            painter.translate(width() / 2.0, height() / 2.0);
            painter.scale(t, t);
            QPen pen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(pen);
            QPainterPath tick;
            tick.moveTo(-4.5, 0.2);
            tick.lineTo(-1.3, 3.4);
            tick.lineTo(4.6, -3.6);
            painter.drawPath(tick);
            painter.restore();
        }
        if (t < 0.999) {
            painter.setOpacity(1.0 - t);
            painter.setPen(Theme::secondary(palette()));
            painter.setFont(uiFont(13, FontWeight::semibold, true));
            painter.drawText(rect(), Qt::AlignCenter, numbered(QStringLiteral("%lld"), number_));
        }
    }

private:
    int number_;
    Spring* spring_;
};

AccessStep::AccessStep(int number, const QString& symbol, const QString& title,
                       const QString& detail, QWidget* parent)
    : QWidget(parent), number_(number) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    marker_ = new Marker(number, this);
    row->addWidget(marker_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* icon = new QLabel(this);
    icon->setFixedSize(16, 16);
    icon->setProperty("tolviSymbol", symbol);
    heading->addWidget(icon, 0, Qt::AlignVCenter);
    auto* titleLabel = new QLabel(appText(title), this);
    titleLabel->setFont(uiFont(14, FontWeight::semibold));
    heading->addWidget(titleLabel, 1);
    texts->addLayout(heading);
    auto* detailLabel = new QLabel(appText(detail), this);
    detailLabel->setFont(uiFont(12.5));
    detailLabel->setWordWrap(true);
    detailLabel->setProperty("tolviSecondary", true);
    texts->addWidget(detailLabel);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    button_ = new AccessButton(this);
    row->addWidget(button_, 0, Qt::AlignTop);
    setDone(false);
}

void AccessStep::setDone(bool done) {
    const bool animated = done != done_ && isVisible();
    done_ = done;
    marker_->setDone(done, animated);
    const QString name =
        numbered(done ? QStringLiteral("Step %lld, done") : QStringLiteral("Step %lld"), number_);
    marker_->setAccessibleName(name);
}

double AccessStep::doneShown() const {
    return marker_->shown();
}

QWidget* AccessStep::marker() const {
    return marker_;
}

// ---- ScreenAccessView ----

ScreenAccessView::ScreenAccessView(bool asked, bool granted, Services services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), asked_(asked), granted_(granted) {
    Q_ASSERT(services_.model && services_.store && services_.permission);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(appText(QStringLiteral("To Record What's on Screen")));
    setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 22);
    column->setSpacing(20);

    // The application's icon is painted, not a widget: it stays out of the
    // accessibility tree, as it says nothing the title does not.
    icon_ = new QSpacerItem(76, 76, QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* iconRow = new QHBoxLayout;
    iconRow->addStretch(1);
    iconRow->addItem(icon_);
    iconRow->addStretch(1);
    column->addLayout(iconRow);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(8);
    title_ = new QLabel(appText(QStringLiteral("To Record What's on Screen")), this);
    title_->setFont(uiFont(22, FontWeight::semibold));
    title_->setAlignment(Qt::AlignCenter);
    heading->addWidget(title_, 0, Qt::AlignHCenter);
    message_ = new QLabel(
        appText(QStringLiteral("While you focus, Tolvi reads the front window's title and a few "
                               "lines of text for a more detailed recap. This needs permission to "
                               "record the screen.")),
        this);
    message_->setFont(uiFont(13));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    message_->setFixedWidth(400);
    message_->setProperty("tolviSecondary", true);
    heading->addWidget(message_, 0, Qt::AlignHCenter);
    column->addLayout(heading);

    card_ = new StepsCard(this);
    auto* steps = new QVBoxLayout(card_);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(0);
    allow_ = new AccessStep(
        1, QStringLiteral("rectangle.dashed.badge.record"),
        QStringLiteral("Allow Screen Recording"),
        QStringLiteral("Allow Tolvi to record the screen when your desktop asks."), card_);
    allow_->button()->setText(appText(QStringLiteral("Open Settings")));
    steps->addWidget(allow_);
    steps->addWidget(new StepDivider(card_));
    reopen_ = new AccessStep(2, QStringLiteral("arrow.clockwise"), QStringLiteral("Reopen Tolvi"),
                             QStringLiteral("Your desktop applies the permission when Tolvi "
                                            "reopens. Your timer and record carry on."),
                             card_);
    reopen_->button()->setText(appText(QStringLiteral("Reopen")));
    steps->addWidget(reopen_);
    column->addWidget(card_);
    for (AccessStep* step : {allow_, reopen_})
        step->button()->setAccessibleName(step->button()->text());

    auto* bottom = new QHBoxLayout;
    lockIcon_ = new QLabel(this);
    lockIcon_->setFixedSize(12, 12);
    bottom->addWidget(lockIcon_, 0, Qt::AlignVCenter);
    privacy_ = new QLabel(appText(QStringLiteral("Screen images are never saved. Only titles and "
                                                 "short text stay on this computer.")),
                          this);
    privacy_->setFont(uiFont(12));
    privacy_->setWordWrap(true);
    privacy_->setProperty("tolviSecondary", true);
    bottom->addWidget(privacy_, 1);
    bottom->addSpacing(12);
    notNow_ = new QPushButton(appText(QStringLiteral("Not Now")), this);
    notNow_->setFont(uiFont(12, FontWeight::medium));
    notNow_->setFlat(true);
    notNow_->setAutoDefault(false);
    notNow_->setCursor(Qt::PointingHandCursor);
    notNow_->setAccessibleName(notNow_->text());
    bottom->addWidget(notNow_, 0, Qt::AlignVCenter);
    column->addLayout(bottom);

    connect(allow_->button(), &QPushButton::clicked, this, &ScreenAccessView::openSettings);
    connect(reopen_->button(), &QPushButton::clicked, this, [this] {
        ScreenAccess::relaunch(*services_.model, *services_.store, services_.relaunch);
    });
    connect(notNow_, &QPushButton::clicked, this, &ScreenAccessView::notNow);

    poll_ = new QTimer(this);
    poll_->setInterval(services_.checkIntervalMs);
    connect(poll_, &QTimer::timeout, this, &ScreenAccessView::check);
    if (!granted_) poll_->start();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) check();
    });
    connect(this, &QDialog::finished, this, [this] { poll_->stop(); });

    refreshSteps();
    applyColors();
    setFixedWidth(kWidth);
    column->activate();
    setFixedHeight(column->totalHeightForWidth(kWidth));
}

ScreenAccessView::~ScreenAccessView() = default;

std::function<void(QWidget*, std::function<void()>)> ScreenAccessView::presenter(
    Services services) {
    return [services](QWidget* over, std::function<void()> closed) {
        const bool asked =
            vorodudov::Setting<bool>(*services.store, keys::screenAccessAsked).value();
        const bool granted = services.permission->granted();
        auto* sheet =
            new ScreenAccessView(asked, granted, services, over ? over->window() : nullptr);
        QObject::connect(sheet, &QDialog::finished, sheet, [closed] {
            if (closed) closed();
        });
        sheet->present();
    };
}

void ScreenAccessView::present() {
    open();
}

void ScreenAccessView::check() {
    if (granted_ || closing_) return;
    if (!services_.permission->granted()) return;
    granted_ = true;
    poll_->stop();
    ScreenAccess::enableDetails(*services_.model, *services_.store);
    services_.model->setNotice(appText(ScreenAccess::onNotice));
    refreshSteps();
    closing_ = true;
    QPointer<ScreenAccessView> self(this);
    QTimer::singleShot(services_.closeDelayMs, this, [self] {
        if (self) self->accept();
    });
}

void ScreenAccessView::openSettings() {
    ScreenAccess::request(*services_.store, *services_.permission);
    asked_ = true;
    refreshSteps();
    // The desktop may have granted at once.
    check();
}

void ScreenAccessView::notNow() {
    vorodudov::Setting<bool>(*services_.store, keys::detailsPending).remove();
    reject();
}

void ScreenAccessView::refreshSteps() {
    allow_->setDone(asked_ || granted_);
    reopen_->setDone(granted_);
    AccessButton* openButton = allow_->button();
    AccessButton* reopenButton = reopen_->button();
    openButton->setPrimary(!asked_ && !granted_);
    reopenButton->setPrimary(asked_ && !granted_);
    reopenButton->setEnabled(!granted_);
    // Only the step to take answers Return; "Not Now" never does.
    openButton->setDefault(!asked_);
    reopenButton->setDefault(asked_ && !granted_);
    notNow_->setDefault(false);
}

void ScreenAccessView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        notNow();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The default button, whatever has the focus.
        for (AccessStep* step : {allow_, reopen_}) {
            AccessButton* button = step->button();
            if (button->isDefault() && button->isEnabled()) {
                button->click();
                return;
            }
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void ScreenAccessView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::textBackground(palette()));
    const QRect box = icon_->geometry();
    const qreal ratio = devicePixelRatioF();
    if (iconImage_.isNull() || iconImage_.devicePixelRatio() != ratio) {
        iconImage_ = MarkPictures::appIcon(qRound(76 * ratio));
        iconImage_.setDevicePixelRatio(ratio);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(box), iconImage_);
}

void ScreenAccessView::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && lockIcon_) applyColors();
}

void ScreenAccessView::applyColors() {
    const QPalette base = palette();
    const QColor secondary = Theme::secondary(base);
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->property("tolviSecondary").toBool()) setTextColor(label, secondary);
        const QString symbol = label->property("tolviSymbol").toString();
        if (!symbol.isEmpty()) {
            label->setPixmap(
                Symbols::pixmap(symbol, 16, Theme::primary(base), devicePixelRatioF()));
        }
    }
    setTextColor(notNow_, secondary);
    lockIcon_->setPixmap(
        Symbols::pixmap(QStringLiteral("lock"), 12, secondary, devicePixelRatioF()));
}

}  // namespace tolvi
