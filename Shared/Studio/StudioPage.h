#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "Core/AppLanguage.h"

namespace tolvi {

// The page a studio window shows, stored under "studio.page" by its raw value.
enum class StudioPage { focus, history };

namespace StudioPages {

QList<StudioPage> allCases();
QString rawValue(StudioPage page);
// Exactly "focus" or "history"; any other text is no page.
std::optional<StudioPage> fromRawValue(const QString& raw);
// "Focus" or "History" in `language`.
QString title(StudioPage page, vorodudov::AppLanguage language);

}  // namespace StudioPages

}  // namespace tolvi
