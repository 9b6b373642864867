#pragma once

#include "Linux/Platform/X11/X11Workspace.h"

namespace tolvi::test {

// A workspace that looks no application up and reads no translations.
inline X11Workspace::Options bareWorkspace() {
    X11Workspace::Options options;
    options.applicationDirs = QStringList();
    options.messagesLocale = QStringLiteral("C");
    options.ownDesktopId = QString();
    return options;
}

}  // namespace tolvi::test
