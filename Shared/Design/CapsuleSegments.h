#pragma once

#include <QColor>
#include <QList>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

namespace tolvi {

class Spring;

// A capsule of labelled segments, one of them selected, the selection sliding
// from one to the other on a spring (0.2 s, 0.85). The owner decides what a
// press does: a press only reports the segment, and the selection moves when
// the owner sets it. For accessibility the capsule is a group named
// `accessibleName` and each segment a radio button, the selected one checked.
//
// Look: segments 2 apart inside a 3 px margin on a capsule of the text colour
// at 6 %; a segment is its label (12 px, semibold when selected) with 16 px
// on either side, 28 high. The selected one sits on a capsule with a soft
// shadow (black 10 %, radius 2, 1 down): white with accent text in a light
// palette, accent with white text in a dark one; the others use the
// secondary text colour.
class CapsuleSegments : public QWidget {
    Q_OBJECT
public:
    CapsuleSegments(const QStringList& labels, const QList<QColor>& accents,
                    const QString& accessibleName, QWidget* parent = nullptr);
    ~CapsuleSegments() override;

    int count() const { return static_cast<int>(segments_.size()); }
    int selected() const { return selected_; }
    // Moves the selection there with the spring (at once under Reduce Motion,
    // or when `animated` is false).
    void setSelected(int index, bool animated = true);
    // Where the selection capsule stands now, as a segment index (fractions while it slides).
    qreal selectionPosition() const { return position_; }

    void setLabels(const QStringList& labels);
    QAbstractButton* segment(int index) const;
    // A segment's area, in this widget.
    QRect segmentRect(int index) const;
    // The selection capsule where it stands now.
    QRectF selectionRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kMargin = 3;
    static constexpr int kSpacing = 2;
    static constexpr int kSegmentHeight = 28;
    static constexpr int kSidePadding = 16;

signals:
    // A segment was pressed (anywhere in its part of the capsule).
    void segmentPressed(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Segment;
    void layoutSegments();
    int segmentWidth(int index) const;
    int nearestSegment(const QPoint& point) const;

    QList<Segment*> segments_;
    QList<QColor> accents_;
    int selected_ = 0;
    qreal position_ = 0;
    Spring* slide_;
    int pressedIn_ = -1;
};

}  // namespace tolvi
