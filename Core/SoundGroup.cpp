#include "Core/SoundGroup.h"

#include <QHashFunctions>
#include <array>

#include "Core/AppLanguage.h"

namespace vorodudov {

namespace {

struct GroupInfo {
    const char* raw;
    const char* label;
    const char* symbol;
};

// In declaration order.
constexpr std::array<GroupInfo, 23> kGroups{{
    {"none", "Sound off", "speaker.slash"},
    {"mix", "Random mix", "shuffle"},
    {"waves", "Waves", "water.waves"},
    {"rain", "Rain", "cloud.rain"},
    {"fire", "Fire", "flame"},
    {"jazz", "Jazz", "pianokeys"},
    {"lofi", "Lo-fi", "cup.and.saucer"},
    {"ancient", "Ancient", "music.note"},
    {"renaissance", "Renaissance", "music.note"},
    {"baroque", "Baroque", "music.note"},
    {"classical", "Classical", "music.note"},
    {"romantic", "Romantic", "music.note"},
    {"lateromantic", "Late Romantic", "music.note"},
    {"impressionism", "Impressionism", "music.note"},
    {"ragtime", "Ragtime", "music.note"},
    {"japan", "Japanese folk", "globe.asia.australia"},
    {"china", "Chinese folk", "globe.asia.australia"},
    {"southasia", "South Asian folk", "globe.asia.australia"},
    {"westasia", "West Asian folk", "globe.europe.africa"},
    {"africa", "African folk", "globe.europe.africa"},
    {"europe", "European folk", "globe.europe.africa"},
    {"americas", "Folk of the Americas", "globe.americas"},
    {"oceania", "Oceanian folk", "globe.asia.australia"},
}};

// Values that earlier versions stored, and the groups they became.
struct Legacy {
    const char* stored;
    SoundGroup::Case group;
};
constexpr std::array<Legacy, 9> kLegacy{{
    {"postimpressionism", SoundGroup::lateromantic},
    {"eastasia", SoundGroup::japan},
    {"korea", SoundGroup::japan},
    {"traderoutes", SoundGroup::westasia},
    {"oceans", SoundGroup::europe},
    {"debussy", SoundGroup::impressionism},
    {"ravel", SoundGroup::impressionism},
    {"bach", SoundGroup::baroque},
    {"chopin", SoundGroup::romantic},
}};

}  // namespace

QList<SoundGroup> SoundGroup::allCases() {
    QList<SoundGroup> all;
    all.reserve(qsizetype(kGroups.size()));
    for (size_t i = 0; i < kGroups.size(); ++i) all.append(SoundGroup(Case(i)));
    return all;
}

std::optional<SoundGroup> SoundGroup::fromRawValue(const QString& raw) {
    for (size_t i = 0; i < kGroups.size(); ++i) {
        if (raw == QLatin1String(kGroups[i].raw)) return SoundGroup(Case(i));
    }
    return std::nullopt;
}

std::optional<SoundGroup> SoundGroup::saved(const QString& stored) {
    if (auto group = fromRawValue(stored)) return group;
    for (const Legacy& legacy : kLegacy) {
        if (stored == QLatin1String(legacy.stored)) return SoundGroup(legacy.group);
    }
    return std::nullopt;
}

QString SoundGroup::rawValue() const {
    return QString::fromLatin1(kGroups[value_].raw);
}

QString SoundGroup::labelKey() const {
    return QString::fromLatin1(kGroups[value_].label);
}

QString SoundGroup::label() const {
    return coreText(labelKey());
}

QString SoundGroup::symbol() const {
    return QString::fromLatin1(kGroups[value_].symbol);
}

size_t qHash(SoundGroup group, size_t seed) {
    return qHash(group.rawValue(), seed);
}

}  // namespace vorodudov
