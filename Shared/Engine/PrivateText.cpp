#include "Shared/Engine/PrivateText.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>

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
            // the word for a password in the other languages desktops show
            "|passwort|kennwort|mot de passe|contrase[ñn]a|パスワード|暗証番号|密码|密碼"
            // verification codes, by name and as a sentence gives them
            "|(?:verification|security|confirmation|one-?time|login|sign-?in|2fa|otp) ?code"
            "|bestätigungscode|sicherheitscode|code de (?:vérification|confirmation)"
            "|código de verificación|認証コード|確認コード|验证码|驗證碼"
            "|(?<![a-z])code(?: is ?|:)[0-9]{4,8}(?![0-9])|(?<![a-z])code [0-9]{6}(?![0-9])"
            "|(?<![0-9])[0-9]{4,8} is your"
            "|(?:setup|recovery|seed|mnemonic|backup) ?(?:key|phrase|code)"
            // a value after a label, also as a quoted key of JSON
            "|(?:secret|token|passwd|pwd|암호|토큰)(?:[_ -]?(?:access[_ -]?)?key)?[\"']? ?[=:]"
            // credentials in an address, a request's headers or a command line
            // (the text as read: no space before an option's dash)
            "|://[^ /@:]{0,64}+:[^ /@]{1,128}+@|authorization:|(?<![a-z])bearer [a-z0-9._~+/=-]{16,}+"
            "|(?<![a-z])cookie:[^ =;]{1,64}+="
            "|(?<![a-z0-9])(?:session(?:_?id)?|sessid|phpsessid|jsessionid|connect\\.sid)=[^ ;&]{8,}+"
            "|sshpass|--pass(?:wd|phrase)?[= ]"
            "|mysql(?:dump)?[^·]{0,80}?(?-i:-p(?=[^ ]*[0-9A-Z]))[^ ]{3}"
            "|(?:-u|--user)[ =][^ :@/]{1,64}+:(?=[^ ]*[^0-9 ])"
            // a Wi-Fi network's QR payload
            "|wifi:[tsph]:"
            // a private key's header or footer, also when the recognizer
            // lost its dashes or ran them into the word before; in capitals
            // as the key writes them, so a sentence about keys stays
            "|(?-i:(?:BEGIN|END) ?[A-Z0-9 ]{0,24}?PRIVATE ?KEY)|private ?key ?--"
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

// The leading digits cards are issued under: 3 to 6, or 22 to 27 (the
// newer Mastercard and Mir ranges). A time stamp ("2024…", "17…") is none.
bool cardLeadingDigits(QStringView number) {
    QChar first, second;
    for (const QChar c : number) {
        if (!isDigit(c)) continue;
        if (first.isNull()) {
            first = c;
        } else {
            second = c;
            break;
        }
    }
    if (first >= u'3' && first <= u'6') return true;
    return first == u'2' && second >= u'2' && second <= u'7';
}

bool passesAsCard(QStringView number) {
    return cardLeadingDigits(number) && passesLuhn(number);
}

