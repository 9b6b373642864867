#include "Shared/History/AppChips.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <cmath>

#include "Core/AppLanguage.h"
#include "Shared/History/SpokenDuration.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::ActivityName;
using vorodudov::FocusRecord;

namespace {

constexpr qreal kFontSize = 11;

class AppChipAccessible : public QAccessibleWidget {
public:
    explicit AppChipAccessible(AppChip* chip) : QAccessibleWidget(chip, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<const AppChip*>(widget())->spokenText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
    if (auto* chip = qobject_cast<AppChip*>(object)) return new AppChipAccessible(chip);
    return nullptr;
}

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

qreal rowHeight() {
    return AppChips::rowHeight();
}

}  // namespace

// ---- One chip ----

QFont AppChip::nameFont() {
    return uiFont(kFontSize, FontWeight::medium);
}

QFont AppChip::durationFont() {
    return uiFont(kFontSize, FontWeight::regular, true);
}

QString AppChip::oneLine(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            c = QLatin1Char(' ');
        }
    }
    return out;
}

qreal AppChip::idealWidth(const QString& name, const QString& duration) {
    return kDot + kSpacing + QFontMetricsF(nameFont()).horizontalAdvance(name) + kSpacing +
           QFontMetricsF(durationFont()).horizontalAdvance(duration);
}

void AppChip::paint(QPainter& p, qreal x, qreal centerY, const QString& name,
                    const QString& duration, const QColor& color, const QPalette& colors) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(x, centerY - kDot / 2, kDot, kDot));
    const qreal h = AppChips::rowHeight();
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    qreal left = x + kDot + kSpacing;
    const qreal nameWidth = QFontMetricsF(nameFont()).horizontalAdvance(name);
    p.setFont(nameFont());
    p.setPen(Theme::primary(colors));
    p.drawText(QRectF(left, centerY - h / 2, nameWidth + 1, h), flags, name);
    left += nameWidth + kSpacing;
    p.setFont(durationFont());
    p.setPen(Theme::secondary(colors));
    p.drawText(QRectF(left, centerY - h / 2,
                      QFontMetricsF(durationFont()).horizontalAdvance(duration) + 1, h),
               flags, duration);
    p.restore();
}

AppChip::AppChip(const QString& app, double seconds, QColor color, QWidget* parent)
    : QWidget(parent),
      name_(oneLine(ActivityName::display(app))),
      duration_(spokenDuration(seconds, false)),
      color_(color) {
    installAccessibility();
    nameWidth_ = QFontMetricsF(nameFont()).horizontalAdvance(name_);
    width_ = kDot + kSpacing + nameWidth_ + kSpacing +
             QFontMetricsF(durationFont()).horizontalAdvance(duration_);
    setAccessibleName(spokenText());
}

QSize AppChip::sizeHint() const {
    return {int(std::ceil(width_)), int(rowHeight())};
}

void AppChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const qreal h = height();
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QRectF(0, (h - kDot) / 2, kDot, kDot));

    const QPalette& colors = palette();
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    qreal x = kDot + kSpacing;
    p.setFont(nameFont());
    p.setPen(Theme::primary(colors));
    p.drawText(QRectF(x, 0, nameWidth_ + 1, h), flags, name_);
    x += nameWidth_ + kSpacing;
    p.setFont(durationFont());
    p.setPen(Theme::secondary(colors));
    p.drawText(QRectF(x, 0, width_ - x + 1, h), flags, duration_);
}

// ---- The row ----

AppChips::Row AppChips::choose(const QList<qreal>& chipWidths, qsizetype appCount,
                               const std::function<qreal(qsizetype)>& overflowWidth,
                               qreal available) {
    if (appCount <= 0) return {};
    const qsizetype candidates = std::min(appCount < 5 ? appCount : 4, chipWidths.size());
    if (candidates <= 0) return {};
    for (qsizetype k = candidates; k >= 1; --k) {
        qreal width = kSpacing * qreal(k - 1);
        for (qsizetype i = 0; i < k; ++i) width += chipWidths[i];
        if (k < appCount) width += kSpacing + overflowWidth(appCount - k);
        if (width <= available + 1e-6) return {k, appCount - k};
    }
    // Not even one fits: it shows anyway, clipped.
    return {1, appCount - 1};
}

qreal AppChips::rowHeight() {
    const qreal text = std::max(QFontMetricsF(AppChip::nameFont()).height(),
                                QFontMetricsF(AppChip::durationFont()).height());
    return std::ceil(std::max(text, AppChip::kDot));
}

namespace {

struct ChipText {
    QString name;
    QString duration;
    qreal width;
};

QList<ChipText> candidateTexts(const QList<FocusRecord::Entry>& apps) {
    QList<ChipText> out;
    const qsizetype candidates = apps.size() < 5 ? apps.size() : 4;
    out.reserve(candidates);
    for (qsizetype i = 0; i < candidates; ++i) {
        const QString name = AppChip::oneLine(ActivityName::display(apps[i].key));
        const QString duration = spokenDuration(apps[i].value, false);
        out.append({name, duration, AppChip::idealWidth(name, duration)});
    }
    return out;
}

AppChips::Row fitTexts(const QList<ChipText>& texts, qsizetype appCount, qreal width) {
    QList<qreal> widths;
    widths.reserve(texts.size());
    for (const ChipText& t : texts) widths << t.width;
    const QFontMetricsF metrics(AppChips::overflowFont());
    return AppChips::choose(
        widths, appCount,
        [&](qsizetype hidden) { return metrics.horizontalAdvance(AppChips::overflowText(hidden)); },
        width);
}

}  // namespace

