#include "Linux/Platform/Modules.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolvi {

QStringList moduleFolders() {
    QStringList folders;
    const QString executable = QCoreApplication::instance() != nullptr
                                   ? QCoreApplication::applicationDirPath()
                                   : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!executable.isEmpty()) folders << executable;
    // The build tree's module only for programs of that build tree: an
    // installed Tolvi never picks up a module built with other options.
    const QString buildTree = QStringLiteral(TOLVI_BUILD_TREE);
    if (!executable.isEmpty() &&
        (executable == buildTree || executable.startsWith(buildTree + QLatin1Char('/')))) {
        folders << QStringLiteral(TOLVI_MODULE_DIR_BUILD);
    }
    folders << QStringLiteral(TOLVI_MODULE_DIR_INSTALL);
    folders.removeDuplicates();
    return folders;
}

QString findModule(const QString& fileName, const QStringList& folders) {
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(fileName));
        if (file.isFile()) return file.absoluteFilePath();
    }
    return {};
}

bool isModuleLoaded(const QString& path) {
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

}  // namespace tolvi