// A card number that ends with the newest of `recent`, the last groups of one
// number: that group alone when it has 13 to 19 digits, or it and the groups
// before it, each of at least 3 digits (as cards are printed, 4-4-4-4, 4-6-5,
// or as a recognizer runs some of them together), 13 to 19 digits in all,
// joined the same way throughout. Whole groups only, so a quantity before the
// number or an expiry date and a security code after it neither hide it nor
// make a harmless 16-digit number look like one; a longer run of digits
// (a time stamp, a constant) is no card at all.
bool cardEndsWith(QStringView line, const Group* recent, int count) {
    const Group& last = recent[count - 1];
    if (last.touchesLetter) return false;
    const QStringView digits = line.mid(last.start, last.length);
    if (last.length >= kShortestCard && last.length <= kLongestCard && passesAsCard(digits)) {
        return true;
    }
    const auto printed = [](const Group& g) {
        return !g.touchesLetter && g.length >= 3 && g.length < kShortestCard;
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
            passesAsCard(line.mid(g.start, last.start + last.length - g.start))) {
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

// A card number with one digit the recognizer misread as a mark
// ("41111111111/1111"): 13 to 19 places with a card's leading digits and
// exactly one look-alike of a digit between two digits. One unknown digit
// always lets the check digit pass, so the shape alone decides.
bool holdsMisreadCard(QStringView line) {
    const auto lookAlike = [](QChar c) {
        return c == u'/' || c == u'|' || c == u'!' || c == u'l' || c == u'I';
    };
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n;) {
        if (!isDigit(line[i]) || (i > 0 && line[i - 1].isLetterOrNumber())) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        int unknown = 0;
        while (i < n) {
            if (isDigit(line[i])) {
                ++i;
            } else if (unknown == 0 && lookAlike(line[i]) && i + 1 < n && isDigit(line[i + 1])) {
                ++unknown;
                ++i;
            } else {
                break;
            }
        }
        const qsizetype length = i - start;
        if (unknown == 1 && length >= kShortestCard && length <= kLongestCard &&
            (i == n || !line[i].isLetterOrNumber()) &&
            cardLeadingDigits(line.mid(start, length))) {
            return true;
        }
    }
    return false;
}

bool isAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Generated secrets spread over many characters; words, names and numbers
// repeat theirs.
constexpr double kLeastBits = 3.3;

// Bits per character of a run's own character counts.
double entropyOf(QStringView run) {
    std::array<int, 128> counts{};
    for (const QChar c : run) ++counts[c.unicode() & 0x7f];
    double bits = 0;
    for (const int k : counts) {
        if (k == 0) continue;
        const double p = double(k) / double(run.size());
        bits -= p * std::log2(p);
    }
    return bits;
}

// A generated secret, whoever issued it: a run of 20 or more characters of a
// token's alphabet (letters, digits, "_" and "-") with letters beyond the
// hexadecimal ones (a commit or an identifier in hex is no secret), digits
// among the letters, letter cases and digits switching as in no word, name
// or file name, and spread over many characters.
bool holdsGeneratedToken(QStringView line) {
    constexpr qsizetype kShortest = 20;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype start = i;
        qsizetype digits = 0, letters = 0, beyondHex = 0, switches = 0;
        int previous = -1;
        for (; i < n; ++i) {
            const char16_t c = line[i].unicode();
            int kind;
            if (c >= u'0' && c <= u'9') {
                kind = 0;
                ++digits;
            } else if (c >= u'a' && c <= u'z') {
                kind = 1;
                ++letters;
                beyondHex += c > u'f';
            } else if (c >= u'A' && c <= u'Z') {
                kind = 2;
                ++letters;
                beyondHex += c > u'F';
            } else if (c == u'_' || c == u'-') {
                continue;
            } else {
                break;
            }
            switches += previous >= 0 && kind != previous;
            previous = kind;
        }
        const qsizetype length = i - start;
        if (length >= kShortest && digits >= 2 && letters >= 2 && beyondHex > 0 &&
            switches * 4 >= length && entropyOf(line.mid(start, length)) >= kLeastBits) {
            return true;
        }
        if (i == start) ++i;
    }
    return false;
}

// A generated password as a manager reveals it: 12 or more characters with
// small and capital letters, digits and a symbol, and no slash, dot or
// bracket of a path, an address or code.
bool holdsGeneratedPassword(QStringView line) {
    constexpr qsizetype kShortest = 12;
    const auto symbol = [](char16_t c) {
        return c == u'!' || c == u'#' || c == u'$' || c == u'%' || c == u'&' || c == u'*' ||
               c == u'+' || c == u'=' || c == u'?' || c == u'@' || c == u'^' || c == u'~';
    };
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype start = i;
        bool lower = false, upper = false, digit = false, mark = false;
        for (; i < n; ++i) {
            const char16_t c = line[i].unicode();
            if (c >= u'a' && c <= u'z') {
                lower = true;
            } else if (c >= u'A' && c <= u'Z') {
                upper = true;
            } else if (c >= u'0' && c <= u'9') {
                digit = true;
            } else if (symbol(c)) {
                mark = true;
            } else if (c != u'_' && c != u'-') {
                break;
            }
        }
        if (i - start >= kShortest && lower && upper && digit && mark &&
            entropyOf(line.mid(start, i - start)) >= kLeastBits) {
            return true;
        }
        if (i == start) ++i;
    }
    return false;
}

