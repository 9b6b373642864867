// The exit leak check of a test process that holds dynamic TLS where GCC 12's
// sanitizer runtime misreads it (see scripts/test-desktop.sh): the block of a
// loaded module allocated 16 bytes past a page boundary. The process must end
// with its leak check done, so this passes only when the test desktop's
// options keep that runtime from scanning a bogus range.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

// Kept reachable, so the leak check has nothing of ours to report.
std::array<void*, 4096> padding{};

TEST(TestDesktopLeakCheck, EndsWithADynamicTlsBlockJustPastAPageBoundary) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only the sanitizer runtime reads dynamic TLS blocks";
#else
    void* module = dlopen(TOLVI_DYNAMIC_TLS_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using SlotAddress = void** (*)();
    auto slotAddress = reinterpret_cast<SlotAddress>(dlsym(module, "tolviDynamicTlsSlotAddress"));
    ASSERT_NE(slotAddress, nullptr) << dlerror();

    // The allocator hands out blocks of one size from a thread's cache in
    // order: stop one block before the offset, so the dynamic linker's
    // block for the slot lands on it.
    constexpr std::uintptr_t page = 4096, header = 16, step = 32;
    bool placed = false;
    for (void*& block : padding) {
        block = std::malloc(sizeof(void*));
        if ((reinterpret_cast<std::uintptr_t>(block) + step) % page == header) {
            placed = true;
            break;
        }
    }
    ASSERT_TRUE(placed);
    void** slot = slotAddress();
    // Without this, the test reproduces nothing: the allocator's layout changed.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot) % page, header)
        << "the TLS block did not land where the runtime misreads it";
#endif
}

}  // namespace