AppChips::Row AppChips::fit(const QList<FocusRecord::Entry>& apps, qreal width) {
    return fitTexts(candidateTexts(apps), apps.size(), width);
}

void AppChips::paint(QPainter& p, const QRectF& frame, const QList<FocusRecord::Entry>& apps,
                     const AppPalette& palette, const QPalette& colors) {
    if (apps.isEmpty()) return;
    const QList<ChipText> texts = candidateTexts(apps);
    const Row row = fitTexts(texts, apps.size(), frame.width());
    p.save();
    p.setClipRect(frame, Qt::IntersectClip);
    const qreal centerY = frame.center().y();
    qreal x = frame.left();
    for (qsizetype i = 0; i < row.chips && i < texts.size(); ++i) {
        AppChip::paint(p, x, centerY, texts[i].name, texts[i].duration, palette[apps[i].key],
                       colors);
        x += texts[i].width + kSpacing;
    }
    if (row.hidden > 0) {
        const QString text = overflowText(row.hidden);
        p.setFont(overflowFont());
        p.setPen(Theme::tertiary(colors));
        const qreal h = rowHeight();
        p.drawText(QRectF(x, centerY - h / 2, frame.right() - x + 1, h),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    p.restore();
}

QString AppChips::spoken(const QList<FocusRecord::Entry>& apps) {
    QStringList parts;
    for (const ChipText& t : candidateTexts(apps)) parts << t.name + QLatin1Char(' ') + t.duration;
    const qsizetype candidates = parts.size();
    if (apps.size() > candidates) parts << overflowText(apps.size() - candidates);
    return parts.join(QLatin1String(", "));
}

QString AppChips::overflowText(qsizetype hidden) {
    QString text = vorodudov::appText(QStringLiteral("+%lld"));
    text.replace(QLatin1String("%lld"), QString::number(hidden));
    return text;
}

QFont AppChips::overflowFont() {
    return uiFont(kFontSize, FontWeight::medium);
}

AppChips::AppChips(QList<FocusRecord::Entry> apps, AppPalette palette, QWidget* parent)
    : QWidget(parent), apps_(std::move(apps)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const qsizetype candidates = apps_.size() < 5 ? apps_.size() : 4;
    for (qsizetype i = 0; i < candidates; ++i) {
        auto* chip = new AppChip(apps_[i].key, apps_[i].value, palette[apps_[i].key], this);
        chip->hide();
        chips_ << chip;
    }
    overflow_ = new QLabel(this);
    overflow_->setTextFormat(Qt::PlainText);
    overflow_->setFont(overflowFont());
    overflow_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    overflow_->hide();
    setFixedHeight(apps_.isEmpty() ? 0 : int(rowHeight()));
    arrange();
}

QSize AppChips::sizeHint() const {
    if (chips_.isEmpty()) return {0, 0};
    qreal width = kSpacing * qreal(chips_.size() - 1);
    for (const AppChip* chip : chips_) width += chip->idealWidth();
    if (chips_.size() < apps_.size()) {
        width += kSpacing + QFontMetricsF(overflowFont())
                                .horizontalAdvance(overflowText(apps_.size() - chips_.size()));
    }
    return {int(std::ceil(width)), int(rowHeight())};
}

QSize AppChips::minimumSizeHint() const {
    return {0, chips_.isEmpty() ? 0 : int(rowHeight())};
}

void AppChips::resizeEvent(QResizeEvent*) {
    arrange();
}

void AppChips::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        arrange();
    QWidget::changeEvent(event);
}

void AppChips::arrange() {
    QList<qreal> widths;
    for (const AppChip* chip : chips_) widths << chip->idealWidth();
    const QFontMetricsF metrics(overflowFont());
    row_ = choose(
        widths, apps_.size(),
        [&](qsizetype hidden) { return metrics.horizontalAdvance(overflowText(hidden)); }, width());
    const int h = height();
    qreal x = 0;
    for (qsizetype i = 0; i < chips_.size(); ++i) {
        AppChip* chip = chips_[i];
        if (i >= row_.chips) {
            chip->hide();
            continue;
        }
        const int chipHeight = chip->sizeHint().height();
        chip->setGeometry(int(std::round(x)), (h - chipHeight) / 2,
                          int(std::ceil(chip->idealWidth())), chipHeight);
        chip->show();
        x += chip->idealWidth() + kSpacing;
    }
    if (row_.hidden > 0) {
        const QString text = overflowText(row_.hidden);
        overflow_->setText(text);
        QPalette colors = palette();
        // On the page's base a label writes in the Text role.
        for (const auto role : {QPalette::WindowText, QPalette::Text})
            colors.setColor(role, Theme::tertiary(palette()));
        overflow_->setPalette(colors);
        overflow_->setGeometry(int(std::round(x)), 0,
                               int(std::ceil(metrics.horizontalAdvance(text))) + 1, h);
        overflow_->show();
    } else {
        overflow_->hide();
    }
}

}  // namespace tolvi
