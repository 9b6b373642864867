#pragma once

#include <QListView>
#include <QTimer>
#include <optional>

#include "Core/LoopTrack.h"

class QGraphicsOpacityEffect;

namespace tolvi {

class QueueRows;
class TolviModel;

// The tracks of the chosen group as a list: per row a 40 px cover, the title
// over the composer, and the track's length, or for the current track while
// sound is audible an animated waveform; the current row is highlighted.
// Pressing a row (or Enter or Space on it) chooses its track through the
// model, which pauses the track that plays. Rows are painted, and made only
// as they scroll into view. When it comes into view the list centres the
// current row once; it does not follow later changes by itself.
class TrackQueue : public QListView {
    Q_OBJECT
public:
    explicit TrackQueue(TolviModel& model, QWidget* parent = nullptr);

    // The tracks in their rows.
    QList<vorodudov::LoopTrack> tracks() const;
    // The highlighted row, -1 for none.
    int currentRow() const;
    // The waveform of the current row is moving.
    bool waveformRunning() const { return wave_.isActive(); }
    // How often the waveform's row was asked to repaint.
    int waveFrames() const { return waveFrames_; }
    // How much of the list shows, for fading it with the cover.
    void setOpacity(qreal opacity);
    qreal opacity() const;
    // Centres the current row, as when the list comes into view.
    void centreCurrent();

    static constexpr int kRowHeight = 50;
    static constexpr int kGap = 2;
    static constexpr int kPadding = 14;
    static constexpr int kWaveInterval = 125;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    friend class QueueDelegate;
    void choose(const QModelIndex& index);
    void updateWave();

    TolviModel& model_;
    QueueRows* rows_;
    QGraphicsOpacityEffect* effect_;
    QTimer wave_;
    int wavePhase_ = 0;
    int waveFrames_ = 0;
};

}  // namespace tolvi
