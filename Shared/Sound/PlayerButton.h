#pragma once

#include <functional>

#include "Shared/Sound/SoundButton.h"

namespace tolvi {

// The round symbol button of the sound views, drawn white over their dark
// backdrop: the symbol at `size` px, clayOnArt while `active` (with a 4 px dot
// of it 4 px above the bottom), else white at 90 % (35 % disabled; an active
// button keeps its colour when disabled), in a 44 × 44 square that takes
// clicks, with the press feedback of PressableStyle. `title` (a text key) is
// its accessible name and tooltip; an option's state is its accessible value.
class PlayerButton : public SoundButton {
    Q_OBJECT
public:
    PlayerButton(const QString& title, const QString& symbol, qreal size, bool active,
                 std::function<void()> action, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setTitle(const QString& title);
    bool active() const { return active_; }
    void setActive(bool active);
    // The symbol's colour now.
    QColor ink() const;

    QSize sizeHint() const override { return {kSide, kSide}; }

    static constexpr int kSide = 44;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal size_;
    bool active_;
};

}  // namespace tolvi
