#include "Shared/Sound/FittedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "Shared/Sound/SoundAccessibility.h"
#include "Shared/Design/Spring.h"

namespace tolvi {

namespace {

QFont sized(QFont font, int pixelSize) {
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

// The lines of `text` wrapped at words (anywhere within a word too long for a line).
QStringList wrap(const QString& text, const QFont& font, qreal width, int limit) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max<qreal>(width, 1));
        lines << text.mid(line.textStart(), line.textLength());
        // One line past the limit tells that the text does not fit.
        if (lines.size() > limit) break;
    }
    layout.endLayout();
    return lines;
}

}  // namespace

FittedText::FittedText(const QFont& font, const QColor& color, int maxLines, qreal minimumScale,
                       QWidget* parent)
    : QWidget(parent),
      font_(font),
      color_(color),
      maxLines_(std::max(1, maxLines)),
      minimumScale_(std::clamp(minimumScale, 0.1, 1.0)) {
    SoundAccessibility::install();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FittedText::setText(const QString& text) {
    if (text_ == text) return;
    if (spring_ && !text_.isEmpty() && isVisible()) {
        previous_ = text_;
        fade_ = 0;
        spring_->jumpTo(0.0);
        spring_->animateTo(1.0);
    }
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void FittedText::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void FittedText::setFade(double response) {
    delete spring_;
    spring_ = nullptr;
    if (response <= 0) return;
    spring_ = new Spring(response, 1.0, this);
    spring_->jumpTo(1.0);
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        fade_ = std::clamp(value.toReal(), 0.0, 1.0);
        if (fade_ >= 1) previous_.clear();
        update();
    });
}

FittedText::Laid FittedText::layOut(const QString& text, qreal width) const {
    Laid laid;
    const int full = font_.pixelSize() > 0 ? font_.pixelSize() : 13;
    const int smallest = std::max(1, int(std::ceil(full * minimumScale_)));
    for (int size = full; size >= smallest; --size) {
        const QFont font = sized(font_, size);
        const QStringList lines = wrap(text, font, width, maxLines_);
        if (lines.size() <= maxLines_) {
            laid.pixelSize = size;
            laid.lines = lines;
            laid.lineHeight = QFontMetricsF(font).lineSpacing();
            return laid;
        }
    }
    // Too long even at the smallest size: the last line ends in an ellipsis.
    const QFont font = sized(font_, smallest);
    QStringList lines = wrap(text, font, width, maxLines_);
    QStringList kept = lines.mid(0, maxLines_ - 1);
    qsizetype used = 0;
    for (const QString& line : kept) used += line.size();
    const QString rest = text.mid(used).trimmed();
    kept << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, std::max<qreal>(width, 1));
    laid.pixelSize = smallest;
    laid.lines = kept;
    laid.elided = true;
    laid.lineHeight = QFontMetricsF(font).lineSpacing();
    return laid;
}

int FittedText::heightForWidth(int width) const {
    if (text_.isEmpty()) return int(std::ceil(QFontMetricsF(font_).lineSpacing()));
    const Laid laid = layOut(text_, width);
    return int(std::ceil(laid.lineHeight * std::max<qsizetype>(1, laid.lines.size())));
}

QSize FittedText::sizeHint() const {
    const qreal natural = QFontMetricsF(font_).horizontalAdvance(text_);
    const int width = std::max(1, int(std::ceil(natural)));
    return {width, heightForWidth(width)};
}

QSize FittedText::minimumSizeHint() const {
    return {0, int(std::ceil(QFontMetricsF(font_).lineSpacing()))};
}

void FittedText::paintText(QPainter& painter, const QString& text, qreal opacity) const {
    if (text.isEmpty() || opacity <= 0) return;
    const Laid laid = layOut(text, width());
    const QFont font = sized(font_, laid.pixelSize);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color_);
    painter.setOpacity(opacity);
    qreal y = metrics.ascent();
    for (const QString& line : laid.lines) {
        painter.drawText(QPointF(0, y), line.trimmed());
        y += laid.lineHeight;
    }
}

void FittedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (fade_ < 1) paintText(painter, previous_, 1 - fade_);
    paintText(painter, text_, fade_ < 1 ? fade_ : 1.0);
}

}  // namespace tolvi