// A one-time password's setup key as apps print it: four or more groups of
// four base32 characters ("JBSW Y3DP EHPK 3PXP"), letters and digits mixed.
bool holdsSetupKey(QStringView line) {
    const auto base32 = [](char16_t c) {
        return isAsciiLetter(c) || (c >= u'2' && c <= u'7');
    };
    const qsizetype n = line.size();
    for (qsizetype i = 0; i + 4 <= n; ++i) {
        if (i > 0 && line[i - 1] != u' ') continue;
        int groups = 0, digits = 0, letters = 0;
        qsizetype j = i;
        while (j + 4 <= n) {
            bool group = true;
            for (qsizetype k = j; k < j + 4; ++k) group = group && base32(line[k].unicode());
            if (!group || (j + 4 < n && line[j + 4] != u' ')) break;
            for (qsizetype k = j; k < j + 4; ++k) {
                isDigit(line[k]) ? ++digits : ++letters;
            }
            ++groups;
            j += 5;
        }
        if (groups >= 4 && digits >= 2 && letters >= 4) return true;
        if (groups > 0) i = j - 1;
    }
    return false;
}

// An IBAN: a country's code, two check digits and up to 30 letters and
// digits, run together or in groups of four, whose value modulo 97 is 1.
bool holdsIban(QStringView line) {
    static const QString countries = QStringLiteral(
        "AD AE AL AT AZ BA BE BG BH BI BR BY CH CR CY CZ DE DJ DK DO EE EG ES FI FK FO FR GB GE "
        "GI GL GR GT HR HU IE IL IQ IS IT JO KW KZ LB LC LI LT LU LV LY MC MD ME MK MN MR MT MU "
        "NI NL NO OM PK PL PS PT QA RO RS RU SA SC SD SE SI SK SM SO ST SV TL TN TR UA VA VG XK");
    const auto upperAt = [&](qsizetype k) { return line[k] >= u'A' && line[k] <= u'Z'; };
    const qsizetype n = line.size();
    for (qsizetype i = 0; i + 15 <= n; ++i) {
        if (!upperAt(i) || !upperAt(i + 1) || !isDigit(line[i + 2]) || !isDigit(line[i + 3])) {
            continue;
        }
        if (i > 0 && line[i - 1].isLetterOrNumber()) continue;
        if (!countries.contains(line.mid(i, 2))) continue;
        QString chars;
        qsizetype j = i;
        bool grouped = false;
        // Where a group of four may end the number: words can follow it.
        std::array<qsizetype, 10> ends{};
        int endCount = 0;
        while (j < n && chars.size() < 34) {
            const QChar c = line[j];
            if (isDigit(c) || (c >= u'A' && c <= u'Z')) {
                chars += c;
            } else if (c == u' ' && j + 1 < n && line[j + 1].isLetterOrNumber() &&
                       chars.size() % 4 == 0) {
                grouped = true;
                if (endCount < int(ends.size())) ends[std::size_t(endCount++)] = chars.size();
            } else {
                break;
            }
            ++j;
        }
        if (j < n && line[j].isLetterOrNumber()) continue;
        // The characters after the first four, then the first four: each
        // letter counts as two digits (A = 10), reduced as it goes.
        const auto valid = [&](qsizetype length) {
            if (length < 15 || length > 34) return false;
            int rest = 0;
            for (qsizetype k = 0; k < length; ++k) {
                const QChar c = chars[(k + 4) % length];
                if (isDigit(c)) {
                    rest = (rest * 10 + (c.unicode() - u'0')) % 97;
                } else {
                    rest = (rest * 100 + (c.unicode() - u'A' + 10)) % 97;
                }
            }
            return rest == 1;
        };
        if (grouped) {
            for (int k = 0; k < endCount; ++k) {
                if (valid(ends[std::size_t(k)])) return true;
            }
        }
        if (valid(chars.size())) return true;
    }
    return false;
}

