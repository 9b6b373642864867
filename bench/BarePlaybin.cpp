// A bare GStreamer playbin playing one file to its end, the yardstick of the
// audio benchmark's music figures: what the pipeline alone costs, without Qt
// Multimedia around it. Usage: tolvi_bare_playbin URI
//
// GStreamer's development headers need not be installed where the benchmark
// runs: the few calls made are looked up in the run-time libraries that Qt
// Multimedia loads too.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

namespace {

// GST_STATE_PLAYING and GST_STATE_CHANGE_FAILURE.
constexpr int statePlaying = 4;
constexpr int changeFailure = 0;

template <typename Function>
Function lookUp(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s URI\n", argv[0]);
        return 2;
    }
    void* gstreamer = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    void* gobject = dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!gstreamer || !gobject) {
        std::fprintf(stderr, "GStreamer is not installed: %s\n", dlerror());
        return 1;
    }
    using Init = void (*)(int*, char***);
    using Make = void* (*)(const char*, const char*);
    using Set = void (*)(void*, const char*, ...);
    using SetState = int (*)(void*, int);
    const auto init = lookUp<Init>(gstreamer, "gst_init");
    const auto make = lookUp<Make>(gstreamer, "gst_element_factory_make");
    const auto setState = lookUp<SetState>(gstreamer, "gst_element_set_state");
    const auto set = lookUp<Set>(gobject, "g_object_set");
    if (!init || !make || !setState || !set) {
        std::fprintf(stderr, "GStreamer lacks a function this program calls\n");
        return 1;
    }
    init(nullptr, nullptr);
    void* playbin = make("playbin", nullptr);
    if (!playbin) {
        std::fprintf(stderr, "no playbin: gstreamer1.0-plugins-base is missing\n");
        return 1;
    }
    set(playbin, "uri", argv[1], nullptr);
    if (setState(playbin, statePlaying) == changeFailure) {
        std::fprintf(stderr, "playbin did not start\n");
        return 1;
    }
    // The pipeline's own threads play; this one only waits to be stopped.
    for (;;) pause();
}
