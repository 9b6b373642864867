#pragma once

#include <QImage>
#include <QObject>
#include <QSet>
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

class CoverArt;
class TolviModel;

// The sound views' covers, found and fetched as the sound pane finds them:
// the shipped one, the music folder's copy, else (unless previewOnly) the
// store's thumbnail checked against the manifest, with the preview meanwhile.
// One lookup for the sharp cover and one for the preview-only layers; a
// change of cover drops a thumbnail still on its way.
class SoundArtwork : public MiniArtwork {
    Q_OBJECT
public:
    explicit SoundArtwork(TolviModel& model, QObject* parent = nullptr);
    QString coverName(const std::optional<vorodudov::LoopTrack>& track) const override;
    QImage picture(const std::optional<vorodudov::LoopTrack>& track, bool previewOnly) override;

    // The lookup behind picture(track, previewOnly).
    CoverArt& art(bool previewOnly) const;

private:
    CoverArt* cover_;
    CoverArt* preview_;
    QSet<const CoverArt*> asked_;
};

}  // namespace tolvi
