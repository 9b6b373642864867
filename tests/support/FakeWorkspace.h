#pragma once

#include <optional>

#include "Shared/Engine/Workspace.h"

namespace tolvi::test {

// A desktop whose front application and events the test decides.
class FakeWorkspace : public Workspace {
public:
    using Workspace::Workspace;

    std::optional<FrontApplication> frontApplication() const override { return front_; }

    // Changes the front application without telling anyone.
    void setFront(std::optional<FrontApplication> front) { front_ = std::move(front); }
    // Switches the front application and tells it, as the desktop does.
    void activate(std::optional<FrontApplication> front) {
        front_ = std::move(front);
        emit notified(Event::didActivateApplication);
    }
    void send(Event event) { emit notified(event); }
    void setFollowingTitles(bool follow) override { followingTitles = follow; }

    // What the recorder asked for last.
    bool followingTitles = false;

    static FrontApplication app(const QString& name) { return FrontApplication{name, false}; }
    static FrontApplication self() { return FrontApplication{QStringLiteral("Tolvi"), true}; }

private:
    std::optional<FrontApplication> front_;
};

}  // namespace tolvi::test
