#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "Core/Json.h"

namespace vorodudov {

// One entry of the sound catalog "loop_catalog.json".
struct LoopTrack {
    // One language's texts of an entry; absent fields keep the entry's own.
    struct Names {
        std::optional<QString> title;
        std::optional<QString> composer;

        bool operator==(const Names&) const = default;

        json::Json toJson() const;
        // Both keys are optional; null reads as absent. Throws json::DecodeError on a wrong type.
        static Names fromJson(const json::Json& value);
    };

    QString id;
    // The raw value of a SoundGroup; not checked when read.
    QString group;
    QString title;
    // Relative path among the shipped audio, or below "raraza/" for music-store tracks.
    QString file;
    double seconds = 0;
    std::optional<QString> composer;
    // Language code ("en", "ko") to that language's texts.
    std::optional<QMap<QString, Names>> localized;
    // Cover name without ".jpg".
    std::optional<QString> cover;

    // Seconds compare as numbers, so 0 and -0 are equal.
    bool operator==(const LoopTrack&) const = default;

    // A copy with title and composer from `localized[code]` where that gives them;
    // no fallback to another language.
    LoopTrack named(const std::optional<QString>& code) const;

    // True for a track whose audio lives in the music store, not among the shipped files.
    bool isDownloadable() const;

    json::Json toJson() const;
    // Throws json::DecodeError when a required key is missing or a type is wrong.
    static LoopTrack fromJson(const json::Json& value);

    // The catalog file: one JSON array of entries. One bad entry makes the whole
    // file unreadable, which gives nothing.
    static std::optional<QList<LoopTrack>> decodeCatalog(const QByteArray& data);
    static QByteArray encodeCatalog(const QList<LoopTrack>& tracks);
};

size_t qHash(const LoopTrack::Names& names, size_t seed = 0);
size_t qHash(const LoopTrack& track, size_t seed = 0);

}  // namespace vorodudov
