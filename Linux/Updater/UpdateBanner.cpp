#include "Linux/Updater/UpdateBanner.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <numbers>

#include "Core/AppLanguage.h"
#include "Linux/Updater/AppUpdater.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/Glass.h"
#include "Shared/Design/ReduceMotion.h"
#include "Shared/Design/Spring.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

namespace {

constexpr int kPillHeight = 34;
constexpr int kPillSide = 14;
constexpr int kPillSpacing = 8;
constexpr int kSpinnerSize = 16;
constexpr int kSpokes = 8;
constexpr int kPromptHeight = 42;
constexpr int kPromptLeading = 12;
constexpr int kPromptTrailing = 6;
constexpr int kPromptSpacing = 10;
constexpr int kCheckSize = 17;
constexpr int kRelaunchHeight = 28;
constexpr int kRelaunchSide = 12;
constexpr int kCloseSide = 26;
constexpr int kXmarkSize = 10;
constexpr double kResponse = 0.3;
constexpr double kDamping = 1.0;

QFont labelFont() {
    return uiFont(13, FontWeight::medium);
}
QFont relaunchFont() {
    return uiFont(13, FontWeight::semibold);
}
int advance(const QFont& font, const QString& text) {
    return qCeil(QFontMetricsF(font).horizontalAdvance(text));
}

// Capsule widgets fade through an opacity effect, which takes their children along.
QGraphicsOpacityEffect* fader(QWidget* widget) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(1.0);
    widget->setGraphicsEffect(effect);
    return effect;
}

}  // namespace

// "Downloading Update" with a small spinner, on a glass capsule. One element
// for accessibility, named by its text.
class UpdateDownloadPill : public QWidget {
    Q_OBJECT

public:
    explicit UpdateDownloadPill(QWidget* parent) : QWidget(parent) {
        spinner_.setInterval(1000 / kSpokes);  // one turn a second
        connect(&spinner_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % kSpokes;
            update(spinnerRect());
        });
        connect(&ReduceMotion::instance(), &ReduceMotion::changed, this, [this] { turn(); });
    }

    void setText(const QString& text) {
        text_ = text;
        setAccessibleName(text);
        resize(sizeHint());
        update();
    }
    QString text() const { return text_; }
    bool turning() const { return spinner_.isActive(); }

    QSize sizeHint() const override {
        return {kPillSide + kSpinnerSize + kPillSpacing + advance(labelFont(), text_) + kPillSide,
                kPillHeight};
    }
    QRect spinnerRect() const {
        return {kPillSide, (height() - kSpinnerSize) / 2, kSpinnerSize, kSpinnerSize};
    }

