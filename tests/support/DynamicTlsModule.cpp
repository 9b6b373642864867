// A loaded module with a thread-local slot of its own, whose block the
// dynamic linker allocates on a thread's first touch.
thread_local void* tolviDynamicTlsSlot = nullptr;

extern "C" __attribute__((visibility("default"))) void** tolviDynamicTlsSlotAddress() {
    return &tolviDynamicTlsSlot;
}
