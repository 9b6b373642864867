#include "Shared/History/RecordDetail.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "Core/AppLanguage.h"
#include "Core/LocaleText.h"
#include "Shared/History/AppTotals.h"
#include "Shared/History/FlowStrip.h"
#include "Shared/History/FlowTimeline.h"
#include "Shared/History/SpokenDuration.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::appText;
using vorodudov::FocusRecord;

namespace {

QFont dateFont() {
    return uiFont(12, FontWeight::medium);
}
QFont timeFont() {
    return uiFont(24, FontWeight::semibold, true);
}
QFont summaryFont() {
    return uiFont(13);
}

class HeaderAccessible : public QAccessibleWidget {
public:
    explicit HeaderAccessible(RecordDetailHeader* w)
        : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<RecordDetailHeader*>(widget())->spokenText();
        return QAccessibleWidget::text(t);
    }
};

class HeadingAccessible : public QAccessibleWidget {
public:
    explicit HeadingAccessible(SectionTitle* w) : QAccessibleWidget(w, QAccessible::Heading) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<SectionTitle*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
    if (auto* h = qobject_cast<RecordDetailHeader*>(object)) return new HeaderAccessible(h);
    if (auto* t = qobject_cast<SectionTitle*>(object)) return new HeadingAccessible(t);
    return nullptr;
}

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

// ---- Header ----

RecordDetailHeader::RecordDetailHeader(const FocusRecord& record, AppPalette palette,
                                       const QTimeZone& zone, QWidget* parent)
    : QWidget(parent), segments_(segments(record)), palette_(std::move(palette)) {
    installAccessibility();
    const QLocale locale = vorodudov::AppLanguage::current().locale();
    date_ = vorodudov::monthDayWeekday(record.start, locale, zone);
    start_ = vorodudov::timeOfDay(record.start, false, locale, zone);
    dash_ = appText(QStringLiteral("–"));
    end_ = vorodudov::timeOfDay(record.end(), false, locale, zone);
    const qsizetype apps = observedApps(record).size();
    summary_ = vorodudov::fill(appText(QStringLiteral("%@ focus · %lld apps"), apps),
                               {spokenDuration(record.total(), false), QString::number(apps)});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(heightForWidth(0));
}

int RecordDetailHeader::heightForWidth(int) const {
    qreal h = QFontMetricsF(dateFont()).height() + kSpacing + QFontMetricsF(timeFont()).height() +
              kSpacing + QFontMetricsF(summaryFont()).height();
    if (hasStrip()) h += kSpacing + kStripGap + kStripHeight;
    return int(std::ceil(h));
}

QSize RecordDetailHeader::sizeHint() const {
    return {400, heightForWidth(400)};
}

QRectF RecordDetailHeader::stripRect() const {
    if (!hasStrip()) return {};
    return QRectF(0, height() - kStripHeight, width(), kStripHeight);
}

QString RecordDetailHeader::spokenText() const {
    QString text = date_ + QLatin1String(", ") + start_ + QLatin1Char(' ') + dash_ +
                   QLatin1Char(' ') + end_ + QLatin1String(", ") + summary_;
    if (hasStrip()) text += QLatin1String(", ") + FlowStrip::spoken(segments_);
    return text;
}

void RecordDetailHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QPalette& colors = palette();
    const QFontMetricsF date(dateFont()), time(timeFont()), summary(summaryFont());
    qreal y = 0;
    p.setFont(dateFont());
    p.setPen(Theme::secondary(colors));
    p.drawText(QPointF(0, y + date.ascent()), date_);
    y += date.height() + kSpacing;

    p.setFont(timeFont());
    const qreal baseline = y + time.ascent();
    qreal x = 0;
    p.setPen(Theme::primary(colors));
    p.drawText(QPointF(x, baseline), start_);
    x += time.horizontalAdvance(start_) + kTimeSpacing;
    p.setPen(Theme::tertiary(colors));
    p.drawText(QPointF(x, baseline), dash_);
    x += time.horizontalAdvance(dash_) + kTimeSpacing;
    p.setPen(Theme::primary(colors));
    p.drawText(QPointF(x, baseline), end_);
    y += time.height() + kSpacing;

    p.setFont(summaryFont());
    p.setPen(Theme::secondary(colors));
    p.drawText(QPointF(0, y + summary.ascent()), summary_);

    if (hasStrip()) FlowStrip::paint(p, stripRect(), segments_, palette_, Theme::primary(colors));
}

// ---- Section title ----

SectionTitle::SectionTitle(const QString& text, QWidget* parent) : QLabel(text, parent) {
    installAccessibility();
    setTextFormat(Qt::PlainText);
    setFont(uiFont(13, FontWeight::semibold));
}

// ---- Selectable text ----

