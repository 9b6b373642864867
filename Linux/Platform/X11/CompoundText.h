#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace tolvi {

// COMPOUND_TEXT, the ISO 2022 text that older X toolkits (Xt, Athena, Motif)
// write for titles outside Latin-1: ASCII and Latin-1 by default, other sets
// switched in by escape sequences (the Latin and Cyrillic, Greek, Arabic and
// Hebrew halves of ISO 8859, JIS X 0201, the Japanese, Chinese and Korean
// double-byte sets, UTF-8 segments and named extended segments).
class CompoundText {
public:
    // Nothing when the text switches to a set this decoder does not know, is
    // cut inside a sequence, or holds bytes its sets do not have.
    static std::optional<QString> decode(QByteArrayView bytes);
};

}  // namespace tolvi
