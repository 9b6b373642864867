#include "Shared/History/AppIcons.h"

#include "Core/FocusRecord.h"
#include "Shared/Engine/AppIconSource.h"

namespace tolvi {

using vorodudov::ActivityName;

AppIcons& AppIcons::shared() {
    static AppIcons icons;
    return icons;
}

QIcon AppIcons::icon(const QString& name) {
    if (const auto it = cache_.constFind(name); it != cache_.constEnd()) return *it;
    QIcon found;
    // Reserved names are written by Tolvi, never by an application, so no
    // window or entry that happens to carry one may lend it an icon.
    if (source_ && !ActivityName::isTolvi(name) && !ActivityName::isUnobserved(name)) {
        found = source_->runningApplicationIcon(name);
        if (found.isNull()) found = source_->installedApplicationIcon(name);
    }
    cache_.insert(name, found);
    return found;
}

}  // namespace tolvi
