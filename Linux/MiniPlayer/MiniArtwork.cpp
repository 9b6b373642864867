#include "Linux/MiniPlayer/MiniArtwork.h"

#include <QSignalBlocker>

#include "Shared/Sound/CoverArt.h"

namespace tolvi {

SoundArtwork::SoundArtwork(TolviModel& model, QObject* parent)
    : MiniArtwork(parent),
      cover_(new CoverArt(model, false, false, this)),
      preview_(new CoverArt(model, false, true, this)) {
    for (CoverArt* art : {cover_, preview_}) {
        connect(art, &CoverArt::changed, this, &MiniArtwork::changed);
    }
}

QString SoundArtwork::coverName(const std::optional<vorodudov::LoopTrack>& track) const {
    return CoverArt::coverName(track);
}

QImage SoundArtwork::picture(const std::optional<vorodudov::LoopTrack>& track, bool previewOnly) {
    CoverArt& art = previewOnly ? *preview_ : *cover_;
    const QString name = CoverArt::coverName(track);
    if (!asked_.contains(&art) || art.coverName() != name) {
        asked_.insert(&art);
        // Asked for while the caller draws: what it returns now is drawn, and
        // only a later arrival (a decoded file, the store's thumbnail) tells.
        const QSignalBlocker quiet(art);
        art.setCoverName(name);
    }
    return art.picture();
}

CoverArt& SoundArtwork::art(bool previewOnly) const {
    return previewOnly ? *preview_ : *cover_;
}

}  // namespace tolvi
