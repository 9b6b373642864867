#pragma once

#include <QStringList>
#include <vector>

#include "Core/CompletionNotifications.h"

namespace tolvi::test {

// A notification service whose answers the test hands out itself, when and
// in the order it likes.
class FakeNotificationService final : public vorodudov::CompletionNotificationService {
public:
    struct PendingAdd {
        vorodudov::CompletionNotification notification;
        AddHandler done;
    };

    void authorization(AuthorizationHandler done) override {
        authorizations.push_back(std::move(done));
    }
    void requestAuthorization(PermissionHandler done) override {
        permissions.push_back(std::move(done));
    }
    void add(const vorodudov::CompletionNotification& n, AddHandler done) override {
        adds.push_back({n, std::move(done)});
        added.push_back(n);
    }
    void remove(const QStringList& ids) override { removed << ids; }

    // Answers every authorization asked so far with `status`; how many.
    int answerAuthorizations(vorodudov::CompletionAuthorization status) {
        return answerAll(authorizations, status);
    }
    int answerPermissions(const vorodudov::CompletionPermission& answer) {
        return answerAll(permissions, answer);
    }
    // Accepts (or fails) every add still waiting.
    int answerAdds(const std::optional<vorodudov::CompletionNotificationError>& error = {}) {
        auto waiting = std::move(adds);
        adds.clear();
        for (PendingAdd& a : waiting) a.done(error);
        return int(waiting.size());
    }

    std::vector<AuthorizationHandler> authorizations;
    std::vector<PermissionHandler> permissions;
    std::vector<PendingAdd> adds;
    // Every notification ever handed over, and every identifier withdrawn.
    std::vector<vorodudov::CompletionNotification> added;
    QStringList removed;

private:
    template <typename Handler, typename Value>
    static int answerAll(std::vector<Handler>& handlers, const Value& value) {
        auto waiting = std::move(handlers);
        handlers.clear();
        for (Handler& h : waiting) h(value);
        return int(waiting.size());
    }
};

}  // namespace tolvi::test
