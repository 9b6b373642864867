#pragma once

#include <memory>
#include <vector>

#include "Linux/Platform/Wayland/FrontWindowSource.h"

struct wl_array;
struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

class QSocketNotifier;

namespace tolvi {

// The window in front on wlroots compositors (sway, Hyprland, labwc, river,
// Wayfire): their foreign toplevel list tells every toplevel's application id,
// title and state, and the activated one is in front. A Wayland client of its
// own on a connection of its own, read on the main thread when the socket has
// data; nothing is polled.
class WlrToplevelSource final : public FrontWindowSource {
    Q_OBJECT
public:
    // Takes the connection. The source when the compositor offers the list,
    // with the toplevels that exist already read; else null, and the
    // connection is closed.
    static std::unique_ptr<WlrToplevelSource> create(wl_display* display);
    ~WlrToplevelSource() override;

    std::optional<FrontWindow> front() const override { return front_; }
    Workspace::Reach reach() const override;
    // The list tells every title change of every window all the same; while
    // titles are not wanted they are dropped here and change nothing.
    void followTitles(bool follow) override;

    // The toplevels known now.
    std::size_t toplevelCount() const { return toplevels_.size(); }

    // Handles what the compositor has sent; runs when the socket has data.
    void readEvents();

private:
    struct Toplevel {
        WlrToplevelSource* source = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        // As sent since the last done event, and as of that event.
        FrontWindow pending, current;
        bool pendingActivated = false;
        bool activated = false;
        // When it last became activated; the latest activated one is in front.
        std::uint64_t activatedAt = 0;
    };

    WlrToplevelSource(wl_display* display, wl_registry* registry);
    void bind(std::uint32_t name, std::uint32_t version);
    void update();
    void fail();
    void forget(Toplevel* toplevel);

    static void global(void* data, wl_registry* registry, std::uint32_t name,
                       const char* interface, std::uint32_t version);
    static void globalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1* manager,
                         zwlr_foreign_toplevel_handle_v1* handle);
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1* manager);
    static void title(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* title);
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId);
    static void state(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* state);
    static void done(void* data, zwlr_foreign_toplevel_handle_v1* handle);
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle);

    wl_display* display_;
    wl_registry* registry_;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    // Every toplevel; each handle's user data points at its entry.
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
    std::uint64_t activations_ = 0;
    bool changed_ = false;
    bool failed_ = false;
    bool titles_ = false;
    std::optional<FrontWindow> front_;
};

}  // namespace tolvi
