#include "Shared/History/HistoryView.h"

#include <QEvent>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/AppLanguage.h"
#include "Core/LocaleText.h"
#include "Shared/Engine/ActivityRecorder.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/History/HistoryEmptyState.h"
#include "Shared/History/LiveCard.h"
#include "Shared/History/RecordDetail.h"
#include "Shared/History/RecordList.h"
#include "Shared/History/RecordingOffBanner.h"
#include "Shared/History/TodayOverview.h"
#include "Shared/Design/NativeSheet.h"

namespace tolvi {

using vorodudov::FocusPhase;
using vorodudov::FocusRecord;
using vorodudov::FocusSession;
using vorodudov::Instant;

namespace {

// A start that is not a number sorts as the earliest, so the order stays a strict one.
double sortKey(Instant t) {
    const double s = t.secondsSinceReference();
    return std::isnan(s) ? -std::numeric_limits<double>::infinity() : s;
}

// Whether a live card shows, without copying the record.
bool liveHolds(const TolviModel& model) {
    const FocusSession& s = model.session();
    return model.recordingEnabled() && s.running() && s.phase == FocusPhase::focus &&
           model.activityRecorder().current().has_value();
}

int heightFor(QWidget* widget, int width) {
    if (widget->hasHeightForWidth()) {
        const int h = widget->heightForWidth(width);
        if (h >= 0) return h;
    }
    return widget->sizeHint().height();
}

}  // namespace

// ---- The rules ----

QDate HistoryView::localDate(Instant instant, const QTimeZone& zone) {
    const QDateTime utc = instant.toDateTime();
    if (!utc.isValid()) return {};
    return (zone.isValid() ? utc.toTimeZone(zone) : utc.toLocalTime()).date();
}

QList<HistoryView::Day> HistoryView::days(const QList<FocusRecord>& records,
                                          const QTimeZone& zone) {
    QList<Day> out;
    QHash<QDate, qsizetype> at;
    for (const FocusRecord& record : records) {
        const QDate day = localDate(record.start, zone);
        auto it = at.constFind(day);
        if (it == at.constEnd()) {
            it = at.insert(day, out.size());
            out.append({day, {}});
        }
        out[*it].records << record;
    }
    for (Day& day : out) {
        std::stable_sort(day.records.begin(), day.records.end(),
                         [](const FocusRecord& a, const FocusRecord& b) {
                             return sortKey(a.start) > sortKey(b.start);
                         });
    }
    // Days are distinct; one without a date (a damaged start) goes last.
    std::sort(out.begin(), out.end(), [](const Day& a, const Day& b) { return a.day > b.day; });
    return out;
}

QString HistoryView::title(QDate day, Instant now, const QTimeZone& zone) {
    const QDate today = localDate(now, zone);
    if (today.isValid() && day == today) return vorodudov::appText(QStringLiteral("Today"));
    if (today.isValid() && day == today.addDays(-1))
        return vorodudov::appText(QStringLiteral("Yesterday"));
    if (!day.isValid()) return {};
    // Noon, which every day has, whatever its clock changes.
    const QDateTime noon(day, QTime(12, 0), zone.isValid() ? zone : QTimeZone::systemTimeZone());
    return vorodudov::monthDayWeekday(Instant::fromDateTime(noon),
                                      vorodudov::AppLanguage::current().locale(), zone);
}

std::int64_t HistoryView::minutes(const QList<FocusRecord>& records) {
    double sum = 0;
    for (const FocusRecord& record : records) sum += record.total();
    if (!std::isfinite(sum)) return 0;
    const double seconds = std::trunc(sum);
    // 2^63: the first value beyond a signed 64-bit integer.
    constexpr double kLimit = 9223372036854775808.0;
    if (seconds >= kLimit) return std::numeric_limits<std::int64_t>::max() / 60;
    if (seconds < -kLimit) return std::numeric_limits<std::int64_t>::min() / 60;
    return static_cast<std::int64_t>(seconds) / 60;
}

std::optional<FocusRecord> HistoryView::live(bool recordingEnabled, const FocusSession& session,
                                             const std::optional<FocusRecord>& current) {
    if (!recordingEnabled) return std::nullopt;
    if (!session.running()) return std::nullopt;
    if (session.phase != FocusPhase::focus) return std::nullopt;
    return current;
}

QList<FocusRecord> HistoryView::todayRecords(const QList<FocusRecord>& records, Instant now,
                                             const QTimeZone& zone) {
    QList<FocusRecord> out;
    const QDate today = localDate(now, zone);
    if (!today.isValid()) return out;
    for (const FocusRecord& record : records) {
        if (localDate(record.start, zone) == today) out << record;
    }
    return out;
}

// ---- The page ----

HistoryView::HistoryView(TolviModel& model, QWidget* parent) : HistoryView(model, {}, parent) {}

HistoryView::HistoryView(TolviModel& model, std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent),
      model_(model),
      openSettings_(std::move(openSettings)),
      zone_(QTimeZone::systemTimeZone()) {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    build();

    connect(&model_, &TolviModel::recordsChanged, this, &HistoryView::rebuild);
    connect(&model_, &TolviModel::languageChanged, this, [this] {
        // Texts made in the old language go with their blocks.
        delete banner_;
        banner_ = nullptr;
        delete empty_;
        empty_ = nullptr;
        delete liveCard_;
        liveCard_ = nullptr;
        rebuild();
    });
    connect(&model_, &TolviModel::recordingEnabledChanged, this, &HistoryView::rebuildTop);
    connect(&model_, &TolviModel::sessionChanged, this, &HistoryView::liveMayHaveChanged);
    connect(&model_.activityRecorder(), &ActivityRecorder::currentChanged, this,
            &HistoryView::currentChanged);
    connect(&model_, &TolviModel::nowChanged, this, &HistoryView::checkDay);
    rebuild();
}

HistoryView::~HistoryView() {
    closeDetail();
}

void HistoryView::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setBackgroundRole(QPalette::Base);
    scroll_->viewport()->setAutoFillBackground(true);
    scroll_->viewport()->installEventFilter(this);
    outer->addWidget(scroll_);

