#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

namespace tolvi {

class AppIcons;

// An application's icon as a square tile: its icon when one is found, else
// a tile of its colour lettered with the first character of its name; a
// sleeping moon for time that belongs to no application. Left out of
// accessibility: the name beside it says what it shows.
class AppIconView : public QWidget {
    Q_OBJECT
public:
    // `size`: the edge in pixels. `icons`: where icons are found; the shared
    // ones when none is given.
    AppIconView(QString app, QColor color, qreal size, QWidget* parent = nullptr,
                AppIcons* icons = nullptr);

    // Draws the tile of `app` filling `frame` (a square); `colors` gives the
    // foreground of the moon tile.
    static void paint(QPainter& painter, const QRectF& frame, const QString& app,
                      const QColor& color, const QPalette& colors, AppIcons& icons);
    // The letter on the tile: the first user-perceived character of the
    // name's label, "?" for an empty one.
    static QString letter(const QString& app);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString app_;
    QColor color_;
    qreal size_;
    AppIcons* icons_;
};

}  // namespace tolvi
