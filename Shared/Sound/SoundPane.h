#pragma once

#include <QWidget>
#include <functional>

#include "Shared/Sound/SoundPaneState.h"

class QAbstractButton;
class QLabel;
class QMenu;

namespace tolvi {

class Artwork;
class CoverArt;
class LoopChips;
class PlayerBlock;
class SoundButton;
class Spring;
class TolviModel;
class TrackQueue;

// The panel in which the user chooses and controls the sound: the group
// chips, the availability rows, the large cover (or the track queue in its
// place, as the stored flag "sound.queueVisible" says, shared by every pane)
// and the player block, or a short "No Sound" view for sound off; white on a
// dark backdrop of the blurred cover whatever the appearance. The studio
// window shows it at its side (no close action) and in the library sheet
// (`onClose` closes the sheet; Escape too).
class SoundPane : public QWidget {
    Q_OBJECT
public:
    explicit SoundPane(TolviModel& model, std::function<void()> onClose = {},
                       QWidget* parent = nullptr);

    // The close button, or none without `onClose`.
    QAbstractButton* closeButton() const;
    const SoundPaneState& state() const { return state_; }

    LoopChips* chips() const { return chips_; }
    PlayerBlock* player() const { return player_; }
    TrackQueue* queue() const { return queue_; }
    Artwork* cover() const { return cover_; }
    CoverArt& backdrop() const { return *backdrop_; }
    QWidget* offlineRow() const { return offlineRow_; }
    QWidget* downloadRow() const { return downloadRow_; }
    SoundButton* downloadButton() const { return downloadButton_; }
    QMenu* downloadMenu() const { return downloadMenu_; }
    QWidget* silence() const { return silence_; }
    QWidget* coverArea() const { return coverArea_; }
    // 0 shows the cover, 1 the queue; between while they cross-fade.
    qreal queueAmount() const { return queueAmount_; }
    // How many refreshes found something to change.
    int changes() const { return changes_; }

    // Computes the pane's state from the model and shows what differs.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const SoundPaneState& next);
    void relabel();
    void showArea(SoundPaneState::Area area, bool animated);
    void placeCoverArea();
    void setQueueAmount(qreal amount);

    TolviModel& model_;
    SoundPaneState state_;
    bool applied_ = false;
    int changes_ = 0;

    LoopChips* chips_;
    QWidget* offlineRow_;
    QWidget* offlineLabel_;
    QLabel* mixNote_;
    QWidget* downloadRow_;
    SoundButton* downloadButton_;
    QMenu* downloadMenu_;
    QWidget* coverArea_;
    Artwork* cover_;
    TrackQueue* queue_;
    QWidget* silence_;
    QLabel* silenceTitle_;
    QLabel* silenceLine_;
    PlayerBlock* player_;
    CoverArt* backdrop_;
    Spring* queueSpring_;
    qreal queueAmount_ = 0;
};

}  // namespace tolvi