    column_ = new QWidget();
    column_->setAutoFillBackground(false);
    list_ = new RecordList(column_);
    connect(list_, &RecordList::opened, this, &HistoryView::open);
    connect(list_, &RecordList::wantsVisible, this, [this](const QRect& rect) {
        const QRect inColumn = rect.translated(list_->pos());
        scroll_->ensureVisible(inColumn.center().x(), inColumn.center().y(), inColumn.width() / 2,
                               inColumn.height() / 2 + 8);
    });
    scroll_->setWidget(column_);
}

void HistoryView::setTimeZone(const QTimeZone& zone) {
    zone_ = zone;
    rebuild();
}

RecordingOffBanner* HistoryView::banner() const {
    return banner_ && !banner_->isHidden() ? banner_ : nullptr;
}

HistoryEmptyState* HistoryView::emptyState() const {
    return empty_ && !empty_->isHidden() ? empty_ : nullptr;
}

NativeSheet* HistoryView::detailSheet() const {
    return sheet_.data();
}

RecordDetail* HistoryView::detail() const {
    return sheet_ ? qobject_cast<RecordDetail*>(sheet_->content()) : nullptr;
}

AppPalette HistoryView::makePalette() const {
    if (!live_) return AppPalette::fromTotals(recordTotals_);
    AppPalette::Totals totals = recordTotals_;
    AppPalette::add(totals, *live_);
    return AppPalette::fromTotals(totals);
}

void HistoryView::rebuild() {
    records_ = model_.records();
    recordTotals_ = AppPalette::totals(records_);
    builtFor_ = localDate(model_.now(), zone_);
    live_ = live(model_.recordingEnabled(), model_.session(), model_.activityRecorder().current());
    palette_ = makePalette();

    QList<Day> grouped = days(records_, zone_);
    QStringList titles;
    titles.reserve(grouped.size());
    for (const Day& day : grouped) titles << title(day.day, model_.now(), zone_);
    list_->setDays(std::move(grouped), std::move(titles), palette_, zone_);

    delete overview_;
    overview_ = new TodayOverview(todayRecords(records_, model_.now(), zone_), palette_,
                                  model_.now(), column_);
    overview_->show();
    rebuildTop();
}

