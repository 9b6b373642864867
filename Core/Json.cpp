#include "Core/Json.h"

#include <cmath>
#include <limits>

namespace vorodudov::json {

namespace {

// Bracket depth outside strings, so hostile input cannot exhaust the stack.
bool nestsTooDeep(std::string_view text) {
    Structure structure;
    for (char c : text) {
        structure.step(c);
        if (structure.depth() > kMaxDepth) return true;
    }
    return false;
}

}  // namespace

Json parse(std::string_view text) {
    if (nestsTooDeep(text)) throw DecodeError("nested too deep");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw DecodeError(e.what());
    }
}

QByteArray dump(const Json& value) {
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

void requireObject(const Json& value) {
    if (!value.is_object()) throw DecodeError("expected an object");
}

const Json& require(const Json& object, const char* key) {
    requireObject(object);
    const auto it = object.find(key);
    if (it == object.end()) throw DecodeError(std::string("missing key ") + key);
    return *it;
}

const Json* optional(const Json& object, const char* key) {
    requireObject(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::int64_t toInt64(const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::int64_t(u);
        throw DecodeError("integer out of range");
    }
    throw DecodeError("expected an integer");
}

double toDouble(const Json& value) {
    if (!value.is_number()) throw DecodeError("expected a number");
    const double d = value.get<double>();
    if (!std::isfinite(d)) throw DecodeError("number out of range");
    return d;
}

bool toBool(const Json& value) {
    if (!value.is_boolean()) throw DecodeError("expected a Boolean");
    return value.get<bool>();
}

QString toText(const Json& value) {
    if (!value.is_string()) throw DecodeError("expected a string");
    const auto& s = value.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::optional<std::int64_t> checkedInt64(double value) {
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= kLimit || value < -kLimit) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::int64_t saturatingInt64(double value, std::int64_t fallback) {
    if (std::isnan(value)) return fallback;
    if (const auto v = checkedInt64(value)) return *v;
    return value > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
}

}  // namespace vorodudov::json
