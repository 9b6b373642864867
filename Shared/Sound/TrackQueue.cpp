#include "Shared/Sound/TrackQueue.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "Core/AppLanguage.h"
#include "Core/MusicLibrary.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Sound/CoverArt.h"
#include "Shared/Sound/CoverCache.h"
#include "Shared/Sound/TrackProgress.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::LoopTrack;

// ---- the rows ----

// The playlist as list rows, with the state that marks the current one. Row
// covers are looked up when a row is first painted and kept until the
// playlist changes; a cover still being decoded is looked up again when it
// arrives.
class QueueRows : public QAbstractListModel {
public:
    explicit QueueRows(TolviModel& model, QObject* parent)
        : QAbstractListModel(parent), model_(model) {
        connect(&CoverCache::loads(), &CoverLoads::loaded, this,
                [this](const QString& path, bool ok) { fileRead(path, ok); });
        refresh();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(tracks_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= tracks_.size()) return {};
        const LoopTrack& track = tracks_.at(index.row());
        switch (role) {
            case Qt::DisplayRole:
                return track.title;
            case Qt::AccessibleTextRole: {
                const bool pauses = index.row() == current_ && sounding_;
                const QString key =
                    pauses ? QStringLiteral("%@, Pause") : QStringLiteral("%@, Play");
                return vorodudov::fill(vorodudov::appText(key), {track.title});
            }
            default:
                return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    void refresh() {
        const QList<LoopTrack> tracks = model_.playlist();
        const auto current = model_.currentTrack();
        int row = -1;
        if (current) {
            for (int i = 0; i < tracks.size(); ++i) {
                if (tracks.at(i).id == current->id) {
                    row = i;
                    break;
                }
            }
        }
        const bool playing = model_.playing();
        const bool sounding = playing || model_.streamRequested();
        // Only the words differ: titles and composers.
        const bool renamedOnly =
            tracks.size() == tracks_.size() &&
            std::equal(tracks.cbegin(), tracks.cend(), tracks_.cbegin(),
                       [](const LoopTrack& now, LoopTrack was) {
                           was.title = now.title;
                           was.composer = now.composer;
                           return was == now;
                       });
        if (renamedOnly && tracks != tracks_) {
            // The same tracks under new titles (a change of language): the
            // rows stay, and with them the list's place, the current row and
            // what a screen reader holds of them.
            tracks_ = tracks;
            renamed();
        } else if (tracks != tracks_) {
            beginResetModel();
            tracks_ = tracks;
            covers_.clear();
            waiting_.clear();
            failed_.clear();
            current_ = row;
            playing_ = playing;
            sounding_ = sounding;
            endResetModel();
            return;
        }
        if (row == current_ && playing == playing_ && sounding == sounding_) return;
        const int before = current_;
        current_ = row;
        playing_ = playing;
        sounding_ = sounding;
        for (int changed : {before, row}) {
            if (changed >= 0) emit dataChanged(index(changed), index(changed));
        }
    }

    // The language changed: the titles come anew with the catalog.
    void renamed() {
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
    }

    const LoopTrack& track(int row) const { return tracks_.at(row); }
    const QList<LoopTrack>& tracks() const { return tracks_; }
    int current() const { return current_; }
    bool playing() const { return playing_; }

    // The row's cover at 40 px square, corners rounded by 5, or null for the fill.
    QImage cover(int row, qreal dpr) {
        const QString name = CoverArt::coverName(tracks_.at(row));
        const QString key = name + QLatin1Char('@') + QString::number(dpr);
        if (const auto hit = covers_.constFind(key); hit != covers_.constEnd()) return *hit;
        const auto found =
            CoverArt::lookUp(model_, CoverArt::fileName(tracks_.at(row)), true, failed_);
        for (const QString& path : found.pending) waiting_.insert(path);
        QImage picture;
        if (!found.image.isNull()) {
            const int side = std::max(1, int(std::lround(40 * dpr)));
            const QImage& source = found.image;
            const int edge = std::min(source.width(), source.height());
            picture =
                source.copy((source.width() - edge) / 2, (source.height() - edge) / 2, edge, edge)
                    .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter mask(&picture);
            mask.setRenderHint(QPainter::Antialiasing);
            mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(0, 0, side, side), 5 * dpr, 5 * dpr);
            mask.fillPath(shape, Qt::black);
        }
        // What stands in for a file still being decoded is not kept.
        if (found.pending.isEmpty()) covers_.insert(key, picture);
        return picture;
    }

private:
    void fileRead(const QString& path, bool ok) {
        if (!waiting_.remove(path)) return;
        if (!ok) failed_.insert(path);
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
    }

    TolviModel& model_;
    QList<LoopTrack> tracks_;
    int current_ = -1;
    bool playing_ = false;
    bool sounding_ = false;
    QHash<QString, QImage> covers_;
    // Files being decoded for rows, and those that failed for this playlist.
    QSet<QString> waiting_;
    QSet<QString> failed_;
};

// ---- painting a row ----

class QueueDelegate : public QAbstractItemDelegate {
public:
    QueueDelegate(TrackQueue* view, QueueRows* rows)
        : QAbstractItemDelegate(view), view_(view), rows_(rows) {}

