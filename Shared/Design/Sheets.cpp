#include "Shared/Design/Sheets.h"

#include <QApplication>
#include <QWidget>

namespace tolvi::Sheets {

namespace {
bool isSheet(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Dialog || type == Qt::Sheet) && window->parentWidget();
}
}  // namespace

QWidget* owner(QWidget* window) {
    if (!window) return nullptr;
    window = window->window();
    while (isSheet(window)) window = window->parentWidget()->window();
    return window;
}

bool inFront(const QWidget* window) {
    if (!window) return false;
    QWidget* active = QApplication::activeWindow();
    return active && owner(active) == window->window();
}

}  // namespace tolvi::Sheets
