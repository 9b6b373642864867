#pragma once

#include <QFontDatabase>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tolvi::test {

// Loads the font database before a test draws text. Fontconfig (2.14) loses a
// few bytes of its own while it parses its configuration; they are not ours,
// so that one load is left out of the leak check.
inline void warmUpFonts() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler disabled;
#endif
    (void)QFontDatabase::families();
}

}  // namespace tolvi::test
