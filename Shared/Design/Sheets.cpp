#include "Shared/Design/Sheets.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace tolvi::Sheets {

namespace {
bool belongsToParent(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Dialog || type == Qt::Sheet || type == Qt::Popup) && window->parentWidget();
}
}  // namespace

QWidget* owner(QWidget* window) {
    if (!window) return nullptr;
    window = window->window();
    while (belongsToParent(window)) window = window->parentWidget()->window();
    return window;
}

QWidget* activeWindow() {
    QWindow* focus = QGuiApplication::focusWindow();
    if (!focus) return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == focus) return top;
    }
    return QApplication::activeWindow();
}

bool inFront(const QWidget* window) {
    if (!window) return false;
    QWidget* active = activeWindow();
    return active && owner(active) == window->window();
}

}  // namespace tolvi::Sheets
