#pragma once

#include <QWidget>
#include <optional>

#include "Core/LoopTrack.h"
#include "Shared/Sound/CoverArt.h"

namespace tolvi {

class TolviModel;

// The cover of a track as a view (see CoverArt for where the picture comes
// from): it fills the rectangle it is given and is hidden from assistive
// technology. The sound pane's cover passes `fit` and not `previewOnly`, its
// queue rows and backdrop the opposite; the tray panel's card and the mini
// player's thumbnail pass both false.
class Artwork : public QWidget {
    Q_OBJECT
public:
    Artwork(TolviModel& model, const std::optional<vorodudov::LoopTrack>& track, bool fit,
            bool previewOnly, QWidget* parent = nullptr);

    void setTrack(const std::optional<vorodudov::LoopTrack>& track) { art_->setTrack(track); }
    // The cover by name without ".jpg"; empty is the default cover.
    void setCoverName(const QString& name) { art_->setCoverName(name); }
    void setRadius(qreal radius) { art_->setRadius(radius); }
    // How much of it shows, for fading it in and out with other views.
    void setOpacity(qreal opacity);
    qreal opacity() const { return opacity_; }

    CoverArt& art() const { return *art_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CoverArt* art_;
    qreal opacity_ = 1;
};

}  // namespace tolvi
