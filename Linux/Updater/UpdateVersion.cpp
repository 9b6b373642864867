#include "Linux/Updater/UpdateVersion.h"

namespace tolvi {

std::optional<UpdateVersion> UpdateVersion::parse(const QString& text) {
    // Read by hand: the version is parsed at every start, and a regular
    // expression there would bring the whole pattern engine into memory.
    UpdateVersion version;
    qsizetype at = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != QLatin1Char('.')) return std::nullopt;
            ++at;
        }
        const qsizetype begin = at;
        std::uint32_t value = 0;
        // ASCII digits only; at most nine, so the value fits.
        while (at < text.size() && at - begin < 10 && text[at] >= QLatin1Char('0') &&
               text[at] <= QLatin1Char('9')) {
            value = value * 10 + std::uint32_t(text[at].unicode() - u'0');
            ++at;
        }
        const qsizetype digits = at - begin;
        if (digits == 0 || digits > 9) return std::nullopt;
        // No leading zero, except the part "0" itself.
        if (digits > 1 && text[begin] == QLatin1Char('0')) return std::nullopt;
        version.parts_[i] = value;
    }
    if (at != text.size()) return std::nullopt;
    return version;
}

QString UpdateVersion::text() const {
    return QStringLiteral("%1.%2.%3").arg(parts_[0]).arg(parts_[1]).arg(parts_[2]);
}

}  // namespace tolvi