SelectableText::SelectableText(const QString& text, const QFont& font, qreal lineSpacing,
                               QWidget* parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setAcceptRichText(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFont(font);
    document()->setDefaultFont(font);
    document()->setDocumentMargin(0);
    setPlainText(text);
    if (lineSpacing > 0) {
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
        cursor.mergeBlockFormat(format);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int SelectableText::heightForWidth(int width) const {
    std::unique_ptr<QTextDocument> doc(document()->clone());
    doc->setTextWidth(std::max(1, width));
    return int(std::ceil(doc->size().height()));
}

QSize SelectableText::sizeHint() const {
    const int w = width() > 0 ? width() : 400;
    return {w, heightForWidth(w)};
}

QSize SelectableText::minimumSizeHint() const {
    return {0, heightForWidth(width() > 0 ? width() : 400)};
}

// ---- A line read from the screen ----

EvidenceRow::EvidenceRow(const QString& line, QWidget* parent)
    : QWidget(parent), label_(new QLabel(line, this)) {
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(uiFont(12));
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setContentsMargins(0, 0, 0, 0);
    label_->setMargin(0);
    label_->setIndent(0);
    applyColors();
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void EvidenceRow::applyColors() {
    QPalette colors = label_->palette();
    // On the page's base a label writes in the Text role.
    for (const auto role : {QPalette::WindowText, QPalette::Text})
        colors.setColor(role, Theme::secondary(palette()));
    label_->setPalette(colors);
}

void EvidenceRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) applyColors();
    QWidget::changeEvent(event);
}

QRectF EvidenceRow::dotRect() const {
    // Its bottom 4 above the first baseline of the line.
    const qreal baseline = QFontMetricsF(label_->font()).ascent();
    return QRectF(0, baseline - 4 - kDot, kDot, kDot);
}

int EvidenceRow::heightForWidth(int width) const {
    const int labelWidth = std::max(1, int(width - kDot - kSpacing));
    return label_->heightForWidth(labelWidth);
}

QSize EvidenceRow::sizeHint() const {
    const int w = width() > 0 ? width() : 400;
    return {w, heightForWidth(w)};
}

void EvidenceRow::resizeEvent(QResizeEvent*) {
    const int left = int(kDot + kSpacing);
    label_->setGeometry(left, 0, std::max(0, width() - left), height());
}

void EvidenceRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::tertiary(palette()));
    p.drawEllipse(dotRect());
}

// ---- The detail ----

QStringList RecordDetail::sections(const FocusRecord& record) {
    QStringList out;
    if (!record.note().isEmpty()) out << QStringLiteral("Summary");
    if (record.flow && !record.flow->isEmpty()) out << QStringLiteral("Activity Flow");
    if (!record.ranked().isEmpty()) out << QStringLiteral("Time in Apps");
    if (!record.evidence.isEmpty()) out << QStringLiteral("Read from Screen");
    return out;
}

RecordDetail::RecordDetail(FocusRecord record, AppPalette palette, QTimeZone zone, QWidget* parent)
    : QWidget(parent), record_(std::move(record)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setBackgroundRole(QPalette::Base);
    scroll_->viewport()->setAutoFillBackground(true);
    outer->addWidget(scroll_);

    column_ = new QWidget();
    column_->setBackgroundRole(QPalette::Base);
    auto* stack = new QVBoxLayout(column_);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    stack->setSpacing(kSpacing);

    header_ = new RecordDetailHeader(record_, palette, zone, column_);
    stack->addWidget(header_);

    for (const QString& key : sections(record_)) {
        QWidget* content = nullptr;
        if (key == QLatin1String("Summary")) {
            summary_ = new SelectableText(record_.note(), uiFont(13), 3);
            content = summary_;
        } else if (key == QLatin1String("Activity Flow")) {
            timeline_ = new FlowTimeline(record_, palette, kLabelWidth, zone);
            content = timeline_;
        } else if (key == QLatin1String("Time in Apps")) {
            totals_ = new AppTotals(record_, palette);
            content = totals_;
        } else {
            auto* lines = new QWidget();
            auto* list = new QVBoxLayout(lines);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(8);
            for (const QString& line : std::as_const(record_.evidence)) {
                auto* row = new EvidenceRow(line, lines);
                list->addWidget(row);
                evidence_ << row;
            }
            content = lines;
        }
        stack->addWidget(section(key, content));
    }
    stack->addStretch(1);
    scroll_->setWidget(column_);
}

QWidget* RecordDetail::section(const QString& key, QWidget* content) {
    auto* box = new QWidget(column_);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kSectionSpacing);
    auto* title = new SectionTitle(appText(key), box);
    titles_ << title;
    stack->addWidget(title);
    content->setParent(box);
    stack->addWidget(content);
    return box;
}

}  // namespace tolvi
