#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace tolvi {

// The timer panel's primary button: a prominent glass capsule in the phase's
// accent with a symbol and a title in white. The whole capsule takes clicks.
// Its title is its accessible name.
class StartButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit StartButton(bool compact, QWidget* parent = nullptr);

    // `title` is shown as it is (already in the interface language).
    void setLabel(const QString& title, const QString& symbol);
    QString symbol() const { return symbol_; }
    // 0 shows the focus accent, 1 the break accent, values between blend them.
    void setAccentMix(double mix);
    QColor accent() const;
    void setCompact(bool compact);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kHeight = 44;
    static constexpr int kFontSize = 14;
    static constexpr int kSymbolSize = 14;
    static constexpr int kSymbolGap = 6;
    static constexpr int kSidePadding = 18;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int contentWidth() const;

    bool compact_;
    QString symbol_;
    double mix_ = 0;
    bool hovered_ = false;
};

}  // namespace tolvi
