#pragma once

#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorodudov {

// The 23 sound groups: sound off, the random mix, three ambiences, jazz, lo-fi,
// eight classical periods and eight regions of folk music. Stored as the raw value.
class SoundGroup {
public:
    enum Case : std::uint8_t {
        none,
        mix,
        waves,
        rain,
        fire,
        jazz,
        lofi,
        ancient,
        renaissance,
        baroque,
        classical,
        romantic,
        lateromantic,
        impressionism,
        ragtime,
        japan,
        china,
        southasia,
        westasia,
        africa,
        europe,
        americas,
        oceania,
    };

    constexpr SoundGroup(Case value = none) : value_(value) {}
    constexpr operator Case() const { return value_; }

    static QList<SoundGroup> allCases();
    // Exactly one of the 23 raw values, case-sensitive.
    static std::optional<SoundGroup> fromRawValue(const QString& raw);
    // A stored value: a raw value, or a value earlier versions wrote.
    static std::optional<SoundGroup> saved(const QString& stored);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The display name in the current interface language, looked up at every call.
    QString label() const;
    // The English label, which is also the text key.
    QString labelKey() const;
    // The name of the group's symbol.
    QString symbol() const;

    // The ambiences, which play in an endless loop.
    bool isASMR() const { return value_ == waves || value_ == rain || value_ == fire; }
    // Every group but sound off and the ambiences; the mix counts as music.
    bool isMusic() const { return value_ != none && !isASMR(); }
    bool isClassical() const { return value_ >= ancient && value_ <= ragtime; }
    bool isFolk() const { return value_ >= japan && value_ <= oceania; }

private:
    Case value_;
};

size_t qHash(SoundGroup group, size_t seed = 0);

}  // namespace vorodudov
