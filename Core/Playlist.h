#pragma once

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <optional>

#include "Core/LoopTrack.h"
#include "Core/SoundGroup.h"

namespace vorodudov {

// The three operations on a catalog that the sound selection needs.
namespace Playlist {

// The group's entries in catalog order. The mix takes every entry of a music
// group (entries filed under "mix" included) and leaves out unknown groups.
QList<LoopTrack> tracks(SoundGroup in, const QList<LoopTrack>& catalog);

// The id of the track after `current`: in list order, wrapping, or with
// `shuffle` drawn from `bag`, which is cleaned and refilled in place so every
// track comes once per round and the current one is never drawn next.
// `random` is the source of the refill's shuffle (tests pass a seeded one).
std::optional<QString> next(const std::optional<QString>& current, const QList<LoopTrack>& tracks,
                            bool shuffle, QStringList& bag,
                            QRandomGenerator& random = *QRandomGenerator::global());

// The entry a stored track id stands for: an exact match, else the id as
// earlier versions wrote it.
std::optional<LoopTrack> saved(const QString& stored, const QList<LoopTrack>& catalog);

}  // namespace Playlist

}  // namespace vorodudov
