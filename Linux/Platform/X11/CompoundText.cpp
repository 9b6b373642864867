#include "Linux/Platform/X11/CompoundText.h"

#include <unicode/ucnv.h>

#include <QStringDecoder>
#include <map>
#include <string>

namespace tolvi {

namespace {

constexpr unsigned char kEscape = 0x1b;
constexpr unsigned char kControlSequence = 0x9b;

// A character set switched into the left (GL, 0x21-0x7e) or the right half
// (GR, 0xa0-0xff) of the byte range.
struct Charset {
    enum Kind { ascii, jisRoman, jisKana, latin1, single96, double94 };
    Kind kind = ascii;
    // The ICU converter of the set's 8-bit form (ISO 8859 or EUC).
    const char* converter = nullptr;
    // JIS X 0212 is written in EUC-JP with SS3 before each character.
    bool singleShift3 = false;
};

// ICU converters, opened as the text needs them.
class Converters {
public:
    Converters() = default;
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;
    ~Converters() {
        for (auto& [name, converter] : open_) ucnv_close(converter);
    }

    // False when the set is unknown or a byte is not in it.
    bool append(const std::string& name, QByteArrayView bytes, QString& out) {
        UConverter* converter = get(name);
        if (converter == nullptr) return false;
        if (bytes.isEmpty()) return true;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
        // Never more UTF-16 units than bytes, plus room for a surrogate pair.
        const qsizetype at = out.size();
        out.resize(at + bytes.size() + 2);
        const std::int32_t written = ucnv_toUChars(
            converter, reinterpret_cast<UChar*>(out.data() + at), std::int32_t(bytes.size() + 2),
            bytes.data(), std::int32_t(bytes.size()), &error);
        if (U_FAILURE(error)) return false;
        out.resize(at + written);
        return true;
    }

private:
    UConverter* get(const std::string& name) {
        const auto it = open_.find(name);
        if (it != open_.end()) return it->second;
        UErrorCode error = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(name.c_str(), &error);
        if (U_FAILURE(error)) return nullptr;
        open_.emplace(name, converter);
        return converter;
    }

    std::map<std::string, UConverter*> open_;
};

std::optional<Charset> set94(char final) {
    switch (final) {
        case 'B':
            return Charset{Charset::ascii};
        case 'J':
            return Charset{Charset::jisRoman};
        case 'I':
            return Charset{Charset::jisKana};
        default:
            return std::nullopt;
    }
}

std::optional<Charset> set96(char final) {
    const char* converter = nullptr;
    switch (final) {
        case 'A':
            return Charset{Charset::latin1};
        case 'B':
            converter = "ISO-8859-2";
            break;
        case 'C':
            converter = "ISO-8859-3";
            break;
        case 'D':
            converter = "ISO-8859-4";
            break;
        case 'F':
            converter = "ISO-8859-7";
            break;
        case 'G':
            converter = "ISO-8859-6";
            break;
        case 'H':
            converter = "ISO-8859-8";
            break;
        case 'L':
            converter = "ISO-8859-5";
            break;
        case 'M':
            converter = "ISO-8859-9";
            break;
        case 'T':
            converter = "TIS-620";
            break;
        case 'V':
            converter = "ISO-8859-10";
            break;
        case 'Y':
            converter = "ISO-8859-13";
            break;
        case '_':
            converter = "ISO-8859-14";
            break;
        case 'b':
            converter = "ISO-8859-15";
            break;
        default:
            return std::nullopt;
    }
    return Charset{Charset::single96, converter};
}

std::optional<Charset> set94x94(char final) {
    switch (final) {
        case 'A':
            return Charset{Charset::double94, "GB2312"};
        case '@':
        case 'B':
            return Charset{Charset::double94, "EUC-JP"};
        case 'C':
            return Charset{Charset::double94, "EUC-KR"};
        case 'D':
            return Charset{Charset::double94, "EUC-JP", true};
        default:
            return std::nullopt;
    }
}

// Applies one designation ("(B", "-A", "$)C", ...); false when unknown.
bool designate(QByteArrayView intermediates, char final, Charset& gl, Charset& gr) {
    std::optional<Charset> set;
    Charset* half = nullptr;
    if (intermediates == "(") {
        set = set94(final), half = &gl;
    } else if (intermediates == ")") {
        set = set94(final), half = &gr;
    } else if (intermediates == "-") {
        set = set96(final), half = &gr;
    } else if (intermediates == "$(" ||
               (intermediates == "$" && (final == 'A' || final == 'B' || final == '@'))) {
        set = set94x94(final), half = &gl;
    } else if (intermediates == "$)") {
        set = set94x94(final), half = &gr;
    } else if (intermediates == "%" && final == '@') {
        return true;  // the end of a UTF-8 segment that never began
    }
    if (!set) return false;
    *half = *set;
    return true;
}

// The ICU converter for an extended segment's encoding name.
std::string extendedConverter(QByteArrayView raw) {
    QByteArray name = raw.toByteArray().toLower();
    if (name.startsWith("iso8859-")) return "ISO-8859-" + name.mid(8).toStdString();
    if (name == "iso10646-1") return "UTF-16BE";
    if (name.endsWith("-0")) name.chop(2);
    return name.toStdString();
}

std::optional<QString> strictUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// A run of bytes of one half, all 0x21-0x7e (GL) or 0xa0-0xff (GR).
bool appendRun(const Charset& set, QByteArrayView run, bool right, Converters& converters,
               QString& out) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(run[i]); };
    // The 94-character sets leave the corners of the right half empty.
    if (right && set.kind != Charset::latin1 && set.kind != Charset::single96) {
        for (qsizetype i = 0; i < run.size(); ++i) {
            if (byte(i) == 0xa0 || byte(i) == 0xff) return false;
        }
    }
    switch (set.kind) {
        case Charset::ascii:
            for (qsizetype i = 0; i < run.size(); ++i) out += QChar(byte(i) & 0x7f);
            return true;
        case Charset::jisRoman:
            for (qsizetype i = 0; i < run.size(); ++i) {
                const unsigned char c = byte(i) & 0x7f;
                out += c == 0x5c ? QChar(0x00a5) : c == 0x7e ? QChar(0x203e) : QChar(c);
            }
            return true;
        case Charset::jisKana:
            for (qsizetype i = 0; i < run.size(); ++i) {
                const unsigned char c = byte(i) & 0x7f;
                if (c > 0x5f) return false;
                out += QChar(0xff61 + (c - 0x21));
            }
            return true;
        case Charset::latin1:
            for (qsizetype i = 0; i < run.size(); ++i) out += QChar(byte(i));
            return true;
        case Charset::single96:
            return converters.append(set.converter, run, out);
        case Charset::double94: {
            if (run.size() % 2 != 0) return false;
            QByteArray euc;
            euc.reserve(run.size() * 3 / 2);
            for (qsizetype i = 0; i < run.size(); i += 2) {
                if (set.singleShift3) euc += char(0x8f);
                euc += char(byte(i) | 0x80);
                euc += char(byte(i + 1) | 0x80);
            }
            return converters.append(set.converter, euc, out);
        }
    }
    return false;
}

}  // namespace

