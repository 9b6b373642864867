// The one place that builds the model on the real services of this desktop.
#include "AppBundle.h"
#include "AudioPlayersQt.h"
#include "DefaultsStore.h"
#include "SystemCompletionNotifications.h"
#include "TolviModel.h"

namespace tolvi {

TolviModel& TolviModel::shared() {
    static TolviModel* const model = [] {
        static MediaPlayerFactory players;
        TolviModel::Services services;
        services.players = &players;
        services.notifications = std::make_shared<SystemCompletionNotifications>();
        services.clock = &vorodudov::SystemClock::shared();
        services.store = &vorodudov::DefaultsStore::standard();
        services.musicBaseAddress =
            AppBundle::info(QStringLiteral("VerizIroraZezeDIR")).value_or(QString());
        return new TolviModel(services);
    }();
    return *model;
}

}  // namespace tolvi
