#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Core/Instant.h"

// The stored JSON forms: strict decoding (a wrong type fails, a float where an
// integer is required fails) and range-checked conversions, so damaged or
// hostile data gives a clean failure instead of undefined behaviour.
namespace vorodudov::json {

using Json = nlohmann::ordered_json;

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Deeper input than this is refused before it is parsed.
inline constexpr int kMaxDepth = 128;

// Follows JSON text one character at a time without parsing it: whether the
// character is inside a string, and how deep brackets nest outside strings.
class Structure {
public:
    // Whether the next character stands outside every string.
    bool outsideString() const { return !inString_; }
    // Brackets opened and not closed so far, outside strings; a stray closing
    // bracket does not go below zero.
    int depth() const { return depth_; }

    void step(char c) {
        if (inString_) {
            if (escaped_) {
                escaped_ = false;
            } else if (c == '\\') {
                escaped_ = true;
            } else if (c == '"') {
                inString_ = false;
            }
        } else if (c == '"') {
            inString_ = true;
        } else if (c == '[' || c == '{') {
            ++depth_;
        } else if ((c == ']' || c == '}') && depth_ > 0) {
            --depth_;
        }
    }

private:
    int depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
};

// Parses text in linear time; throws DecodeError for anything that is not
// JSON or nests too deep. A key that comes twice in an object keeps its first
// place and takes its last value.
Json parse(std::string_view text);
inline Json parse(const QByteArray& data) {
    return parse(std::string_view(data.constData(), size_t(data.size())));
}
// Splits the text of a JSON array into the texts of its elements without
// parsing them (brackets inside strings do not count), so one damaged element,
// or an array cut off in the middle, costs only the elements it touches.
// Elements come without the white space around them. Returns false when the
// text does not start like an array or does not end like one; `elements` then
// holds what came before the fault.
bool splitArray(std::string_view text, QList<std::string_view>& elements);

// Adds a member that `object` does not hold yet, in constant time (assigning
// through `operator[]` looks at every member first). `object` must be an
// object, and the key must be new to it.
void appendMember(Json& object, std::string key, Json value);
// Compact text of a value; text that is not valid UTF-8 is replaced, never thrown on.
QByteArray dump(const Json& value);

// The member `key` of an object; throws when `object` is not an object or lacks it.
const Json& require(const Json& object, const char* key);
// The member `key`, or nullptr when it is missing or null; throws when `object` is not an object.
const Json* optional(const Json& object, const char* key);
// Throws when the value is not an object.
void requireObject(const Json& value);

std::int64_t toInt64(const Json& value);
double toDouble(const Json& value);  // any finite number
bool toBool(const Json& value);
QString toText(const Json& value);
inline Instant toInstant(const Json& value) {
    return Instant(toDouble(value));
}

inline Json fromText(const QString& text) {
    return Json(text.toStdString());
}
inline Json fromInstant(Instant instant) {
    return Json(instant.secondsSinceReference());
}

// A double as a whole number when it is finite and fits; never undefined behaviour.
std::optional<std::int64_t> checkedInt64(double value);
// Clamps into the signed 64-bit range first; NaN gives `fallback`.
std::int64_t saturatingInt64(double value, std::int64_t fallback = 0);

}  // namespace vorodudov::json