protected:
    void showEvent(QShowEvent*) override { turn(); }
    void hideEvent(QHideEvent*) override { turn(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        Glass::paintRegular(painter, Glass::path(rect(), Glass::Shape::capsule),
                            Theme::isDark(pal));
        // Spokes fading behind the one in front.
        const QPointF centre = QRectF(spinnerRect()).center();
        QColor ink = Theme::primary(pal);
        QPen pen;
        pen.setWidthF(1.8);
        pen.setCapStyle(Qt::RoundCap);
        for (int i = 0; i < kSpokes; ++i) {
            const double angle = 2 * std::numbers::pi * (step_ - i) / kSpokes;
            QColor spoke = ink;
            spoke.setAlphaF(ink.alphaF() * (1.0 - 0.8 * i / kSpokes));
            pen.setColor(spoke);
            painter.setPen(pen);
            const QPointF direction(std::sin(angle), -std::cos(angle));
            painter.drawLine(centre + direction * 3.5, centre + direction * 7.0);
        }
        painter.setFont(labelFont());
        painter.setPen(ink);
        const int x = spinnerRect().right() + 1 + kPillSpacing;
        painter.drawText(QRect(x, 0, width() - x - kPillSide, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    void turn() {
        const bool on = isVisible() && !ReduceMotion::enabled();
        if (on && !spinner_.isActive()) spinner_.start();
        if (!on) spinner_.stop();
    }

    QString text_;
    QTimer spinner_;
    int step_ = 0;
};

namespace {

// "Relaunch Now": white on a clay capsule; the capsule is the hit area.
class RelaunchButton : public QAbstractButton {
public:
    explicit RelaunchButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override {
        return {kRelaunchSide + advance(relaunchFont(), text()) + kRelaunchSide, kRelaunchHeight};
    }
    bool hitButton(const QPoint& pos) const override {
        return Glass::path(rect(), Glass::Shape::capsule).contains(pos);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = DezedEdire::clay();
        if (isDown()) fill = fill.darker(112);
        painter.fillPath(Glass::path(rect(), Glass::Shape::capsule), fill);
        painter.setFont(relaunchFont());
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The close button: "xmark" in a faint circle; the circle is the hit area.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(kCloseSide, kCloseSide);
        setFocusPolicy(Qt::TabFocus);
    }
    bool hitButton(const QPoint& pos) const override {
        return Glass::path(rect(), Glass::Shape::circle).contains(pos);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        QColor circle = Theme::primary(pal);
        circle.setAlphaF(circle.alphaF() * (isDown() ? 0.14 : 0.07));
        painter.fillPath(Glass::path(rect(), Glass::Shape::circle), circle);
        const qreal inset = (kCloseSide - kXmarkSize) / 2.0;
        Symbols::paint(painter, QRectF(inset, inset, kXmarkSize, kXmarkSize),
                       QStringLiteral("xmark"), Theme::secondary(pal));
    }
};

}  // namespace

// The check, "Update ready.", "Relaunch Now" and the close button, on a glass
// capsule.
class UpdateReadyPrompt : public QWidget {
    Q_OBJECT

public:
    explicit UpdateReadyPrompt(QWidget* parent)
        : QWidget(parent), relaunch_(new RelaunchButton(this)), close_(new CloseButton(this)) {}

    void setTexts(const QString& ready, const QString& relaunch, const QString& close) {
        text_ = ready;
        setAccessibleName(ready);
        relaunch_->setText(relaunch);
        close_->setAccessibleName(close);
        close_->setToolTip(close);
        resize(sizeHint());
        layoutChildren();
        update();
    }
    QString text() const { return text_; }
    QAbstractButton* relaunch() const { return relaunch_; }
    QAbstractButton* close() const { return close_; }

    QSize sizeHint() const override {
        return {kPromptLeading + kCheckSize + kPromptSpacing + advance(labelFont(), text_) +
                    kPromptSpacing + relaunch_->sizeHint().width() + kPromptSpacing + kCloseSide +
                    kPromptTrailing,
                kPromptHeight};
    }
    QRect checkRect() const {
        return {kPromptLeading, (height() - kCheckSize) / 2, kCheckSize, kCheckSize};
    }

protected:
    void resizeEvent(QResizeEvent*) override { layoutChildren(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        Glass::paintRegular(painter, Glass::path(rect(), Glass::Shape::capsule),
                            Theme::isDark(pal));
        Symbols::paint(painter, checkRect(), QStringLiteral("checkmark.circle.fill"),
                       DezedEdire::forest());
        const int x = checkRect().right() + 1 + kPromptSpacing;
        painter.setFont(labelFont());
        painter.setPen(Theme::primary(pal));
        painter.drawText(QRect(x, 0, relaunch_->x() - kPromptSpacing - x, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    void layoutChildren() {
        const int closeX = width() - kPromptTrailing - kCloseSide;
        close_->move(closeX, (height() - kCloseSide) / 2);
        const QSize r = relaunch_->sizeHint();
        relaunch_->setGeometry(closeX - kPromptSpacing - r.width(), (height() - r.height()) / 2,
                               r.width(), r.height());
    }

    QString text_;
    QAbstractButton* relaunch_;
    QAbstractButton* close_;
};

namespace {

// The pill reads as one static text; its spinner and label are not separate.
class PillAccessible : public QAccessibleWidget {
public:
    explicit PillAccessible(QWidget* pill) : QAccessibleWidget(pill, QAccessible::StaticText) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* bannerAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("tolvi::UpdateDownloadPill") && object && object->isWidgetType())
        return new PillAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

UpdateBanner::UpdateBanner(TolviModel& model, AppUpdater& updater, QWidget* host)
    : QWidget(host),
      model_(model),
      updater_(updater),
      host_(host),
      pill_(new UpdateDownloadPill(this)),
      prompt_(new UpdateReadyPrompt(this)),
      pillSpring_(new Spring(kResponse, kDamping, this)),
      promptSpring_(new Spring(kResponse, kDamping, this)) {
    static const bool installed = [] {
        QAccessible::installFactory(bannerAccessible);
        return true;
    }();
    (void)installed;
    fader(pill_);
    fader(prompt_);
    pill_->hide();
    prompt_->hide();
    retranslate();

    for (Spring* spring : {pillSpring_, promptSpring_}) {
        connect(spring, &QVariantAnimation::valueChanged, this, &UpdateBanner::place);
        connect(spring, &QAbstractAnimation::finished, this, &UpdateBanner::place);
    }
    pillSpring_->jumpTo(0.0);
    promptSpring_->jumpTo(0.0);

    connect(&updater_, &AppUpdater::stateChanged, this, &UpdateBanner::follow);
    connect(&updater_, &AppUpdater::dismissedChanged, this, &UpdateBanner::follow);
    connect(&model_, &TolviModel::sessionChanged, this, &UpdateBanner::follow);
    connect(&model_, &TolviModel::languageChanged, this, &UpdateBanner::retranslate);
    connect(prompt_->relaunch(), &QAbstractButton::clicked, this, [this] {
        if (updater_.installNow()) updater_.installNow()();
    });
    connect(prompt_->close(), &QAbstractButton::clicked, this,
            [this] { updater_.setDismissed(true); });
    if (host_) host_->installEventFilter(this);

    // What is due when the banner first shows comes without a move or an announcement.
    showsPrompt_ = updater_.state() == AppUpdater::State::ready && !updater_.dismissed() &&
                   !model_.session().running();
    const Content first = updater_.state() == AppUpdater::State::downloading ? Content::pill
                          : showsPrompt_                                     ? Content::prompt
                                                                             : Content::none;
    setContent(first, false);
}

UpdateBanner::~UpdateBanner() {
    if (host_) host_->removeEventFilter(this);
}

QWidget* UpdateBanner::pill() const {
    return pill_;
}
QWidget* UpdateBanner::prompt() const {
    return prompt_;
}
QAbstractButton* UpdateBanner::relaunchButton() const {
    return prompt_->relaunch();
}
QAbstractButton* UpdateBanner::closeButton() const {
    return prompt_->close();
}
bool UpdateBanner::spinnerTurning() const {
    return pill_->turning();
}

QString UpdateBanner::text(const char* key) const {
    return model_.language()
        .bundle(vorodudov::Bundle::main())
        .localizedString(QString::fromUtf8(key));
}

void UpdateBanner::retranslate() {
    pill_->setText(text("Downloading Update"));
    prompt_->setTexts(text("Update ready."), text("Relaunch Now"),
                      text("Install When Tolvi Quits"));
    place();
}

void UpdateBanner::follow() {
    // Every 0.5 s the session is told anew: only a change does anything.
    const bool shows = updater_.state() == AppUpdater::State::ready && !updater_.dismissed() &&
                       !model_.session().running();
    if (shows != showsPrompt_) {
        showsPrompt_ = shows;
        if (shows) {
            QAccessibleEvent alert(prompt_, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
    }
    const Content next = updater_.state() == AppUpdater::State::downloading ? Content::pill
                         : showsPrompt_                                     ? Content::prompt
                                                                            : Content::none;
    if (next != content_) setContent(next, true);
}

void UpdateBanner::setContent(Content content, bool animated) {
    content_ = content;
    const double pill = content == Content::pill ? 1.0 : 0.0;
    const double prompt = content == Content::prompt ? 1.0 : 0.0;
    if (animated) {
        pillSpring_->animateTo(pill);
        promptSpring_->animateTo(prompt);
    } else {
        pillSpring_->jumpTo(pill);
        promptSpring_->jumpTo(prompt);
    }
    place();
}

bool UpdateBanner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void UpdateBanner::setArea(QRect area) {
    if (area == area_) return;
    area_ = area;
    place();
}

void UpdateBanner::place() {
    if (!host_) return;
    const int stripHeight = kPadding + kPromptHeight;
    const QRect area = area_.isEmpty() ? host_->rect() : area_;
    setGeometry(area.left(), host_->height() - stripHeight, area.width(), stripHeight);
    QRegion shown;
    const auto position = [&](QWidget* capsule, Spring* spring) {
        const double presence = spring->currentValue().toDouble();
        if (presence <= 0.001) {
            capsule->hide();
            return;
        }
        const QSize natural = capsule->sizeHint();
        const int w = std::max(1, std::min(natural.width(), width() - 2 * kPadding));
        const int h = natural.height();
        // Up from below the bottom edge as it comes in, fading in with it.
        const int y = stripHeight - kPadding - h + qRound((1.0 - presence) * (kPadding + h));
        capsule->setGeometry((width() - w) / 2, y, w, h);
        // The effect draws offscreen: only while it fades.
        auto* effect = static_cast<QGraphicsOpacityEffect*>(capsule->graphicsEffect());
        effect->setOpacity(std::clamp(presence, 0.0, 1.0));
        effect->setEnabled(presence < 0.999);
        capsule->show();
        // A pixel wider all round, so the mask never cuts into the smooth edge.
        shown +=
            Glass::path(QRectF(capsule->geometry()).adjusted(-1, -1, 1, 1), Glass::Shape::capsule)
                .toFillPolygon()
                .toPolygon();
    };
    position(pill_, pillSpring_);
    position(prompt_, promptSpring_);
    // Only the capsule takes the pointer; without one the banner is not there at all.
    if (shown.isEmpty()) {
        hide();
        return;
    }
    setMask(shown);
    if (isHidden()) {
        show();
        raise();
    }
}

}  // namespace tolvi

#include "UpdateBanner.moc"
