#pragma once

#include <QLineF>
#include <QList>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <optional>

#include "Core/LoopTrack.h"
#include "Linux/MiniPlayer/MiniPlayerRules.h"

namespace tolvi {

class MiniArtwork;
class MiniButton;
class MiniCloseDot;
class MiniPlayButton;
class MiniPlayerPanel;
class MiniProgress;
class MiniTitles;
class Spring;
class TolviModel;

// The content of the mini player window: a dark rounded tile over a blurred
// copy of the current cover, showing the timer and the sound of the session
// in one of three layouts chosen by its height (a bar, a card, a cover). Its
// window chrome (close dot, grips, "Open Tolvi", resize grip) shows only while
// the pointer is over it. Dragging the tile moves the window; dragging the
// grip in the bottom-right corner resizes it.
class MiniPlayer : public QWidget {
    Q_OBJECT
public:
    using Layout = MiniPlayerRules::Layout;

    MiniPlayer(TolviModel& model, MiniArtwork& artwork, MiniPlayerPanel& panel,
               QWidget* parent = nullptr);
    ~MiniPlayer() override;

    Layout layout() const { return layout_; }
    bool hovering() const { return hovering_; }
    // Where the resize grip takes hold, in this widget.
    QRect gripRect() const;
    // Whether the window is cut to the tile's rounded shape (no compositor):
    // the grip's strokes then move in from the corner, inside the cut.
    void setCutToShape(bool cut);
    bool cutToShape() const { return cutToShape_; }
    // The grip's two strokes, in this widget.
    QList<QLineF> gripStrokes() const;
    // The area the progress readout covers, empty in the bar.
    QRect progressRect() const;
    // Ends every running animation (for pictures and tests).
    void finishAnimations();
    // What was painted since the last call, in the tile's coordinates (for
    // measurements of a clock step).
    static QRegion takePaintedRegion();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);
    void relayout();
    void layoutControls(const QRect& row, int diameter);
    void refreshClock();
    void refreshSession();
    void refreshSound();
    void refreshCover();
    void paintBackdrop(QPainter& painter);
    void paintArtPanel(QPainter& painter);
    void paintGrip(QPainter& painter, const QRectF& box, int columns, int rows, qreal opacity);
    QPixmap artPanelPicture(const QSize& size);
    QPixmap thumbnailPicture(int side, qreal radius);
    std::optional<vorodudov::LoopTrack> track() const;

    TolviModel& model_;
    MiniArtwork& artwork_;
    MiniPlayerPanel& panel_;
    Layout layout_ = Layout::cover;
    bool hovering_ = false;
    // A control holds the keyboard, come by Tab: the chrome shows as on hover.
    bool keyboardInside_ = false;
    bool cutToShape_ = false;
    qreal hover_ = 0;
    Spring* hoverSpring_;
    qreal running_ = 0;
    Spring* runningSpring_;
    qreal artFade_ = 1;
    Spring* artSpring_;

    MiniCloseDot* close_;
    MiniButton* openBar_;
    MiniButton* openChrome_;
    MiniButton* sound_;
    MiniButton* previous_;
    MiniPlayButton* play_;
    MiniButton* next_;
    MiniButton* reset_;
    MiniTitles* titles_;
    MiniProgress* progress_;

    // What is drawn now, to repaint only on a change.
    QString coverName_;
    QString trackID_;
    QRect thumbRect_;
    QRectF barGrip_;
    QRectF chromeGrip_;
    QRect artRect_;
    QPixmap backdrop_;
    QPixmap artPanel_;
    QPixmap oldArtPanel_;
    QPixmap thumbnail_;

    // The gesture under way.
    enum class Gesture { none, pending, moving, resizing };
    Gesture gesture_ = Gesture::none;
    QPoint pressPoint_;
};

}  // namespace tolvi
