#include "Linux/MiniPlayer/MiniArtwork.h"

#include "Shared/Engine/TolviModel.h"

namespace tolvi {

const QString ShippedArtwork::kDefaultCover = QStringLiteral("cma-93234");

QString ShippedArtwork::coverName(const std::optional<vorodudov::LoopTrack>& track) const {
    if (track && track->cover && !track->cover->isEmpty()) return *track->cover;
    return kDefaultCover;
}

QImage ShippedArtwork::picture(const std::optional<vorodudov::LoopTrack>& track, bool) {
    const QString name = coverName(track);
    auto found = pictures_.constFind(name);
    if (found != pictures_.constEnd()) return *found;
    QImage image;
    // Cover names come from our own catalog; a name with a path in it is not read.
    if (!name.contains(QLatin1Char('/'))) {
        if (const auto path =
                TolviModel::asset(name + QStringLiteral(".jpg"), QStringLiteral("covers"))) {
            image.load(*path);
            if (image.width() > 1024 || image.height() > 1024) {
                image = image.scaled(1024, 1024, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            }
        }
    }
    pictures_.insert(name, image);
    return image;
}

}  // namespace tolvi