// A wallet's recovery phrase: twelve or more small words of three to eight
// letters in a row, perhaps numbered, none of them one of the little words
// every sentence has.
bool holdsRecoveryPhrase(QStringView line) {
    static const QStringList common = {
        QStringLiteral("the"),  QStringLiteral("and"),   QStringLiteral("for"),
        QStringLiteral("with"), QStringLiteral("that"),  QStringLiteral("this"),
        QStringLiteral("from"), QStringLiteral("are"),   QStringLiteral("was"),
        QStringLiteral("you"),  QStringLiteral("your"),  QStringLiteral("not"),
        QStringLiteral("but"),  QStringLiteral("have"),  QStringLiteral("has"),
        QStringLiteral("will"), QStringLiteral("can"),   QStringLiteral("our"),
        QStringLiteral("they"), QStringLiteral("his"),   QStringLiteral("her"),
        QStringLiteral("its"),  QStringLiteral("into"),  QStringLiteral("than"),
        QStringLiteral("then"), QStringLiteral("there"), QStringLiteral("which"),
        QStringLiteral("what"), QStringLiteral("when"),  QStringLiteral("who"),
        QStringLiteral("how"),  QStringLiteral("all"),   QStringLiteral("more"),
    };
    int words = 0;
    for (const QStringView token : line.tokenize(u' ')) {
        bool letters = token.size() >= 3 && token.size() <= 8;
        for (const QChar c : token) letters = letters && c >= u'a' && c <= u'z';
        if (letters && !common.contains(token)) {
            if (++words >= 12) return true;
            continue;
        }
        // A number before a word ("1.", "12)") keeps the row going.
        bool number = !token.isEmpty() && token.size() <= 3;
        for (qsizetype k = 0; k < token.size(); ++k) {
            const QChar c = token[k];
            number = number && (isDigit(c) || (k > 0 && k == token.size() - 1 &&
                                               (c == u'.' || c == u')')));
        }
        if (!number) words = 0;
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

namespace {

// Code points a screen draws as nothing (Unicode's default-ignorable ones):
// a zero-width space or a soft hyphen inside a word must not hide it.
bool defaultIgnorable(char32_t u) {
    return u == 0x00ad || u == 0x034f || u == 0x061c || u == 0x115f || u == 0x1160 ||
           u == 0x17b4 || u == 0x17b5 || (u >= 0x180b && u <= 0x180f) ||
           (u >= 0x200b && u <= 0x200f) || (u >= 0x202a && u <= 0x202e) ||
           (u >= 0x2060 && u <= 0x206f) || u == 0x3164 || (u >= 0xfe00 && u <= 0xfe0f) ||
           u == 0xfeff || u == 0xffa0 || (u >= 0xfff0 && u <= 0xfff8) ||
           (u >= 0x1bca0 && u <= 0x1bca3) || (u >= 0x1d173 && u <= 0x1d17a) ||
           (u >= 0xe0000 && u <= 0xe0fff);
}

QString withoutIgnorables(QStringView text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t u = text[i].unicode();
        qsizetype width = 1;
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (!defaultIgnorable(u)) out += text.mid(i, width);
        i += width - 1;
    }
    return out;
}

}  // namespace

QString normalized(QStringView text) {
    const QString plain = withoutIgnorables(text).normalized(QString::NormalizationForm_KC);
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
    return pattern().match(line).hasMatch() || holdsCardNumber(line) ||
           holdsMisreadCard(line) || holdsKeyBody(line) || holdsScrambledKeyBody(line) ||
           holdsGeneratedToken(line) || holdsGeneratedPassword(line) || holdsSetupKey(line) ||
           holdsIban(line) || holdsRecoveryPhrase(line);
}

}  // namespace tolvi::PrivateText
