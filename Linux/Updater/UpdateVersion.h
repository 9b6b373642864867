#pragma once

#include <QString>
#include <array>
#include <compare>
#include <cstdint>
#include <optional>

namespace tolvi {

// A release version, MAJOR.MINOR.PATCH in plain decimal: no sign, no leading
// zero, at most nine digits a part. Its text is safe to use in a file name.
class UpdateVersion {
public:
    static std::optional<UpdateVersion> parse(const QString& text);

    QString text() const;

    auto operator<=>(const UpdateVersion&) const = default;
    bool operator==(const UpdateVersion&) const = default;

private:
    std::array<std::uint32_t, 3> parts_{};
};

}  // namespace tolvi