    // The row's own rectangle inside the list's padding and gaps.
    static QRect content(const QRect& item, int row, int count) {
        const int top = row == 0 ? TrackQueue::kPadding : 0;
        const int bottom = row == count - 1 ? TrackQueue::kPadding : TrackQueue::kGap;
        return item.adjusted(TrackQueue::kPadding, top, -TrackQueue::kPadding, -bottom);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int count = rows_->rowCount();
        const int top = index.row() == 0 ? TrackQueue::kPadding : 0;
        const int bottom = index.row() == count - 1 ? TrackQueue::kPadding : TrackQueue::kGap;
        return {1, top + TrackQueue::kRowHeight + bottom};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int row = index.row();
        const LoopTrack& track = rows_->track(row);
        const bool current = row == rows_->current();
        const QRectF box = content(option.rect, row, rows_->rowCount());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (current) {
            QPainterPath highlight;
            highlight.addRoundedRect(box, 8, 8);
            painter->fillPath(highlight, QColor::fromRgbF(1, 1, 1, 0.14f));
        }
        if ((option.state & QStyle::State_HasFocus) && view_->hasFocus()) {
            QPainterPath ring;
            ring.addRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
            painter->setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.6f), 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(ring);
        }

        // Cover: 40 × 40, radius 5, 8 from the left, 5 from the top.
        const QRectF art(box.left() + 8, box.top() + 5, 40, 40);
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QImage cover = rows_->cover(row, dpr);
        if (cover.isNull()) {
            QPainterPath shape;
            shape.addRoundedRect(art, 5, 5);
            painter->fillPath(shape, CoverArt::fillColor());
        } else {
            painter->drawImage(art, cover);
        }

        // The length, or the moving waveform, at the right.
        const qreal right = box.right() - 8 + 1;
        qreal trailing = right;
        const bool waving = current && rows_->playing();
        if (waving) {
            const QRectF wave(right - 12, box.center().y() - 6, 12, 12);
            paintWave(*painter, wave);
            trailing = wave.left();
        } else {
            const QFont font = uiFont(11, FontWeight::regular, true);
            const QString length = TrackProgress::clock(track.seconds);
            const qreal width = QFontMetricsF(font).horizontalAdvance(length);
            painter->setFont(font);
            painter->setPen(QColor::fromRgbF(1, 1, 1, 0.5f));
            const QRectF where(right - width, box.top(), width, box.height());
            painter->drawText(where, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                              length);
            trailing = where.left();
        }

        // Title over composer, centred beside the cover, at least 4 from the right item.
        const qreal left = art.right() + 12;
        const qreal width = std::max<qreal>(0, trailing - 4 - left);
        const QFont titleFont = uiFont(13, current ? FontWeight::semibold : FontWeight::regular);
        const QFontMetricsF titleMetrics(titleFont);
        const bool hasComposer = track.composer && !track.composer->isEmpty();
        const QFont composerFont = uiFont(11);
        const QFontMetricsF composerMetrics(composerFont);
        const qreal height =
            titleMetrics.height() + (hasComposer ? 2 + composerMetrics.height() : 0);
        qreal y = art.center().y() - height / 2;
        painter->setFont(titleFont);
        painter->setPen(current ? QColor(Qt::white) : QColor::fromRgbF(1, 1, 1, 0.85f));
        painter->drawText(QPointF(left, y + titleMetrics.ascent()),
                          titleMetrics.elidedText(track.title, Qt::ElideRight, width));
        if (hasComposer) {
            y += titleMetrics.height() + 2;
            painter->setFont(composerFont);
            painter->setPen(QColor::fromRgbF(1, 1, 1, 0.5f));
            painter->drawText(QPointF(left, y + composerMetrics.ascent()),
                              composerMetrics.elidedText(*track.composer, Qt::ElideRight, width));
        }
        painter->restore();
    }

private:
    // "waveform" with one band after another lit, the rest faint.
    void paintWave(QPainter& painter, const QRectF& box) const {
        constexpr int kBands = 4;
        const int lit = view_->wavePhase_ % (kBands + 1);
        const qreal band = box.width() / kBands;
        for (int i = 0; i < kBands; ++i) {
            painter.save();
            painter.setClipRect(
                QRectF(box.left() + i * band, box.top() - 1, band, box.height() + 2));
            painter.setOpacity(painter.opacity() * (i == lit ? 1.0 : 0.35));
            Symbols::paint(painter, box, QStringLiteral("waveform"), Qt::white);
            painter.restore();
        }
    }

