#include "Shared/Sound/SoundButton.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>

#include "Shared/Sound/PressableStyle.h"
#include "Shared/Sound/SoundAccessibility.h"

namespace tolvi {

SoundButton::SoundButton(QWidget* parent)
    : QAbstractButton(parent), press_(new PressableStyle(this)) {
    SoundAccessibility::install();
    setFocusPolicy(Qt::TabFocus);
}

void SoundButton::setAccessibleValue(const QString& value) {
    if (value_ == value) return;
    value_ = value;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

void SoundButton::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void SoundButton::keyPressEvent(QKeyEvent* event) {
    // Space presses through QAbstractButton; Enter presses at once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (isEnabled()) click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SoundButton::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = event->reason() == Qt::TabFocusReason ||
                     event->reason() == Qt::BacktabFocusReason ||
                     event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

}  // namespace tolvi
