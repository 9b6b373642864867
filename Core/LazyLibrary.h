#pragma once

#include <QByteArray>
#include <mutex>

namespace vorodudov {

// A system library opened at its first use, by its soname, so that a process
// that never needs it never maps it (libcrypto for hashes, libsodium for
// signatures). Never closed. Any thread.
class LazyLibrary {
public:
    explicit LazyLibrary(const char* soname) : soname_(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Sets `function` to the library's function `name`, opening the library
    // the first time; to null when the library or the function is missing
    // (said in the log).
    template <class Function>
    void resolve(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(symbol(name));
    }

private:
    void* symbol(const char* name);

    const char* soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
};

}  // namespace vorodudov
