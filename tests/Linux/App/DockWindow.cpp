// A panel as a desktop has one: a dock window along the bottom edge of the
// screen that reserves its height with _NET_WM_STRUT_PARTIAL. Prints its
// window id once it is mapped and stays until it is ended.
//
//   tolvi_dock_window HEIGHT
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

int main(int argc, char** argv) {
    const int height = argc > 1 ? std::atoi(argv[1]) : 30;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int width = screen->width_in_pixels;
    const int top = screen->height_in_pixels - height;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->black_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, int16_t(top), uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL, values);
    const xcb_atom_t dock = intern(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern(c, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    // left, right, top, bottom, then the start and end of each edge's span.
    const uint32_t strut[12] = {0, 0, 0, uint32_t(height),   0, 0, 0, 0,
                                0, 0, 0, uint32_t(width - 1)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern(c, "_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    const uint32_t legacy[4] = {0, 0, 0, uint32_t(height)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                        32, 4, legacy);
    // A window manager still starting can drop a map request (openbox does,
    // after it has announced itself): ask again until the window is mapped.
    const uint32_t structure[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, structure);
    for (bool mapped = false; !mapped;) {
        xcb_map_window(c, w);
        xcb_flush(c);
        for (int waited = 0; !mapped && waited < 50; ++waited) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) mapped = true;
                std::free(event);
            }
            if (xcb_connection_has_error(c)) return 1;
            if (!mapped) usleep(10000);
        }
    }
    std::printf("%u\n", w);
    std::fflush(stdout);
    for (;;) pause();
}
