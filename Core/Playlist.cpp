#include "Core/Playlist.h"

#include <algorithm>

namespace vorodudov {

namespace Playlist {

QList<LoopTrack> tracks(SoundGroup in, const QList<LoopTrack>& catalog) {
    QList<LoopTrack> result;
    for (const LoopTrack& track : catalog) {
        if (in == SoundGroup::mix) {
            const auto group = SoundGroup::fromRawValue(track.group);
            if (group && group->isMusic()) result.append(track);
        } else if (track.group == in.rawValue()) {
            result.append(track);
        }
    }
    return result;
}

std::optional<QString> next(const std::optional<QString>& current, const QList<LoopTrack>& tracks,
                            bool shuffle, QStringList& bag, QRandomGenerator& random) {
    if (tracks.isEmpty()) return std::nullopt;
    if (tracks.size() == 1) return tracks.first().id;

    if (!shuffle) {
        if (current) {
            for (qsizetype i = 0; i < tracks.size(); ++i) {
                if (tracks[i].id == *current) return tracks[(i + 1) % tracks.size()].id;
            }
        }
        return tracks.first().id;
    }

    // A bag left over from another group, or holding the current track, cleans itself.
    bag.removeIf([&](const QString& id) {
        if (current && id == *current) return true;
        return std::none_of(tracks.cbegin(), tracks.cend(),
                            [&](const LoopTrack& t) { return t.id == id; });
    });
    if (bag.isEmpty()) {
        for (const LoopTrack& track : tracks) {
            if (!current || track.id != *current) bag.append(track.id);
        }
        // Fisher-Yates.
        for (qsizetype i = bag.size() - 1; i > 0; --i) {
            const auto j = qsizetype(random.bounded(quint64(i) + 1));
            bag.swapItemsAt(i, j);
        }
    }
    // Only when every track carries the current id: nothing else to play.
    if (bag.isEmpty()) return current;
    return bag.takeFirst();
}

std::optional<LoopTrack> saved(const QString& stored, const QList<LoopTrack>& catalog) {
    for (const LoopTrack& track : catalog) {
        if (track.id == stored) return track;
    }
    QStringList candidates{QString(stored).replace(u'_', u'-')};
    // The last part of a split at the first "_" after a non-empty part, as
    // earlier versions wrote a group prefix before the id.
    qsizetype start = 0;
    while (start < stored.size() && stored[start] == u'_') ++start;
    if (start < stored.size()) {
        const qsizetype cut = stored.indexOf(u'_', start);
        const QString rest = cut < 0 ? QString() : stored.mid(cut + 1);
        candidates.append(!rest.isEmpty() ? rest : stored.mid(start, cut < 0 ? -1 : cut - start));
    }
    for (const QString& candidate : candidates) {
        const QString suffix = QLatin1Char('_') + candidate;
        for (const LoopTrack& track : catalog) {
            if (track.id.endsWith(suffix)) return track;
        }
    }
    return std::nullopt;
}

}  // namespace Playlist

}  // namespace vorodudov