std::optional<QString> CompoundText::decode(QByteArrayView bytes) {
    Converters converters;
    // What a compound text starts with.
    Charset gl{Charset::ascii};
    Charset gr{Charset::latin1};
    QString out;
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = at(i);
        if (b == kEscape) {
            qsizetype j = i + 1;
            while (j < n && at(j) >= 0x20 && at(j) <= 0x2f) ++j;
            if (j >= n || at(j) < 0x30 || at(j) > 0x7e) return std::nullopt;
            const QByteArrayView intermediates = bytes.sliced(i + 1, j - i - 1);
            const char final = char(at(j));
            i = j + 1;
            if (intermediates == "%" && final == 'G') {
                // UTF-8 up to ESC % @, or to the end.
                const qsizetype end = bytes.indexOf(QByteArrayView("\x1b%@"), i);
                const auto text = strictUtf8(bytes.sliced(i, (end < 0 ? n : end) - i));
                if (!text) return std::nullopt;
                out += *text;
                i = end < 0 ? n : end + 3;
                continue;
            }
            if (intermediates == "%/" && final >= '0' && final <= '4') {
                // An extended segment: two length bytes, the encoding's name,
                // STX, and the text in that encoding.
                if (i + 2 > n || at(i) < 0x80 || at(i + 1) < 0x80) return std::nullopt;
                const qsizetype length = (at(i) - 0x80) * 128 + (at(i + 1) - 0x80);
                i += 2;
                if (i + length > n) return std::nullopt;
                const QByteArrayView segment = bytes.sliced(i, length);
                const qsizetype stx = segment.indexOf('\x02');
                if (stx <= 0) return std::nullopt;
                if (!converters.append(extendedConverter(segment.first(stx)),
                                       segment.sliced(stx + 1), out)) {
                    return std::nullopt;
                }
                i += length;
                continue;
            }
            if (!designate(intermediates, final, gl, gr)) return std::nullopt;
            continue;
        }
        if (b == kControlSequence) {
            // Only the direction marks: CSI 1 ], CSI 2 ], CSI ].
            qsizetype j = i + 1;
            if (j < n && (at(j) == '1' || at(j) == '2')) ++j;
            if (j >= n || at(j) != ']') return std::nullopt;
            i = j + 1;
            continue;
        }
        if (b == ' ' || b == '\t' || b == '\n') {
            out += QChar(b);
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7f || (b >= 0x80 && b < 0xa0)) return std::nullopt;
        const bool right = b >= 0x80;
        qsizetype j = i;
        while (j < n && (right ? at(j) >= 0xa0 : (at(j) > 0x20 && at(j) < 0x7f))) ++j;
        if (!appendRun(right ? gr : gl, bytes.sliced(i, j - i), right, converters, out)) {
            return std::nullopt;
        }
        i = j;
    }
    return out;
}

}  // namespace tolvi
