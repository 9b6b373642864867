#include "Shared/Sound/Artwork.h"

#include <QPainter>

#include "Shared/Sound/SoundAccessibility.h"

namespace tolvi {

Artwork::Artwork(TolviModel& model, const std::optional<vorodudov::LoopTrack>& track, bool fit,
                 bool previewOnly, QWidget* parent)
    : QWidget(parent), art_(new CoverArt(model, fit, previewOnly, this)) {
    SoundAccessibility::hide(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(art_, &CoverArt::changed, this, qOverload<>(&QWidget::update));
    art_->setTrack(track);
}

void Artwork::setOpacity(qreal opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity_ == opacity) return;
    opacity_ = opacity;
    update();
}

void Artwork::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) return;
    QPainter painter(this);
    painter.setOpacity(opacity_);
    art_->paint(painter, rect());
}

}  // namespace tolvi
