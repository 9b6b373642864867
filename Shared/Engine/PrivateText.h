#pragma once

#include <QString>
#include <QStringView>

namespace tolvi::PrivateText {

// Whether a window title or a line of screen text looks private: the words
// that mark private screens, in any letter case and in the languages desktops
// show, and the shapes of secrets (labelled passwords and tokens, verification
// codes, credentials in addresses, headers and command lines, private-key
// headers and bodies, provider tokens and generated secrets of any provider,
// web tokens, card numbers that pass their check, IBANs, recovery phrases).
// Read as text recognition really returns it: spaces it inserts, stray marks
// it adds and characters drawn as nothing do not hide a secret.
bool looksPrivate(QStringView text);

// The text as the rules read it: no default-ignorable code points (zero-width
// spaces, soft hyphens), compatibility forms as their plain letters
// (full-width digits and colons), every dash as "-", runs of white space as
// one space, and no space next to "-", "_" or ":".
QString normalized(QStringView text);

}  // namespace tolvi::PrivateText
