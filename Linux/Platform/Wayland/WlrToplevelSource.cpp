#include "Linux/Platform/Wayland/WlrToplevelSource.h"

#include <wayland-client.h>

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <algorithm>
#include <cstring>

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace tolvi {

Q_DECLARE_LOGGING_CATEGORY(lcWayland)

namespace {

// The newest version this client knows.
constexpr std::uint32_t kVersion = 3;

}  // namespace

std::unique_ptr<WlrToplevelSource> WlrToplevelSource::create(wl_display* display) {
    std::unique_ptr<WlrToplevelSource> source(
        new WlrToplevelSource(display, wl_display_get_registry(display)));
    // The globals, binding the list; then the toplevels that exist, which the
    // compositor sends as soon as the list is bound.
    if (wl_display_roundtrip(display) < 0 || source->manager_ == nullptr ||
        wl_display_roundtrip(display) < 0) {
        return nullptr;
    }
    source->update();
    source->notifier_ =
        new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read, source.get());
    connect(source->notifier_, &QSocketNotifier::activated, source.get(),
            &WlrToplevelSource::readEvents);
    return source;
}

WlrToplevelSource::WlrToplevelSource(wl_display* display, wl_registry* registry)
    : display_(display), registry_(registry) {
    static const wl_registry_listener listener = {&WlrToplevelSource::global,
                                                  &WlrToplevelSource::globalRemove};
    wl_registry_add_listener(registry_, &listener, this);
}

WlrToplevelSource::~WlrToplevelSource() {
    for (const auto& toplevel : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    toplevels_.clear();
    if (manager_ != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

Workspace::Reach WlrToplevelSource::reach() const {
    return failed_ ? Workspace::Reach::nothing : Workspace::Reach::titles;
}

void WlrToplevelSource::followTitles(bool follow) {
    if (follow == titles_) return;
    titles_ = follow;
    update();
}

void WlrToplevelSource::global(void* data, wl_registry*, std::uint32_t name,
                               const char* interface, std::uint32_t version) {
    auto* self = static_cast<WlrToplevelSource*>(data);
    if (self->manager_ == nullptr &&
        std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
        self->bind(name, version);
    }
}

void WlrToplevelSource::globalRemove(void*, wl_registry*, std::uint32_t) {}

void WlrToplevelSource::bind(std::uint32_t name, std::uint32_t version) {
    manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        wl_registry_bind(registry_, name, &zwlr_foreign_toplevel_manager_v1_interface,
                         std::min(version, kVersion)));
    static const zwlr_foreign_toplevel_manager_v1_listener listener = {
        &WlrToplevelSource::toplevel, &WlrToplevelSource::finished};
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &listener, this);
}

void WlrToplevelSource::toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                                 zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<WlrToplevelSource*>(data);
    auto entry = std::make_unique<Toplevel>();
    entry->source = self;
    entry->handle = handle;
    static const zwlr_foreign_toplevel_handle_v1_listener listener = {
        .title = &WlrToplevelSource::title,
        .app_id = &WlrToplevelSource::appId,
        .output_enter = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
        .output_leave = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
        .state = &WlrToplevelSource::state,
        .done = &WlrToplevelSource::done,
        .closed = &WlrToplevelSource::closed,
        .parent = [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
    };
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, entry.get());
    self->toplevels_.push_back(std::move(entry));
}

void WlrToplevelSource::finished(void* data, zwlr_foreign_toplevel_manager_v1*) {
    // The compositor sends no more: nothing in front can be known from now on.
    static_cast<WlrToplevelSource*>(data)->fail();
}

void WlrToplevelSource::title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
    static_cast<Toplevel*>(data)->pending.title = QString::fromUtf8(title);
}

void WlrToplevelSource::appId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
    static_cast<Toplevel*>(data)->pending.appId = QString::fromUtf8(appId);
}

void WlrToplevelSource::state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* state) {
    auto* toplevel = static_cast<Toplevel*>(data);
    const auto* values = static_cast<const std::uint32_t*>(state->data);
    const std::size_t count = state->size / sizeof(std::uint32_t);
    toplevel->pendingActivated =
        std::find(values, values + count,
                  std::uint32_t(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)) != values + count;
}

void WlrToplevelSource::done(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* toplevel = static_cast<Toplevel*>(data);
    WlrToplevelSource* self = toplevel->source;
    toplevel->current = toplevel->pending;
    if (toplevel->pendingActivated && !toplevel->activated)
        toplevel->activatedAt = ++self->activations_;
    toplevel->activated = toplevel->pendingActivated;
    self->changed_ = true;
}

void WlrToplevelSource::closed(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* toplevel = static_cast<Toplevel*>(data);
    toplevel->source->forget(toplevel);
}

void WlrToplevelSource::forget(Toplevel* toplevel) {
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    std::erase_if(toplevels_, [toplevel](const auto& entry) { return entry.get() == toplevel; });
    changed_ = true;
}

void WlrToplevelSource::readEvents() {
    if (failed_) return;
    // Events another read has queued already are dispatched first.
    if (wl_display_prepare_read(display_) == 0 && wl_display_read_events(display_) < 0)
        return fail();
    if (wl_display_dispatch_pending(display_) < 0) return fail();
    wl_display_flush(display_);
    if (changed_) update();
}

void WlrToplevelSource::update() {
    changed_ = false;
    const Toplevel* latest = nullptr;
    for (const auto& toplevel : toplevels_) {
        if (toplevel->activated && (!latest || toplevel->activatedAt > latest->activatedAt))
            latest = toplevel.get();
    }
    std::optional<FrontWindow> front;
    if (latest) front = latest->current;
    if (front && !titles_) front->title.clear();
    if (front != front_) {
        front_ = front;
        emit frontChanged();
    }
}

void WlrToplevelSource::fail() {
    if (failed_) return;
    failed_ = true;
    qCWarning(lcWayland) << "the compositor's toplevel list ended";
    if (notifier_) notifier_->setEnabled(false);
    if (front_) {
        front_.reset();
        emit frontChanged();
    }
    emit reachChanged();
}

}  // namespace tolvi
