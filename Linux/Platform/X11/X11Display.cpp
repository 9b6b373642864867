#include "Linux/Platform/X11/X11Display.h"

#include "Linux/Platform/X11/CompoundText.h"

#include <xcb/res.h>

#include <QStringDecoder>
#include <QSysInfo>
#include <QtGlobal>
#include <cstdlib>
#include <cstring>

namespace tolvi {

namespace {

constexpr const char* kAtomNames[X11Display::AtomCount] = {
    "_NET_ACTIVE_WINDOW",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "UTF8_STRING",
    "COMPOUND_TEXT",
    "_GTK_APPLICATION_ID",
    "_KDE_NET_WM_DESKTOP_FILE",
    "_NET_CLIENT_LIST",
    "_NET_WM_ICON",
};

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace

bool X11Display::waylandSession() {
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE")
                   .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<X11Display> X11Display::open() {
    if (waylandSession() || qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (connection == nullptr) return nullptr;
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    std::unique_ptr<X11Display> display(new X11Display(connection, it.data->root));

    xcb_intern_atom_cookie_t cookies[AtomCount];
    for (int i = 0; i < AtomCount; ++i) {
        cookies[i] = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(kAtomNames[i])),
                                     kAtomNames[i]);
    }
    for (int i = 0; i < AtomCount; ++i) {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, cookies[i], nullptr));
        if (!reply) return nullptr;
        display->atoms_[i] = reply->atom;
    }

    const xcb_query_extension_reply_t* res = xcb_get_extension_data(connection, &xcb_res_id);
    if (res != nullptr && res->present) {
        Reply<xcb_res_query_version_reply_t> version(xcb_res_query_version_reply(
            connection, xcb_res_query_version(connection, 1, 2), nullptr));
        display->hasRes_ = version && (version->server_major > 1 ||
                                       (version->server_major == 1 && version->server_minor >= 2));
    }
    return display;
}

X11Display::X11Display(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection), root_(root) {}

X11Display::~X11Display() {
    xcb_disconnect(connection_);
}

xcb_get_property_cookie_t X11Display::requestProperty(xcb_window_t window, xcb_atom_t property,
                                                      std::uint32_t maxBytes) const {
    return xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                            (maxBytes + 3) / 4);
}

std::optional<X11Display::Property> X11Display::takeProperty(
    xcb_get_property_cookie_t cookie) const {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    Property property;
    property.type = reply->type;
    property.format = reply->format;
    property.truncated = reply->bytes_after > 0;
    const int length = xcb_get_property_value_length(reply.get());
    if (length > 0) {
        property.value =
            QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    }
    return property;
}

QString X11Display::text(const Property& property) const {
    if (property.format != 8) return {};
    QByteArrayView bytes = property.value;
    // Some clients end the text with a terminating zero.
    while (bytes.endsWith('\0')) bytes.chop(1);
    if (property.type == XCB_ATOM_STRING) return QString::fromLatin1(bytes);
    if (property.type == atom(COMPOUND_TEXT))
        return CompoundText::decode(bytes).value_or(QString());
    if (property.type != atom(UTF8_STRING)) return {};
    if (property.truncated) {
        // Cut by the length asked for: leave out the character that was cut.
        const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
        qsizetype lead = bytes.size() - 1;
        while (lead > 0 && (byte(lead) & 0xc0) == 0x80 && bytes.size() - lead < 4) --lead;
        if (lead >= 0) {
            const unsigned char c = byte(lead);
            const qsizetype length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
            if (bytes.size() - lead < length) bytes.truncate(lead);
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

std::optional<std::uint32_t> X11Display::cardinal(const Property& property) {
    if (property.format != 32 || property.value.size() < 4) return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, property.value.constData(), 4);
    return value;
}

QList<std::uint32_t> X11Display::cardinals(const Property& property) {
    QList<std::uint32_t> values;
    if (property.format != 32) return values;
    const qsizetype count = property.value.size() / 4;
    values.resize(count);
    if (count > 0) std::memcpy(values.data(), property.value.constData(), size_t(count) * 4);
    return values;
}

std::pair<QString, QString> X11Display::classHint(const Property& property) {
    if (property.format != 8) return {};
    const QList<QByteArray> parts = property.value.split('\0');
    const QString instance = parts.size() > 0 ? QString::fromLatin1(parts[0]) : QString();
    const QString klass = parts.size() > 1 ? QString::fromLatin1(parts[1]) : QString();
    return {instance, klass};
}

std::optional<xcb_window_t> X11Display::activeWindow() const {
    const auto property = takeProperty(requestProperty(root_, atom(NET_ACTIVE_WINDOW), 4));
    if (!property || property->type != XCB_ATOM_WINDOW) return std::nullopt;
    const auto window = cardinal(*property);
    if (!window || *window == XCB_WINDOW_NONE) return std::nullopt;
    return *window;
}

QString X11Display::title(xcb_window_t window) const {
    const auto netName = requestProperty(window, atom(NET_WM_NAME));
    const auto wmName = requestProperty(window, XCB_ATOM_WM_NAME);
    const auto net = takeProperty(netName);
    const auto wm = takeProperty(wmName);
    if (net && net->type == atom(UTF8_STRING)) {
        const QString value = text(*net);
        if (!value.isEmpty()) return value;
    }
    return wm ? text(*wm) : QString();
}

std::optional<std::uint32_t> X11Display::clientPid(xcb_window_t window) const {
    if (!hasRes_) return std::nullopt;
    xcb_res_client_id_spec_t wanted{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    Reply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(
        connection_, xcb_res_query_client_ids(connection_, 1, &wanted), nullptr));
    if (!reply) return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
            xcb_res_client_id_value_value_length(it.data) >= 1) {
            return *xcb_res_client_id_value_value(it.data);
        }
    }
    return std::nullopt;
}

