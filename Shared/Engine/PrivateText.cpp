#include "Shared/Engine/PrivateText.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace tolvi::PrivateText {

namespace {

constexpr qsizetype kShortestCard = 13;
constexpr qsizetype kLongestCard = 19;

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isDash(QChar c) {
    return c == u'-' || c.category() == QChar::Punctuation_Dash || c == u'\u2212';
}

// Characters that recognizers set off with spaces of their own inside a
// token ("xoxb- 1234 -AbCd", "ghp_ 16C7", "암호 : hunter2").
bool joinsTokens(QChar c) {
    return c == u'-' || c == u'_' || c == u':';
}

// The words, labels and token shapes. Every branch starts at a fixed word or
// a left edge and repeats only bounded or possessive runs, so no input makes
// the engine try a position more than a fixed number of times.
const QRegularExpression& pattern() {
    static const QRegularExpression pattern(
        QStringLiteral(
            "password|비밀번호|인증번호|api[_ -]?key|incognito|private[ -]?browsing|inprivate"
            // a value after a label, also as a quoted key of JSON
            "|(?:secret|token|passwd|pwd|암호|토큰)(?:[_ -]?(?:access[_ -]?)?key)?[\"']? ?[=:]"
            // a private key's header or footer, also when the recognizer
            // lost its dashes or ran them into the word before
            "|(?:begin|end) ?[a-z0-9 ]{0,24}?private ?key|private ?key ?--"
            // provider tokens by their fixed prefixes
            "|(?<![a-z0-9])(?:gh[pousr]_[a-z0-9]{8,}+|github_pat_[a-z0-9_]{8,}+"
            "|glpat-[a-z0-9_-]{8,}+|xox[abposr]-[a-z0-9-]{8,}+|xapp-[a-z0-9-]{8,}+"
            "|sk-(?:[a-z0-9]{2,12}-)?(?=[a-z0-9_]*?[0-9])[a-z0-9_]{20,}+)"
            // AWS access keys, long-lived and temporary
            "|(?-i:(?<![A-Za-z0-9])A(?:KI|SI)A[0-9A-Z]{16}(?![A-Za-z0-9]))"
            // JSON web tokens: two segments that open a JSON object
            "|(?-i:(?<![A-Za-z0-9_-])eyJ[A-Za-z0-9_-]{4,}+\\. ?eyJ)"
            "|hooks\\.slack\\.com/(?:services|workflows|triggers)/"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The check digit of card numbers: from the right, every second digit
// doubled (less 9 when that is over 9), and the sum a multiple of 10. Marks
// between the digits are skipped.
bool passesLuhn(QStringView digits) {
    int sum = 0;
    bool doubled = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (!isDigit(digits[i])) continue;
        int digit = digits[i].unicode() - u'0';
        if (doubled) digit = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
        sum += digit;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

// What stands between two groups of digits of one number: a space, a dash,
// or only stray marks the recognizer put in ("4111 1111 #1111").
enum class Joint { none, space, dash, stray };

Joint jointBetween(QStringView gap) {
    // Up to three marks; a letter, or a longer gap, ends the number.
    if (gap.isEmpty() || gap.size() > 3) return Joint::none;
    Joint joint = Joint::stray;
    for (const QChar c : gap) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u >= 0x7f || c.isLetterOrNumber()) return Joint::none;
        if (u == u'-') {
            joint = Joint::dash;
        } else if (u == u' ' && joint != Joint::dash) {
            joint = Joint::space;
        }
    }
    return joint;
}

struct Group {
    qsizetype start;
    qsizetype length;
    Joint before;  // the joint to the group before it in the number
    bool touchesLetter;
};

// Every 13 to 19-digit stretch of one group: a longer run of digits may hold
// a card number run together with what stood beside it.
bool cardInsideLongGroup(QStringView digits) {
    for (qsizetype from = 0; from + kShortestCard <= digits.size(); ++from) {
        for (qsizetype length = kShortestCard;
             length <= kLongestCard && from + length <= digits.size(); ++length) {
            if (passesLuhn(digits.mid(from, length))) return true;
        }
    }
    return false;
}

// A card number that ends with the newest of `recent`, the last groups of one
// number: that group alone when it has 13 to 19 digits, any stretch of it
// when it is longer, or it and the groups before it, each of 3 to 8 digits
// (as cards are printed: 4-4-4-4, 4-6-5), 13 to 19 digits in all, joined the
// same way throughout. Whole groups only, so a quantity before the number or
// an expiry date and a security code after it neither hide it nor make a
// harmless 16-digit number look like one.
bool cardEndsWith(QStringView line, const Group* recent, int count) {
    const Group& last = recent[count - 1];
    if (last.touchesLetter) return false;
    const QStringView digits = line.mid(last.start, last.length);
    if (last.length >= kShortestCard && last.length <= kLongestCard && passesLuhn(digits)) {
        return true;
    }
    if (last.length > kLongestCard) return cardInsideLongGroup(digits);
    const auto printed = [](const Group& g) {
        return !g.touchesLetter && g.length >= 3 && g.length <= 8;
    };
    if (!printed(last)) return false;
    qsizetype total = last.length;
    Joint joint = Joint::stray;
    for (int k = count - 2; k >= 0; --k) {
        const Joint between = recent[k + 1].before;
        if (between != Joint::stray) {
            if (joint != Joint::stray && joint != between) break;
            joint = between;
        }
        const Group& g = recent[k];
        if (!printed(g)) break;
        total += g.length;
        if (total > kLongestCard) break;
        if (total >= kShortestCard &&
            passesLuhn(line.mid(g.start, last.start + last.length - g.start))) {
            return true;
        }
    }
    return false;
}

// Reads the digits of a line group by group, keeping only the last few
// groups of the number they belong to.
bool holdsCardNumber(QStringView line) {
    // A window spans at most six groups of three or more digits.
    constexpr int kRecent = 8;
    std::array<Group, kRecent> recent{};
    int count = 0;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n;) {
        if (!isDigit(line[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && isDigit(line[i])) ++i;
        const bool touchesLetter =
            (start > 0 && line[start - 1].isLetter()) || (i < n && line[i].isLetter());
        Joint before = Joint::none;
        if (count > 0) {
            const qsizetype end = recent[count - 1].start + recent[count - 1].length;
            before = jointBetween(line.mid(end, start - end));
        }
        if (before == Joint::none) count = 0;
        if (count == kRecent) {
            std::move(recent.begin() + 1, recent.end(), recent.begin());
            --count;
        }
        recent[std::size_t(count++)] = Group{start, i - start, before, touchesLetter};
        if (cardEndsWith(line, recent.data(), count)) return true;
    }
    return false;
}

// A line of a key's body: a long run of base64 with digits and letters of
// both cases, and none of the many slashes of a path.
bool holdsKeyBody(QStringView line) {
    constexpr qsizetype kShortestBody = 32;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype start = i;
        bool digit = false, upper = false, lower = false;
        qsizetype slashes = 0;
        for (; i < n; ++i) {
            const char16_t c = line[i].unicode();
            if (c >= u'0' && c <= u'9') {
                digit = true;
            } else if (c >= u'A' && c <= u'Z') {
                upper = true;
            } else if (c >= u'a' && c <= u'z') {
                lower = true;
            } else if (c == u'/') {
                ++slashes;
            } else if (c != u'+' && c != u'=') {
                break;
            }
        }
        const qsizetype length = i - start;
        if (length >= kShortestBody && digit && upper && lower && slashes * 16 <= length) {
            return true;
        }
        if (i == start) ++i;
    }
    return false;
}

// A line of a key's body as text recognition returns it, with spaces put in
// and letters misread: long, mostly in long words, many capitals yet many
// small letters, and letter cases and digits switching within words as in no
// prose or code ("b3BlbnNzaClr2xk td jEAAAAABGSvbmUARAAEbmouZ"). Judged for
// each of the parts a reading joins with " · ", so other lines do not thin
// it out.
bool holdsScrambledKeyBody(QStringView text) {
    constexpr qsizetype kShortest = 40;
    constexpr qsizetype kLongWord = 8;
    for (const QStringView part : text.tokenize(u'\u00b7')) {
        enum class Kind { other, lower, upper, digit };
        qsizetype alnum = 0, upper = 0, lower = 0, switches = 0, inLongWords = 0, word = 0;
        Kind previous = Kind::other;
        const auto endWord = [&] {
            if (word >= kLongWord) inLongWords += word;
            word = 0;
        };
        for (const QChar c : part) {
            const char16_t u = c.unicode();
            const Kind kind = u >= u'a' && u <= u'z'   ? Kind::lower
                              : u >= u'A' && u <= u'Z' ? Kind::upper
                              : u >= u'0' && u <= u'9' ? Kind::digit
                                                       : Kind::other;
            if (kind == Kind::other) {
                endWord();
            } else {
                ++alnum;
                ++word;
                upper += kind == Kind::upper;
                lower += kind == Kind::lower;
                // A capital after a small letter or a digit, or a change
                // between letters and digits; a word's own capital is none.
                if (previous != Kind::other && kind != previous &&
                    (kind == Kind::upper || kind == Kind::digit || previous == Kind::digit)) {
                    ++switches;
                }
            }
            previous = kind;
        }
        endWord();
        const qsizetype letters = upper + lower;
        if (alnum >= kShortest && inLongWords * 2 >= alnum && upper * 10 >= letters * 3 &&
            lower * 20 >= letters * 3 && switches * 100 >= alnum * 8) {
            return true;
        }
    }
    return false;
}

}  // namespace

QString normalized(QStringView text) {
    const QString plain = text.toString().normalized(QString::NormalizationForm_KC);
    QString out;
    out.reserve(plain.size());
    const qsizetype n = plain.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = plain[i];
        if (!c.isSpace()) {
            out += isDash(c) ? QChar(u'-') : c;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && plain[end].isSpace()) ++end;
        const bool joinsBefore = !out.isEmpty() && joinsTokens(out.back());
        const bool joinsAfter = end < n && (joinsTokens(plain[end]) || isDash(plain[end]));
        if (!joinsBefore && !joinsAfter) out += u' ';
        i = end;
    }
    return out;
}

bool looksPrivate(QStringView text) {
    if (text.isEmpty()) return false;
    const QString line = normalized(text);
    return pattern().match(line).hasMatch() || holdsCardNumber(line) || holdsKeyBody(line) ||
           holdsScrambledKeyBody(line);
}

}  // namespace tolvi::PrivateText
