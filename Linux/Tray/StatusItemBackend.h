#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

namespace tolvi {

// What the desktop's tray shows of Tolvi, whatever the tray speaks: the
// picture, the title, the tooltip and the time label, and the clicks it
// reports. The status item gives each value only when it changed.
class StatusItemBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Puts the item into the tray; false when the tray refused it.
    virtual bool show() = 0;
    // Takes the item out of the tray.
    virtual void hide() = 0;
    virtual bool visible() const = 0;

    // The picture at 1x and 2x.
    virtual void setIcon(const QImage& scale1, const QImage& scale2) = 0;
    // Of the animation's frames, every n-th is shown.
    virtual int frameStep() const { return 1; }
    // Whether the tray behind the picture is light, where the tray tells
    // (`trayLookChanged` when that changes); none: the colour scheme decides.
    virtual std::optional<bool> trayLight() const { return std::nullopt; }
    virtual void setTitle(const QString& title) = 0;
    virtual void setToolTip(const QString& title, const QString& text) = 0;
    // The text beside the picture, where the tray shows one; `guide` is the
    // widest text it will hold, so the tray can keep its width.
    virtual void setLabel(const QString& label, const QString& guide) = 0;

    // Where the item sits on the screen, when the tray says.
    virtual std::optional<QRect> geometry() const { return std::nullopt; }

signals:
    // A click on the item, at the point the tray reports (none: unknown).
    void activated(std::optional<QPoint> point);
    // The tray asked for the item's menu at `point`.
    void contextMenuRequested(std::optional<QPoint> point);
    // The tray went away or came back, so the item may need to be put in again.
    void hostChanged();
    // `trayLight()` changed.
    void trayLookChanged();
};

}  // namespace tolvi
