#include "Linux/Updater/UpdateVersion.h"

#include <QRegularExpression>

namespace tolvi {

std::optional<UpdateVersion> UpdateVersion::parse(const QString& text) {
    // \z, not $: "$" would also let a trailing newline through.
    static const QRegularExpression pattern(
        QStringLiteral("\\A(0|[1-9][0-9]{0,8})\\.(0|[1-9][0-9]{0,8})\\.(0|[1-9][0-9]{0,8})\\z"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    UpdateVersion version;
    for (int i = 0; i < 3; ++i) version.parts_[i] = match.captured(i + 1).toUInt();
    return version;
}

QString UpdateVersion::text() const {
    return QStringLiteral("%1.%2.%3").arg(parts_[0]).arg(parts_[1]).arg(parts_[2]);
}

}  // namespace tolvi