WindowIdentity X11Display::identity(xcb_window_t window) const {
    const auto gtk = requestProperty(window, atom(GTK_APPLICATION_ID), 512);
    const auto kde = requestProperty(window, atom(KDE_NET_WM_DESKTOP_FILE), 512);
    const auto wmClass = requestProperty(window, XCB_ATOM_WM_CLASS, 512);
    const auto netPid = requestProperty(window, atom(NET_WM_PID), 4);
    const auto machine = requestProperty(window, XCB_ATOM_WM_CLIENT_MACHINE, 512);

    WindowIdentity identity;
    if (const auto p = takeProperty(gtk)) identity.gtkApplicationId = text(*p);
    if (const auto p = takeProperty(kde)) identity.kdeDesktopFile = text(*p);
    if (const auto p = takeProperty(wmClass)) {
        std::tie(identity.wmInstance, identity.wmClass) = classHint(*p);
    }
    const auto pidProperty = takeProperty(netPid);
    const auto machineProperty = takeProperty(machine);
    if (const auto pid = clientPid(window)) {
        identity.pid = *pid;
    } else if (pidProperty && machineProperty &&
               text(*machineProperty) == QSysInfo::machineHostName()) {
        // A process id means something only on the machine that wrote it.
        identity.pid = cardinal(*pidProperty).value_or(0);
    }
    return identity;
}

QList<xcb_window_t> X11Display::clientList() const {
    // 64 KiB hold 16,384 windows, more than any desktop shows.
    const auto property = takeProperty(requestProperty(root_, atom(NET_CLIENT_LIST), 64 * 1024));
    if (!property || property->type != XCB_ATOM_WINDOW) return {};
    QList<xcb_window_t> windows;
    for (const std::uint32_t w : cardinals(*property)) windows.append(xcb_window_t(w));
    return windows;
}

QImage X11Display::windowIcon(xcb_window_t window) const {
    const auto property = takeProperty(requestProperty(window, atom(NET_WM_ICON), kMaxIconBytes));
    if (!property || property->type != XCB_ATOM_CARDINAL || property->format != 32) return {};
    return largestIcon(property->value);
}

QImage X11Display::largestIcon(const QByteArray& cardinals, int maxSide) {
    // Width, height, then width × height pixels (ARGB, not premultiplied),
    // image after image.
    const qsizetype count = cardinals.size() / 4;
    const auto at = [&](qsizetype i) {
        std::uint32_t v;
        std::memcpy(&v, cardinals.constData() + i * 4, 4);
        return v;
    };
    qsizetype best = -1;
    std::uint32_t bestWidth = 0, bestHeight = 0;
    qsizetype i = 0;
    while (count - i >= 2) {
        const std::uint32_t width = at(i), height = at(i + 1);
        if (width == 0 || height == 0) break;
        // Compared before multiplying, so no size can overflow.
        const std::uint64_t pixels = std::uint64_t(width) * height;
        if (pixels > std::uint64_t(count - i - 2)) break;  // runs past the data
        if (width <= std::uint32_t(maxSide) && height <= std::uint32_t(maxSide) &&
            pixels > std::uint64_t(bestWidth) * bestHeight) {
            best = i + 2;
            bestWidth = width;
            bestHeight = height;
        }
        i += 2 + qsizetype(pixels);
    }
    if (best < 0) return {};
    QImage image(int(bestWidth), int(bestHeight), QImage::Format_ARGB32);
    if (image.isNull()) return {};
    for (int y = 0; y < int(bestHeight); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < int(bestWidth); ++x) line[x] = at(best + qsizetype(y) * bestWidth + x);
    }
    return image;
}

}  // namespace tolvi
