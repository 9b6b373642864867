#include "Shared/History/RecordList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "Core/AppLanguage.h"
#include "Shared/Design/Spring.h"
#include "Shared/Design/Theme.h"

namespace tolvi {

using vorodudov::FocusRecord;

// ---- Accessibility: the list and one element per row ----

class RecordRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RecordRowAccessible(RecordList* list, int row) : list_(list), row_(row) {}

    bool isValid() const override { return list_ && row_ < list_->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return list_ && list_->window() ? list_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    bool isCard() const { return isValid() && list_->row(row_).kind == RecordList::Row::card; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        switch (t) {
            case QAccessible::Name:
                return list_->spokenName(row_);
            case QAccessible::Description:
                return isCard() ? RecordCard::hint() : QString();
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        const QRect local = list_->rowRect(row_).toAlignedRect();
        return QRect(list_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        return isCard() ? QAccessible::Button : QAccessible::Heading;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QRect shown = list_->visibleRegion().boundingRect();
        if (!list_->isVisible() || !shown.intersects(list_->rowRect(row_).toAlignedRect())) {
            s.offscreen = true;
        }
        if (isCard()) {
            s.focusable = true;
            s.focused = list_->hasFocus() && list_->focusRow() == row_;
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface && isCard())
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override {
        return isCard() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && isCard()) list_->press(row_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<RecordList> list_;
    int row_;
};

class RecordListAccessible : public QAccessibleWidget {
public:
    explicit RecordListAccessible(RecordList* list) : QAccessibleWidget(list, QAccessible::List) {}

    RecordList* list() const { return static_cast<RecordList*>(widget()); }

    int childCount() const override { return list()->rowCount(); }
    QAccessibleInterface* child(int index) const override {
        RecordList* l = list();
        if (index < 0 || index >= l->rowCount()) return nullptr;
        return rowInterface(l, index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        RecordList* l = list();
        for (auto it = l->accessibleRows_.cbegin(); it != l->accessibleRows_.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        RecordList* l = list();
        const int row = l->rowAt(QPointF(l->mapFromGlobal(QPoint(x, y))));
        return row < 0 ? nullptr : rowInterface(l, row);
    }
    QAccessibleInterface* focusChild() const override {
        RecordList* l = list();
        if (!l->hasFocus() || l->focusRow() < 0) return nullptr;
        return rowInterface(l, l->focusRow());
    }

    static QAccessibleInterface* rowInterface(RecordList* l, int row) {
        auto it = l->accessibleRows_.constFind(row);
        if (it != l->accessibleRows_.constEnd()) return QAccessible::accessibleInterface(*it);
        auto* made = new RecordRowAccessible(l, row);
        l->accessibleRows_.insert(row, QAccessible::registerAccessibleInterface(made));
        return made;
    }
};

namespace {
QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
    if (auto* list = qobject_cast<RecordList*>(object)) return new RecordListAccessible(list);
    return nullptr;
}
}  // namespace

// ---- The list ----

RecordList::RecordList(QWidget* parent) : QWidget(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

RecordList::~RecordList() {
    resetAccessibility();
}

void RecordList::resetAccessibility() {
    for (const QAccessible::Id id : std::as_const(accessibleRows_))
        QAccessible::deleteAccessibleInterface(id);
    accessibleRows_.clear();
}

void RecordList::setDays(QList<HistoryView::Day> days, QStringList titles, AppPalette palette,
                         QTimeZone zone) {
    dropSprings();
    resetAccessibility();
    days_ = std::move(days);
    titles_ = std::move(titles);
    palette_ = std::move(palette);
    zone_ = std::move(zone);
    counts_.clear();
    shapes_.clear();
    shapeOfRow_.clear();
    rows_.clear();
    counts_.reserve(days_.size());
    qsizetype cards = 0;
    for (const HistoryView::Day& day : days_) cards += day.records.size();
    shapes_.reserve(cards);
    rows_.reserve(days_.size() + cards);
    shapeOfRow_.reserve(days_.size() + cards);
    for (int d = 0; d < days_.size(); ++d) {
        const HistoryView::Day& day = days_[d];
        counts_ << DayHeader::counts(day.records.size(), HistoryView::minutes(day.records));
        rows_.append({Row::header, d, 0, 0, 0, 0});
        shapeOfRow_ << -1;
        for (int r = 0; r < day.records.size(); ++r) {
            rows_.append({Row::card, d, r, 0, 0, 0});
            shapeOfRow_ << int(shapes_.size());
            shapes_ << RecordCard::shape(day.records[r]);
        }
    }
    hoveredRow_ = -1;
    pressedRow_ = -1;
    focusRow_ = -1;
    laidOutWidth_ = -1;
    relayout(width());
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void RecordList::setAppPalette(const AppPalette& palette) {
    if (palette_ == palette) return;
    palette_ = palette;
    update();
}

void RecordList::relayout(int width) {
    laidOutWidth_ = width;
    const qreal inner = std::max(0.0, width - 2 * RecordCard::kPadding);
    const qreal headerHeight = DayHeader::height();
    qreal y = 0;
    for (int i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        const bool lastOfDay = i + 1 == rows_.size() || rows_[i + 1].kind == Row::header;
        if (row.kind == Row::header) {
            row.height = headerHeight;
        } else {
            const RecordCard::Shape& s = shapes_[shapeOfRow_[i]];
            row.noteLines = RecordCard::noteLines(s.note, inner);
            row.height = RecordCard::height(s, row.noteLines);
        }
        row.y = y;
        y += row.height;
        if (i + 1 < rows_.size()) y += lastOfDay ? kSectionSpacing : kCardSpacing;
    }
    contentHeight_ = y;
}

int RecordList::layoutFor(int width) {
    if (width != laidOutWidth_) relayout(width);
    return int(std::ceil(contentHeight_));
}

int RecordList::heightForWidth(int width) const {
    if (width == laidOutWidth_) return int(std::ceil(contentHeight_));
    // A layout for another width, without touching this one.
    return const_cast<RecordList*>(this)->layoutFor(width);
}

QSize RecordList::sizeHint() const {
    return {HistoryView::kColumnWidth, int(std::ceil(contentHeight_))};
}

QRectF RecordList::rowRect(int index) const {
    if (index < 0 || index >= rows_.size()) return {};
    const Row& r = rows_[index];
    return QRectF(0, r.y, width(), r.height);
}

int RecordList::firstRowFrom(qreal top) const {
    // The first row whose bottom lies below `top`.
    const auto it = std::partition_point(rows_.cbegin(), rows_.cend(),
                                         [top](const Row& r) { return r.y + r.height <= top; });
    return int(it - rows_.cbegin());
}

int RecordList::rowAt(const QPointF& point) const {
    const int i = firstRowFrom(point.y());
    if (i >= rows_.size()) return -1;
    const Row& r = rows_[i];
    if (point.y() < r.y || point.x() < 0 || point.x() >= width()) return -1;
    return i;
}

int RecordList::cardRow(int n) const {
    int seen = 0;
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].kind != Row::card) continue;
        if (seen++ == n) return i;
    }
    return -1;
}

const FocusRecord& RecordList::record(int row) const {
    const Row& r = rows_[row];
    return days_[r.day].records[r.record];
}

const RecordCard::Shape& RecordList::shape(int row) const {
    return shapes_[shapeOfRow_[row]];
}

QString RecordList::spokenName(int row) const {
    if (row < 0 || row >= rows_.size()) return {};
    if (rows_[row].kind == Row::header) return title(row) + QLatin1String(", ") + counts(row);
    return RecordCard::spokenName(record(row), shape(row), zone_);
}

qreal RecordList::hoverLevel(int row) const {
    return hoverLevels_.value(row, 0.0);
}

void RecordList::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect area = event->rect();
    const QPalette& colors = palette();
    paintedRows_ = 0;
    for (int i = firstRowFrom(area.top()); i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        if (r.y >= area.bottom() + 1) break;
        const QRectF frame(0, r.y, width(), r.height);
        if (r.kind == Row::header) {
            DayHeader::paint(p, frame, titles_.value(r.day), counts_.value(r.day), colors);
        } else {
            RecordCard::paint(p, frame, record(i), shape(i), palette_, colors, zone_,
                              hoverLevel(i));
            if (i == focusRow_ && focusRingShown_ && hasFocus()) {
                p.save();
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(QPen(colors.color(QPalette::Active, QPalette::Highlight), 2));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), RecordCard::kRadius - 1,
                                  RecordCard::kRadius - 1);
                p.restore();
            }
        }
        ++paintedRows_;
    }
}

void RecordList::resizeEvent(QResizeEvent*) {
    if (width() != laidOutWidth_) relayout(width());
}

void RecordList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange) {
        laidOutWidth_ = -1;
        relayout(width());
    }
    QWidget::changeEvent(event);
}

