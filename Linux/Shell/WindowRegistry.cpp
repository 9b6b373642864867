#include "Linux/Shell/WindowRegistry.h"

#include "Shared/Design/ScreenFit.h"

namespace tolvi {

WindowRegistry::~WindowRegistry() {
    for (const QPointer<QWidget>& window : std::as_const(windows_)) delete window.data();
}

void WindowRegistry::declare(const QString& id, Factory make) {
    factories_.insert(id, std::move(make));
}

QWidget* WindowRegistry::open(const QString& id) {
    QWidget* window = this->window(id);
    if (!window) {
        const auto factory = factories_.constFind(id);
        if (factory == factories_.constEnd()) return nullptr;
        window = (*factory)();
        if (!window) return nullptr;
        window->setAttribute(Qt::WA_DeleteOnClose);
        windows_.insert(id, window);
        emit made(id, window);
        // Its first frame within the work area, on a small screen or a large scale too.
        ScreenFit::fitFirstFrame(window);
    }
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void WindowRegistry::dismiss(const QString& id) {
    if (QWidget* window = this->window(id)) window->close();
}

QWidget* WindowRegistry::window(const QString& id) const {
    return windows_.value(id).data();
}

QList<QWidget*> WindowRegistry::openWindows() const {
    QList<QWidget*> open;
    for (const QPointer<QWidget>& window : windows_) {
        if (window) open << window.data();
    }
    return open;
}

}  // namespace tolvi
