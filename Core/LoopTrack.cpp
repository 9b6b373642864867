#include "Core/LoopTrack.h"

#include <QHashFunctions>

namespace vorodudov {

namespace {

std::optional<QString> optionalText(const json::Json& object, const char* key) {
    if (const auto* v = json::optional(object, key)) return json::toText(*v);
    return std::nullopt;
}

template <typename T>
size_t hashOptional(const std::optional<T>& value, size_t seed) {
    seed = qHashMulti(seed, value.has_value());
    return value ? qHashMulti(seed, *value) : seed;
}

}  // namespace

json::Json LoopTrack::Names::toJson() const {
    json::Json object = json::Json::object();
    if (title) object["title"] = json::fromText(*title);
    if (composer) object["composer"] = json::fromText(*composer);
    return object;
}

LoopTrack::Names LoopTrack::Names::fromJson(const json::Json& value) {
    json::requireObject(value);
    return Names{optionalText(value, "title"), optionalText(value, "composer")};
}

LoopTrack LoopTrack::named(const std::optional<QString>& code) const {
    if (!code || !localized) return *this;
    const auto found = localized->constFind(*code);
    if (found == localized->constEnd()) return *this;
    LoopTrack copy = *this;
    if (found->title) copy.title = *found->title;
    if (found->composer) copy.composer = *found->composer;
    return copy;
}

bool LoopTrack::isDownloadable() const {
    return file.startsWith(QLatin1String("raraza/"));
}

json::Json LoopTrack::toJson() const {
    json::Json object = json::Json::object();
    object["id"] = json::fromText(id);
    object["group"] = json::fromText(group);
    object["title"] = json::fromText(title);
    object["file"] = json::fromText(file);
    object["seconds"] = seconds;
    if (composer) object["composer"] = json::fromText(*composer);
    if (localized) {
        json::Json names = json::Json::object();
        for (auto it = localized->cbegin(); it != localized->cend(); ++it) {
            names[it.key().toStdString()] = it.value().toJson();
        }
        object["localized"] = std::move(names);
    }
    if (cover) object["cover"] = json::fromText(*cover);
    return object;
}

LoopTrack LoopTrack::fromJson(const json::Json& value) {
    LoopTrack track;
    track.id = json::toText(json::require(value, "id"));
    track.group = json::toText(json::require(value, "group"));
    track.title = json::toText(json::require(value, "title"));
    track.file = json::toText(json::require(value, "file"));
    track.seconds = json::toDouble(json::require(value, "seconds"));
    track.composer = optionalText(value, "composer");
    if (const auto* v = json::optional(value, "localized")) {
        json::requireObject(*v);
        QMap<QString, Names> names;
        for (auto it = v->begin(); it != v->end(); ++it) {
            names.insert(QString::fromStdString(it.key()), Names::fromJson(it.value()));
        }
        track.localized = std::move(names);
    }
    track.cover = optionalText(value, "cover");
    return track;
}

std::optional<QList<LoopTrack>> LoopTrack::decodeCatalog(const QByteArray& data) {
    try {
        const json::Json array = json::parse(data);
        if (!array.is_array()) return std::nullopt;
        QList<LoopTrack> tracks;
        tracks.reserve(qsizetype(array.size()));
        for (const auto& entry : array) tracks.append(fromJson(entry));
        return tracks;
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

QByteArray LoopTrack::encodeCatalog(const QList<LoopTrack>& tracks) {
    json::Json array = json::Json::array();
    for (const auto& track : tracks) array.push_back(track.toJson());
    return json::dump(array);
}

size_t qHash(const LoopTrack::Names& names, size_t seed) {
    return hashOptional(names.composer, hashOptional(names.title, seed));
}

size_t qHash(const LoopTrack& track, size_t seed) {
    // -0 and 0 are equal, so they must hash alike.
    const double seconds = track.seconds == 0 ? 0.0 : track.seconds;
    seed = qHashMulti(seed, track.id, track.group, track.title, track.file, seconds);
    seed = hashOptional(track.composer, seed);
    seed = qHashMulti(seed, track.localized.has_value());
    if (track.localized) {
        for (auto it = track.localized->cbegin(); it != track.localized->cend(); ++it) {
            seed = qHashMulti(seed, it.key(), it.value());
        }
    }
    return hashOptional(track.cover, seed);
}

}  // namespace vorodudov