void RecordList::dropSprings() {
    qDeleteAll(springs_);
    springs_.clear();
    hoverLevels_.clear();
}

void RecordList::animateHover(int row, qreal to) {
    if (row < 0 || row >= rows_.size()) return;
    Spring* spring = springs_.value(row);
    if (!spring) {
        spring = new Spring(0.15, 0.85, this);
        spring->jumpTo(hoverLevel(row));
        springs_.insert(row, spring);
        connect(spring, &QVariantAnimation::valueChanged, this, [this, row](const QVariant& v) {
            const qreal level = v.toDouble();
            if (hoverLevels_.value(row, 0.0) == level) return;
            hoverLevels_.insert(row, level);
            update(rowRect(row).toAlignedRect());
        });
        connect(spring, &QAbstractAnimation::finished, this, [this, row] {
            // A card at rest without hover needs no spring.
            if (row != hoveredRow_ && hoverLevels_.value(row, 0.0) == 0.0) {
                hoverLevels_.remove(row);
                if (Spring* s = springs_.take(row)) s->deleteLater();
            }
        });
    }
    spring->animateTo(to);
}

void RecordList::setHovered(int row) {
    if (row == hoveredRow_) return;
    const int before = hoveredRow_;
    hoveredRow_ = row;
    animateHover(before, 0);
    animateHover(row, 1);
}

