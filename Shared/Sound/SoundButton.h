#pragma once

#include <QAbstractButton>

namespace tolvi {

class PressableStyle;

// The base of the sound views' painted buttons: the press feedback of
// PressableStyle, Tab focus, Space or Enter to press, and for assistive
// technology a button with an optional value ("On") and, for buttons that
// stand for a choice, a selected state.
class SoundButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SoundButton(QWidget* parent = nullptr);

    PressableStyle* press() const { return press_; }

    QString accessibleValue() const { return value_; }
    void setAccessibleValue(const QString& value);

    // Whether the button stands for one of several choices.
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    // Focus came from the keyboard: the button draws its focus ring. Focus a
    // window hands its first button when it opens draws none.
    bool showsFocus() const { return hasFocus() && keyboardFocus_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    PressableStyle* press_;
    QString value_;
    bool selectable_ = false;
    bool selected_ = false;
    bool keyboardFocus_ = false;
};

}  // namespace tolvi
