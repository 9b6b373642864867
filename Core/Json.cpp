#include "Core/Json.h"

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vorodudov::json {

namespace {

// Builds the value of JSON text in one pass. A member goes on the end of its
// object as it comes, and a key that comes twice is settled when its object
// closes (its first place, its last value, as the library's own parser
// does): an object of n members costs O(n), where looking each key up as it
// comes would cost O(n²) in an object that keeps its members' order.
class Builder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit Builder(Json& root) : root_(root) {}

    const std::string& error() const { return error_; }

    bool null() { return put(nullptr) != nullptr; }
    bool boolean(bool value) { return put(value) != nullptr; }
    bool number_integer(number_integer_t value) { return put(value) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return put(value) != nullptr; }
    bool number_float(number_float_t value, const string_t&) { return put(value) != nullptr; }
    bool string(string_t& value) { return put(std::move(value)) != nullptr; }
    bool binary(binary_t& value) { return put(Json::binary(std::move(value))) != nullptr; }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(string_t& key) {
        // The value follows at once; it takes this place.
        stack_.back()->get_ref<Json::object_t&>().emplace_back(std::move(key), nullptr);
        return true;
    }
    bool end_object() {
        settleDuplicates(stack_.back()->get_ref<Json::object_t&>());
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() {
        stack_.pop_back();
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

private:
    // Where the value goes: the root, the end of the open array, or the
    // member whose key came last. An open container is always the last
    // element of its parent, so the pointers on the stack stay valid.
    Json* put(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& top = *stack_.back();
        if (top.is_array()) {
            auto& elements = top.get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        auto& members = top.get_ref<Json::object_t&>();
        members.back().second = std::move(value);
        return &members.back().second;
    }

    bool open(Json container) {
        if (stack_.size() >= size_t(kMaxDepth)) {
            error_ = "nested too deep";
            return false;
        }
        stack_.push_back(put(std::move(container)));
        return true;
    }

    static void settleDuplicates(Json::object_t& members) {
        if (members.size() < 2) return;
        std::unordered_set<std::string_view> seen;
        seen.reserve(members.size());
        bool twice = false;
        for (const auto& member : members) {
            if (!seen.insert(member.first).second) {
                twice = true;
                break;
            }
        }
        if (!twice) return;
        Json::object_t settled;
        std::unordered_map<std::string, size_t> place;
        for (auto& member : members) {
            const auto [it, fresh] = place.try_emplace(member.first, settled.size());
            if (fresh) {
                settled.emplace_back(member.first, std::move(member.second));
            } else {
                (settled.begin() + std::ptrdiff_t(it->second))->second = std::move(member.second);
            }
        }
        members = std::move(settled);
    }

    Json& root_;
    std::vector<Json*> stack_;
    std::string error_;
};

}  // namespace

Json parse(std::string_view text) {
    Json root;
    Builder builder(root);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
        throw DecodeError(builder.error().empty() ? "not JSON" : builder.error());
    }
    return root;
}

void appendMember(Json& object, std::string key, Json value) {
    object.get_ref<Json::object_t&>().emplace_back(std::move(key), std::move(value));
}

namespace {

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

bool splitArray(std::string_view text, QList<std::string_view>& elements) {
    size_t i = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < text.size() && isJsonSpace(text[i])) ++i;
    if (i >= text.size() || text[i] != '[') return false;
    ++i;
    bool first = true;
    while (true) {
        while (i < text.size() && isJsonSpace(text[i])) ++i;
        if (i >= text.size()) return false;
        if (first && text[i] == ']') {
            ++i;
            break;
        }
        first = false;
        const size_t begin = i;
        Structure structure;
        bool closed = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (structure.outsideString() && structure.depth() == 0 && (c == ',' || c == ']')) {
                closed = c == ']';
                break;
            }
            structure.step(c);
        }
        size_t stop = i;
        while (stop > begin && isJsonSpace(text[stop - 1])) --stop;
        elements.append(text.substr(begin, stop - begin));
        if (i >= text.size()) return false;  // cut off
        ++i;
        if (closed) break;
    }
    while (i < text.size() && isJsonSpace(text[i])) ++i;
    return i == text.size();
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
