#include "Linux/MiniPlayer/MiniArtwork.h"

#include "Shared/Sound/CoverArt.h"
#include "Shared/Sound/CoverCache.h"

namespace tolvi {

QString SoundArtwork::coverName(const std::optional<vorodudov::LoopTrack>& track) const {
    return CoverArt::coverName(track);
}

QImage SoundArtwork::picture(const std::optional<vorodudov::LoopTrack>& track, bool previewOnly) {
    const CoverArt::Found found = CoverArt::lookUp(model_, CoverArt::fileName(track), previewOnly);
    if (!found.image.isNull()) return found.image;
    if (!found.path.isEmpty()) return CoverCache::image(found.path);
    return {};
}

}  // namespace tolvi
