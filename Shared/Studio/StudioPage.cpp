#include "Shared/Studio/StudioPage.h"

namespace tolvi {

QList<StudioPage> StudioPages::allCases() {
    return {StudioPage::focus, StudioPage::history};
}

QString StudioPages::rawValue(StudioPage page) {
    return page == StudioPage::history ? QStringLiteral("history") : QStringLiteral("focus");
}

std::optional<StudioPage> StudioPages::fromRawValue(const QString& raw) {
    if (raw == QLatin1String("focus")) return StudioPage::focus;
    if (raw == QLatin1String("history")) return StudioPage::history;
    return std::nullopt;
}

QString StudioPages::title(StudioPage page, vorodudov::AppLanguage language) {
    const QString key =
        page == StudioPage::history ? QStringLiteral("History") : QStringLiteral("Focus");
    return language.bundle(vorodudov::Bundle::main()).localizedString(key);
}

}  // namespace tolvi
