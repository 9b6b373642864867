#include "Shared/Design/NoticeBanner.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTextLayout>

#include "Brand/RudavUzid.h"
#include "Core/AppLanguage.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/Glass.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

namespace {

constexpr int kLeft = 14;
constexpr int kRight = 6;
constexpr int kVertical = 8;
constexpr int kSpacing = 10;
constexpr int kCloseSide = 22;

QFont bannerFont() {
    return uiFont(13, FontWeight::medium);
}

// The close button: a bare symbol, no bezel, dimmed while held down.
class DismissButton : public QAbstractButton {
public:
    explicit DismissButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(kCloseSide, kCloseSide);
        setFocusPolicy(Qt::TabFocus);
        const QString name = vorodudov::appText(QStringLiteral("Dismiss Notice"));
        setAccessibleName(name);
        setToolTip(name);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor ink = Theme::secondary(palette());
        if (isDown()) ink.setAlphaF(ink.alphaF() * 0.6);
        Symbols::paint(painter, QRectF(width() / 2.0 - 5, height() / 2.0 - 5, 10, 10),
                       QStringLiteral("xmark"), ink);
    }
};

// The banner as one alert named by its text; its children are not separate
// elements, and closing is its one action. Screen readers on AT-SPI speak an
// alert when it comes to show.
class NoticeBannerAccessible : public QAccessibleWidget {
public:
    explicit NoticeBannerAccessible(NoticeBanner* banner)
        : QAccessibleWidget(banner, QAccessible::AlertMessage) {}
    NoticeBanner* banner() const { return static_cast<NoticeBanner*>(widget()); }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return banner()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {dismissName()}; }
    void doAction(const QString& name) override {
        if (name == dismissName()) banner()->dismiss();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    static QString dismissName() { return vorodudov::appText(QStringLiteral("Dismiss Notice")); }
};

QAccessibleInterface* bannerAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("tolvi::NoticeBanner") && object && object->isWidgetType()) {
        return new NoticeBannerAccessible(static_cast<NoticeBanner*>(object));
    }
    return nullptr;
}

QString flatten(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar c : {QChar('\n'), QChar('\r'), QChar(0x2028), QChar(0x2029), QChar('\t')}) {
        text.replace(c, QLatin1Char(' '));
    }
    return text;
}

}  // namespace

NoticeBanner::NoticeBanner(const QString& text, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)) {
    static const bool installed = [] {
        QAccessible::installFactory(bannerAccessible);
        return true;
    }();
    (void)installed;
    mark_ = new RudavUzid(kMarkHeight, this);
    mark_->setInk(DezedEdire::clay());
    close_ = new DismissButton(this);
    connect(close_, &QAbstractButton::clicked, this, &NoticeBanner::dismiss);
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMaximumWidth(kMaxWidth);
    setText(text);
}

void NoticeBanner::setText(const QString& text) {
    if (text == text_ && !flat_.isNull()) return;
    text_ = text;
    flat_ = flatten(text);
    setAccessibleName(text_);
    updateGeometry();
    layoutChildren();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void NoticeBanner::announce() {
    if (!QAccessible::isActive()) {
        presented_ = text_;
        return;
    }
    // Qt 6.4 passes no alert or announcement to AT-SPI, only that the alert
    // shows. Showing the banner said so already for the text it showed with;
    // a text that came later is shown again to be read.
    if (isVisible() && presented_ != text_) {
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
    presented_ = text_;
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void NoticeBanner::withdraw() {
    presented_.clear();
}

void NoticeBanner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The toolkit tells assistive technology right after this event.
    presented_ = text_;
}

void NoticeBanner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    presented_.clear();
}

void NoticeBanner::dismiss() {
    if (dismiss_) dismiss_();
}

int NoticeBanner::chromeWidth() const {
    return kLeft + mark_->sizeHint().width() + kSpacing + kSpacing + kCloseSide + kRight;
}

int NoticeBanner::textWidthFor(int width) const {
    return std::max(1, width - chromeWidth());
}

QStringList NoticeBanner::linesFor(int width) const {
    const int available = textWidthFor(width);
    const QFont font = bannerFont();
    QTextLayout layout(flat_, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    int secondStart = -1;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(available);
        if (i == 1) secondStart = line.textStart();
        lines << flat_.mid(line.textStart(), line.textLength()).trimmed();
    }
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (more && secondStart >= 0) {
        // Everything from the second line on, cut at its end to fit.
        lines[1] = QFontMetrics(font).elidedText(flat_.mid(secondStart).trimmed(), Qt::ElideRight,
                                                 available);
    }
    return lines;
}

int NoticeBanner::heightForWidth(int width) const {
    const int lines = std::max<int>(1, linesFor(width).size());
    const int textHeight = lines * QFontMetrics(bannerFont()).lineSpacing();
    return kVertical + std::max({textHeight, kCloseSide, kMarkHeight}) + kVertical;
}

QSize NoticeBanner::sizeHint() const {
    const int natural =
        chromeWidth() + qCeil(QFontMetricsF(bannerFont()).horizontalAdvance(flat_)) + 1;
    const int width = std::min(natural, kMaxWidth);
    return {width, heightForWidth(width)};
}

QSize NoticeBanner::minimumSizeHint() const {
    const int width = chromeWidth() + 40;
    return {width, heightForWidth(width)};
}

QRect NoticeBanner::textRect() const {
    const int x = kLeft + mark_->sizeHint().width() + kSpacing;
    return {x, kVertical, textWidthFor(width()), height() - 2 * kVertical};
}

void NoticeBanner::layoutChildren() {
    const QSize markSize = mark_->sizeHint();
    mark_->setGeometry(kLeft, (height() - markSize.height()) / 2, markSize.width(),
                       markSize.height());
    close_->setGeometry(width() - kRight - kCloseSide, (height() - kCloseSide) / 2, kCloseSide,
                        kCloseSide);
}

void NoticeBanner::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

void NoticeBanner::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

void NoticeBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    Glass::paintRegular(painter, Glass::path(rect(), Glass::Shape::capsule), Theme::isDark(pal));

    const QStringList shown = lines();
    const QFontMetrics metrics(bannerFont());
    const QRect area = textRect();
    const int textHeight = int(shown.size()) * metrics.lineSpacing();
    int baseline = area.top() + (area.height() - textHeight) / 2 + metrics.ascent();
    painter.setFont(bannerFont());
    painter.setPen(Theme::primary(pal));
    for (const QString& line : shown) {
        painter.drawText(QPoint(area.left(), baseline), line);
        baseline += metrics.lineSpacing();
    }
}

}  // namespace tolvi
