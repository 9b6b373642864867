#pragma once

#include <QAbstractButton>
#include <QString>
#include <functional>

#include "Shared/Design/Glass.h"

namespace tolvi {

// A symbol centred on a glass circle inside a square that takes clicks
// everywhere, corners included. `title` (a text key, looked up in the
// interface language) is its accessible name and tooltip. Disabled, the
// symbol is drawn in the tertiary colour and the button takes no input.
class GlassCircleButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        int side = 44;             // the square that takes clicks
        qreal symbolSize = 17;     // the symbol's box
        bool interactive = false;  // the glass lightens under the pointer and when pressed
    };

    GlassCircleButton(const QString& title, const QString& symbol, Look look,
                      std::function<void()> action, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    void setTitle(const QString& title);

    QSize sizeHint() const override { return {look_.side, look_.side}; }
    // The glass fill's state now.
    Glass::Interaction interaction() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString symbol_;
    Look look_;
    bool hovered_ = false;
};

// The round icon button of the timer panel: a 17 px symbol in the text
// colour on a 44 px glass circle.
class GlassIconButton : public GlassCircleButton {
    Q_OBJECT
public:
    GlassIconButton(const QString& title, const QString& symbol, std::function<void()> action,
                    QWidget* parent = nullptr);
};

}  // namespace tolvi
