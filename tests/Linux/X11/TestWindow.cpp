// A window of another X client for the workspace and capture tests: it sets
// exactly the properties it is told to, shows lines of text drawn with Qt and
// prints its window id once it is mapped.
//
//   tolvi_x11_test_window [--title T] [--wm-name-only] [--class instance,class]
//       [--gtk-id ID] [--kde-file ID] [--net-pid] [--size WxH] [--type dialog|utility]
//       [--line TEXT]... [--also TITLE]... [--icon SIZE:RRGGBB[,SIZE:RRGGBB]...]
//       [--bogus-icon BYTES]
// --icon sets _NET_WM_ICON to square images of one colour each, in order;
// --bogus-icon sets a property of BYTES bytes whose first image claims far
// more pixels than follow.
// Each --also adds one more window of the same kind with that title; the ids
// are printed one a line, in order.
#include <unistd.h>
#include <xcb/xcb.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSysInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/TextPage.h"

namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void setText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
             const QByteArray& value) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, value.size(),
                        value.constData());
}

}  // namespace

int main(int argc, char** argv) {
    // Text is drawn into a picture; the window itself is plain XCB.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();

    QString title, gtkId, kdeFile, type;
    QStringList classHint, lines, also;
    bool wmNameOnly = false, netPid = false;
    int width = 800, height = 600;
    QList<std::uint32_t> icon;
    qint64 bogusBytes = 0;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == "--title")
            title = next, ++i;
        else if (a == "--wm-name-only")
            wmNameOnly = true;
        else if (a == "--class")
            classHint = next.split(','), ++i;
        else if (a == "--gtk-id")
            gtkId = next, ++i;
        else if (a == "--kde-file")
            kdeFile = next, ++i;
        else if (a == "--net-pid")
            netPid = true;
        else if (a == "--type")
            type = next, ++i;
        else if (a == "--line")
            lines << next, ++i;
        else if (a == "--also")
            also << next, ++i;
        else if (a == "--icon") {
            for (const QString& image : next.split(',')) {
                const std::uint32_t side = image.section(':', 0, 0).toUInt();
                const std::uint32_t argb =
                    0xff000000u | image.section(':', 1, 1).toUInt(nullptr, 16);
                icon << side << side;
                for (std::uint32_t i = 0; i < side * side; ++i) icon << argb;
            }
            ++i;
        } else if (a == "--bogus-icon")
            bogusBytes = next.toLongLong(), ++i;
        else if (a == "--size") {
            const QStringList wh = next.split('x');
            width = wh.value(0).toInt();
            height = wh.value(1).toInt();
            ++i;
        }
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t protocols = intern(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = intern(c, "WM_DELETE_WINDOW");
    QList<xcb_window_t> windows;
    const auto makeWindow = [&](const QString& title) {
        const xcb_window_t w = xcb_generate_id(c);
        const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

        if (!title.isEmpty()) {
            setText(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title.toLatin1());
            if (!wmNameOnly) setText(c, w, intern(c, "_NET_WM_NAME"), utf8, title.toUtf8());
        }
        if (classHint.size() == 2) {
            const QByteArray value =
                classHint[0].toLatin1() + '\0' + classHint[1].toLatin1() + '\0';
            setText(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, value);
        }
        if (!gtkId.isEmpty()) setText(c, w, intern(c, "_GTK_APPLICATION_ID"), utf8, gtkId.toUtf8());
        if (!kdeFile.isEmpty()) {
            setText(c, w, intern(c, "_KDE_NET_WM_DESKTOP_FILE"), utf8, kdeFile.toUtf8());
        }
        if (netPid) {
            const std::uint32_t pid = std::uint32_t(::getpid());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern(c, "_NET_WM_PID"),
                                XCB_ATOM_CARDINAL, 32, 1, &pid);
            setText(c, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING,
                    QSysInfo::machineHostName().toLatin1());
        }
        if (!type.isEmpty()) {
            const xcb_atom_t kind =
                intern(c, ("_NET_WM_WINDOW_TYPE_" + type.toUpper()).toLatin1().constData());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, intern(c, "_NET_WM_WINDOW_TYPE"),
                                XCB_ATOM_ATOM, 32, 1, &kind);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 1,
                            &deleteWindow);
        if (!icon.isEmpty() || bogusBytes > 0) {
            QList<std::uint32_t> values = icon;
            if (bogusBytes > 0) {
                values = QList<std::uint32_t>(bogusBytes / 4, 0xff00ff00u);
                values[0] = 4096;  // 4096 × 4096 pixels claimed
                values[1] = 4096;
            }
            // In pieces that fit one request each.
            const qsizetype piece = 60000;
            const xcb_atom_t netWmIcon = intern(c, "_NET_WM_ICON");
            for (qsizetype at = 0; at < values.size(); at += piece) {
                const qsizetype n = std::min(piece, values.size() - at);
                xcb_change_property(c, at == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND, w,
                                    netWmIcon, XCB_ATOM_CARDINAL, 32, std::uint32_t(n),
                                    values.constData() + at);
            }
        }

        // The lines, black on white, as the window's background: the server then
        // repaints it by itself whenever it is exposed.
        if (!lines.isEmpty() && screen->root_depth == 24) {
            const QImage picture = tolvi::test::textPage(lines, QSize(width, height));
            const xcb_pixmap_t pixmap = xcb_generate_id(c);
            xcb_create_pixmap(c, 24, pixmap, w, width, height);
            const xcb_gcontext_t gc = xcb_generate_id(c);
            xcb_create_gc(c, gc, pixmap, 0, nullptr);
            // Row bands that fit in one request.
            const int rowsPerRequest =
                std::max(1, int((xcb_get_maximum_request_length(c) * 4 - 64) / (width * 4)));
            for (int top = 0; top < height; top += rowsPerRequest) {
                const int rows = std::min(rowsPerRequest, height - top);
                xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, rows, 0, top, 0, 24,
                              std::uint32_t(rows * width * 4), picture.constScanLine(top));
            }
            xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXMAP, &pixmap);
        }

        windows << w;
    };
    makeWindow(title);
    for (const QString& t : also) makeWindow(t);
    for (xcb_window_t w : windows) xcb_map_window(c, w);
    xcb_flush(c);
    for (xcb_window_t w : windows) std::printf("%u\n", w);
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const auto kind = event->response_type & 0x7f;
        if (kind == XCB_EXPOSE) {
            const auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
            xcb_clear_area(c, 0, e->window, e->x, e->y, e->width, e->height);
            xcb_flush(c);
        } else if (kind == XCB_CLIENT_MESSAGE) {
            const auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (e->type == protocols && e->data.data32[0] == deleteWindow) {
                std::free(event);
                break;
            }
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
