#pragma once

#include <QHash>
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

// The shipped covers, read from the data folder.
class ShippedArtwork : public MiniArtwork {
    Q_OBJECT
public:
    using MiniArtwork::MiniArtwork;
    QString coverName(const std::optional<vorodudov::LoopTrack>& track) const override;
    QImage picture(const std::optional<vorodudov::LoopTrack>& track, bool previewOnly) override;

    static const QString kDefaultCover;

private:
    QHash<QString, QImage> pictures_;
};

}  // namespace tolvi
