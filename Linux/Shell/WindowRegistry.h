#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace tolvi {

// The application's windows by identifier ("studio", "settings"), the way
// scenes are opened and closed: open() makes a declared window when none is
// open, or brings the open one up; dismiss() closes it, and a closed window
// is gone with everything it held.
class WindowRegistry : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;

    using QObject::QObject;
    ~WindowRegistry() override;

    void declare(const QString& id, Factory make);

    // The window `id` shown, raised and activated; made first when none is
    // open. Nothing for an identifier that was never declared.
    QWidget* open(const QString& id);
    // Closes the window `id`, if one is open.
    void dismiss(const QString& id);
    // The open window `id`, or none.
    QWidget* window(const QString& id) const;
    QList<QWidget*> openWindows() const;

signals:
    // A window was made for `id` (before it first shows).
    void made(const QString& id, QWidget* window);

private:
    QHash<QString, Factory> factories_;
    QHash<QString, QPointer<QWidget>> windows_;
};

}  // namespace tolvi
