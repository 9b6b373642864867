#pragma once

#include <QString>
#include <QStringList>

namespace tolvi {

// Tolvi's modules (libtolvi_*.so), loaded only when what they do is needed.

// Where they are looked for, in order: beside the executable, then (for
// programs of the build tree) the build tree's module folder, then the
// installation's bin folder.
QStringList moduleFolders();
// The file of the module `fileName` in the first of `folders` that holds it;
// empty when it is nowhere.
QString findModule(const QString& fileName, const QStringList& folders = moduleFolders());
// Whether the module at `path` is in memory now.
bool isModuleLoaded(const QString& path);

}  // namespace tolvi
