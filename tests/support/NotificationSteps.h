#pragma once

#include <QCoreApplication>

#include "Core/DefaultsStore.h"
#include "Core/FocusSession.h"
#include "tests/support/FakeNotificationService.h"

namespace tolvi::test {

// Runs the model's queued notification work and has the service allow and
// take everything asked of it, until nothing more comes.
inline void allowNotifications(FakeNotificationService& service) {
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        const int answered =
            service.answerAuthorizations(vorodudov::CompletionAuthorization::authorized) +
            service.answerAdds();
        if (answered == 0 && round > 0) return;
    }
}

// A focus phase started at `started`, stored as the session a launch finds.
inline void storeRunningFocus(vorodudov::DefaultsStore& store, vorodudov::Instant started) {
    vorodudov::FocusSession session;
    session.start(started);
    store.setData(QStringLiteral("native.session"), session.encode());
}

}  // namespace tolvi::test