void HistoryView::rebuildTop() {
    live_ = live(model_.recordingEnabled(), model_.session(), model_.activityRecorder().current());
    const AppPalette palette = makePalette();
    if (!(palette == palette_)) {
        palette_ = palette;
        overview_->setAppPalette(palette_);
        list_->setAppPalette(palette_);
    }

    if (!model_.recordingEnabled()) {
        if (!banner_) banner_ = new RecordingOffBanner(openSettings_, column_);
        banner_->show();
    } else if (banner_) {
        banner_->hide();
    }

    if (live_) {
        if (!liveCard_) {
            liveCard_ = new LiveCard(*live_, palette_, column_);
            connect(liveCard_, &LiveCard::heightMayHaveChanged, this, &HistoryView::layoutColumn);
            liveCard_->show();
        } else {
            liveCard_->setRecord(*live_, palette_);
        }
    } else if (liveCard_) {
        delete liveCard_;
        liveCard_ = nullptr;
    }

    if (records_.isEmpty() && !live_) {
        if (!empty_) empty_ = new HistoryEmptyState(column_);
        empty_->show();
    } else if (empty_) {
        empty_->hide();
    }
    list_->setVisible(!records_.isEmpty());
    layoutColumn();
}

QList<QWidget*> HistoryView::blocks() const {
    QList<QWidget*> out{overview_};
    if (banner()) out << banner_;
    if (liveCard_) out << liveCard_;
    if (emptyState()) out << empty_;
    if (!records_.isEmpty()) out << list_;
    return out;
}

void HistoryView::layoutColumn() {
    const int viewport = scroll_->viewport()->width();
    const int width = std::max(0, std::min(kColumnWidth, viewport - 2 * kSidePadding));
    const int x = (viewport - width) / 2;
    int y = kTopPadding;
    const QList<QWidget*> shown = blocks();
    for (QWidget* block : shown) {
        const int h = block == list_ ? list_->layoutFor(width) : heightFor(block, width);
        block->setGeometry(x, y, width, h);
        y += h + kSpacing;
    }
    y += kBottomPadding - kSpacing;
    column_->resize(viewport, y);
}

bool HistoryView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) layoutColumn();
    return QWidget::eventFilter(watched, event);
}

void HistoryView::liveMayHaveChanged() {
    // The session changes at every clock step; only whether a live card
    // shows matters here.
    if (liveHolds(model_) != live_.has_value()) rebuildTop();
}

void HistoryView::currentChanged() {
    if (liveHolds(model_) != live_.has_value()) {
        rebuildTop();
        return;
    }
    if (!live_) return;
    live_ = model_.activityRecorder().current();
    const AppPalette palette = makePalette();
    if (!(palette == palette_)) {
        palette_ = palette;
        overview_->setAppPalette(palette_);
        list_->setAppPalette(palette_);
    }
    if (liveCard_) liveCard_->setRecord(*live_, palette_);
}

void HistoryView::checkDay() {
    if (localDate(model_.now(), zone_) != builtFor_) rebuild();
}

void HistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    checkDay();
}

void HistoryView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the page (not a minimised window) ends the detail.
    if (!event->spontaneous()) closeDetail();
}

void HistoryView::open(const FocusRecord& record) {
    closeDetail();
    selected_ = record;
    // The detail's colours come from the finished records alone.
    const AppPalette palette = AppPalette::fromTotals(recordTotals_);
    const QTimeZone zone = zone_;
    auto* sheet = new NativeSheet(
        QStringLiteral("Focus Record"), 760, 640,
        [&] { return new RecordDetail(record, palette, zone); }, this);
    sheet_ = sheet;
    connect(sheet, &NativeSheet::dismissed, this, [this, sheet] {
        if (sheet_ == sheet) {
            sheet_ = nullptr;
            selected_.reset();
        }
        sheet->deleteLater();
    });
    sheet->present();
}

void HistoryView::closeDetail() {
    if (!sheet_) {
        selected_.reset();
        return;
    }
    NativeSheet* sheet = sheet_;
    sheet_ = nullptr;
    selected_.reset();
    sheet->disconnect(this);
    sheet->close();
    delete sheet;
}

}  // namespace tolvi
