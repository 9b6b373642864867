#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace tolvi {

class AppIcons;

// The timer dial's note on the arc under the pointer: the application's icon,
// its name and how long the whole span lasted, in a glass capsule whose
// bottom edge stands 12 px above the pointer. It lies over the panel, may
// reach past the dial, takes no pointer events, fades in and out and is not
// read by assistive technology (the dial speaks for itself).
class DialTooltip : public QWidget {
    Q_OBJECT
public:
    explicit DialTooltip(QWidget* host, AppIcons* icons = nullptr);

    // Shows (or moves) the note for `app` over `pointer`, given in the host's coordinates.
    void present(const QString& app, const QColor& color, double seconds, QPoint pointer);
    // Fades the note out.
    void dismiss();
    // Names the same span again, in the interface language as it is now.
    void relabel();
    // Whether the note is shown or fading in (false once it is fading out).
    bool presented() const { return presented_; }

    QString app() const { return app_; }
    QString nameText() const { return name_; }
    QString durationText() const { return duration_; }
    qreal opacity() const { return opacity_; }

    QSize sizeHint() const override;

    static constexpr int kIconSize = 16;
    static constexpr int kSpacing = 7;
    static constexpr int kPaddingX = 10;
    static constexpr int kPaddingY = 6;
    static constexpr int kAbovePointer = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fadeTo(qreal target);
    QFont nameFont() const;
    QFont durationFont() const;

    AppIcons* icons_;
    QString app_;
    QColor color_;
    double seconds_ = 0;
    QString name_;
    QString duration_;
    bool presented_ = false;
    qreal opacity_ = 0;
    QVariantAnimation fade_;
};

}  // namespace tolvi