void RecordList::mouseMoveEvent(QMouseEvent* event) {
    const int row = rowAt(event->position());
    const bool onCard = row >= 0 && rows_[row].kind == Row::card &&
                        RecordCard::contains(rowRect(row), event->position());
    setHovered(onCard ? row : -1);
    setCursor(onCard ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void RecordList::leaveEvent(QEvent*) {
    setHovered(-1);
}

void RecordList::mousePressEvent(QMouseEvent* event) {
    pressedRow_ = -1;
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const int row = rowAt(event->position());
    if (row >= 0 && rows_[row].kind == Row::card &&
        RecordCard::contains(rowRect(row), event->position())) {
        pressedRow_ = row;
        focusRingShown_ = false;
        setFocusRow(row);
    }
}

void RecordList::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = std::exchange(pressedRow_, -1);
    if (event->button() != Qt::LeftButton || pressed < 0) return;
    const int row = rowAt(event->position());
    if (row == pressed && RecordCard::contains(rowRect(row), event->position())) press(row);
}

void RecordList::press(int row) {
    if (row < 0 || row >= rows_.size() || rows_[row].kind != Row::card) return;
    // A copy: the list may be rebuilt while the detail is open.
    const FocusRecord copy = record(row);
    emit opened(copy);
}

void RecordList::setFocusRow(int row) {
    if (row == focusRow_) return;
    const int before = focusRow_;
    focusRow_ = row;
    update(rowRect(before).toAlignedRect());
    update(rowRect(row).toAlignedRect());
    if (row >= 0) emit wantsVisible(rowRect(row).toAlignedRect());
    if (row >= 0 && hasFocus() && QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(row);
        QAccessible::updateAccessibility(&focus);
    }
}

void RecordList::moveFocus(int step) {
    if (rows_.isEmpty()) return;
    int row = focusRow_;
    if (row < 0) {
        row = cardRow(0);
    } else {
        for (int i = row + step; i >= 0 && i < rows_.size(); i += step) {
            if (rows_[i].kind == Row::card) {
                row = i;
                break;
            }
        }
    }
    focusRingShown_ = true;
    if (row == focusRow_) {
        update(rowRect(row).toAlignedRect());
        return;
    }
    setFocusRow(row);
}

void RecordList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            moveFocus(-1);
            return;
        case Qt::Key_Down:
            moveFocus(1);
            return;
        case Qt::Key_Home:
            focusRingShown_ = true;
            setFocusRow(cardRow(0));
            return;
        case Qt::Key_End:
            for (int i = int(rows_.size()) - 1; i >= 0; --i) {
                if (rows_[i].kind == Row::card) {
                    focusRingShown_ = true;
                    setFocusRow(i);
                    break;
                }
            }
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (focusRow_ >= 0) {
                press(focusRow_);
                return;
            }
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

void RecordList::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason) focusRingShown_ = true;
    if (focusRow_ < 0 && event->reason() != Qt::MouseFocusReason) {
        setFocusRow(cardRow(0));
    } else if (focusRow_ >= 0) {
        update(rowRect(focusRow_).toAlignedRect());
        if (QAccessible::isActive()) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(focusRow_);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

void RecordList::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (focusRow_ >= 0) update(rowRect(focusRow_).toAlignedRect());
}

}  // namespace tolvi