    TrackQueue* view_;
    QueueRows* rows_;
};

// ---- the list ----

TrackQueue::TrackQueue(TolviModel& model, QWidget* parent)
    : QListView(parent), model_(model), rows_(new QueueRows(model, this)) {
    setModel(rows_);
    setItemDelegate(new QueueDelegate(this, rows_));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(kRowHeight / 2);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setSpacing(0);
    setMouseTracking(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);

    // The rows fade out at the top and bottom edges.
    effect_ = new QGraphicsOpacityEffect(viewport());
    QLinearGradient mask(0, 0, 0, 1);
    mask.setCoordinateMode(QGradient::ObjectBoundingMode);
    mask.setColorAt(0, Qt::transparent);
    mask.setColorAt(0.04, Qt::black);
    mask.setColorAt(0.94, Qt::black);
    mask.setColorAt(1, Qt::transparent);
    effect_->setOpacityMask(mask);
    effect_->setOpacity(1);
    viewport()->setGraphicsEffect(effect_);

    connect(this, &QAbstractItemView::clicked, this, &TrackQueue::choose);
    wave_.setInterval(kWaveInterval);
    connect(&wave_, &QTimer::timeout, this, [this] {
        ++wavePhase_;
        const int row = rows_->current();
        if (row < 0) return;
        ++waveFrames_;
        viewport()->update(visualRect(rows_->index(row)));
    });
    auto refresh = [this] {
        rows_->refresh();
        updateWave();
    };
    connect(&model_, &TolviModel::soundSelectionChanged, this, refresh);
    connect(&model_, &TolviModel::catalogChanged, this, refresh);
    connect(&model_, &TolviModel::playingChanged, this, refresh);
    connect(&model_, &TolviModel::streamRequestedChanged, this, refresh);
    connect(&model_.music(), &vorodudov::MusicLibrary::availableChanged, this, refresh);
    connect(&model_, &TolviModel::languageChanged, this, [this, refresh] {
        refresh();
        rows_->renamed();
    });
}

QList<LoopTrack> TrackQueue::tracks() const {
    return rows_->tracks();
}

int TrackQueue::currentRow() const {
    return rows_->current();
}

void TrackQueue::setOpacity(qreal opacity) {
    effect_->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

qreal TrackQueue::opacity() const {
    return effect_->opacity();
}

void TrackQueue::centreCurrent() {
    const int row = rows_->current();
    if (row < 0) return;
    scrollTo(rows_->index(row), QAbstractItemView::PositionAtCenter);
}

void TrackQueue::choose(const QModelIndex& index) {
    if (!index.isValid() || index.row() >= rows_->rowCount()) return;
    // Copied: choosing may change the rows.
    const LoopTrack track = rows_->track(index.row());
    model_.selectTrack(track);
}

void TrackQueue::updateWave() {
    const bool wanted = isVisible() && model_.playing() && rows_->current() >= 0;
    if (wanted == wave_.isActive()) return;
    if (wanted) {
        wave_.start();
    } else {
        wave_.stop();
    }
}

void TrackQueue::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    rows_->refresh();
    centreCurrent();
    updateWave();
}

void TrackQueue::hideEvent(QHideEvent* event) {
    QListView::hideEvent(event);
    wave_.stop();
}

void TrackQueue::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (currentIndex().isValid()) {
                choose(currentIndex());
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QListView::keyPressEvent(event);
}

void TrackQueue::focusInEvent(QFocusEvent* event) {
    // The keyboard starts on the highlighted row.
    if (!currentIndex().isValid() && rows_->current() >= 0) {
        setCurrentIndex(rows_->index(rows_->current()));
    }
    QListView::focusInEvent(event);
}

}  // namespace tolvi
