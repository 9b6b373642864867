#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

namespace tolvi {

class AppIconSource;

// Finds and remembers the icon of an application by its name, for the life of
// the process: hits and misses alike are asked of the desktop once. Main
// thread only.
class AppIcons {
public:
    explicit AppIcons(AppIconSource* source = nullptr) : source_(source) {}

    // The one the views use. Without a source (set once at start, before any
    // view asks) nothing is ever found.
    static AppIcons& shared();
    void setSource(AppIconSource* source) { source_ = source; }

    // The icon of the application named `name`; a null icon when none is
    // known. Tolvi's own and the unobserved names are never an application's.
    QIcon icon(const QString& name);

private:
    AppIconSource* source_;
    QHash<QString, QIcon> cache_;
};

}  // namespace tolvi
