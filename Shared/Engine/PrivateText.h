#pragma once

#include <QString>
#include <QStringView>

namespace tolvi::PrivateText {

// Whether a window title or a line of screen text looks private: the words
// that mark private screens, in any letter case, and the shapes of well-known
// secrets (labelled passwords and tokens, private-key headers and bodies,
// provider tokens, web tokens, card numbers that pass their check). Read as
// text recognition really returns it: spaces it inserts and stray marks it
// adds do not hide a secret. Time linear in the length of the text.
bool looksPrivate(QStringView text);

// The text as the rules read it: compatibility forms as their plain letters
// (full-width digits and colons), every dash as "-", runs of white space as
// one space, and no space next to "-", "_" or ":".
QString normalized(QStringView text);

}  // namespace tolvi::PrivateText
