#pragma once

#include <QIcon>
#include <QString>

namespace tolvi {

// Where the views find the icon of an application from the name the activity
// recorder gave it. One implementation per desktop, one fake for tests. Main
// thread only; a null icon means none was found.
class AppIconSource {
public:
    virtual ~AppIconSource() = default;

    // The icon of the first running application of that name, named the way
    // the recorder names the application in front. Only that first one is
    // asked: its desktop entry's icon, else the picture its window carries.
    virtual QIcon runningApplicationIcon(const QString& name) = 0;
    // The icon of the first installed application whose localized name is
    // `name`, in the order the desktop searches its application folders.
    virtual QIcon installedApplicationIcon(const QString& name) = 0;
};

}  // namespace tolvi
