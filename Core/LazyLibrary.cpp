#include "Core/LazyLibrary.h"

#include <dlfcn.h>

#include <QLoggingCategory>

namespace vorodudov {

namespace {
Q_LOGGING_CATEGORY(lcLibraries, "libraries")
}  // namespace

void* LazyLibrary::symbol(const char* name) {
    std::call_once(opened_, [this] {
        handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) qCWarning(lcLibraries, "%s could not be opened: %s", soname_, dlerror());
    });
    if (handle_ == nullptr) return nullptr;
    void* found = dlsym(handle_, name);
    if (found == nullptr) qCWarning(lcLibraries, "%s has no %s", soname_, name);
    return found;
}

}  // namespace vorodudov
