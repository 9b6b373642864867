#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <optional>

#include "Core/LoopTrack.h"

namespace tolvi {

// Where the mini player's cover pictures come from. The mini player caches
// what it draws from them per cover and size, so a picture is asked for once
// per change, never per paint.
class MiniArtwork : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The name of the cover shown for `track` ("cma-93234" without one).
    virtual QString coverName(const std::optional<vorodudov::LoopTrack>& track) const = 0;
    // The picture of `track`'s cover; `previewOnly` never fetches a remote one.
    // Null while none is known.
    virtual QImage picture(const std::optional<vorodudov::LoopTrack>& track, bool previewOnly) = 0;

signals:
    // A picture arrived or changed: draw again.
    void changed();
};

class TolviModel;

// The sound views' covers: the shipped one, the music folder's copy or the
// preview, as the sound pane finds them (no remote thumbnail is fetched here).
class SoundArtwork : public MiniArtwork {
    Q_OBJECT
public:
    explicit SoundArtwork(TolviModel& model, QObject* parent = nullptr)
        : MiniArtwork(parent), model_(model) {}
    QString coverName(const std::optional<vorodudov::LoopTrack>& track) const override;
    QImage picture(const std::optional<vorodudov::LoopTrack>& track, bool previewOnly) override;

private:
    TolviModel& model_;
};

}  // namespace tolvi
