#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

#include "Shared/History/AppPalette.h"
#include "Shared/History/FlowSegment.h"

class QPainter;

namespace tolvi {

// A record's segments as a thin proportional strip with round ends: each
// application's stretches in its colour, gaps in time showing the track.
// To assistive technology it is one element: "Activity Flow" (or the name
// set with setAccessibleName), its value the leading applications' times.
class FlowStrip : public QWidget {
    Q_OBJECT
public:
    // `height` in pixels; callers pass 10, 8 or 6.
    FlowStrip(QList<FlowSegment> segments, AppPalette palette, qreal height,
              QWidget* parent = nullptr);

    const QList<FlowSegment>& segments() const { return segments_; }
    const AppPalette& appPalette() const { return palette_; }
    void setSegments(QList<FlowSegment> segments, AppPalette palette);

    // The accessible name: the one set, else "Activity Flow" in the interface language.
    QString spokenName() const;

    // The four applications with the most time, most first (equal times in
    // the order they first appear), each as its label and its duration.
    static QString spoken(const QList<FlowSegment>& segments);

    // Where each segment is filled in a strip `width` wide and `height` high,
    // in list order (later over earlier). Segments that land nowhere (a time
    // that is not finite) are left out.
    struct Bar {
        qsizetype index;
        QRectF rect;
    };
    static QList<Bar> bars(const QList<FlowSegment>& segments, qreal width, qreal height);

    // Draws the strip into `frame`; `primary` is the foreground colour.
    static void paint(QPainter& painter, const QRectF& frame, const QList<FlowSegment>& segments,
                      const AppPalette& palette, const QColor& primary);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<FlowSegment> segments_;
    AppPalette palette_;
    qreal height_;
};

}  // namespace tolvi
