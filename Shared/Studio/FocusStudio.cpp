#include "Shared/Studio/FocusStudio.h"

#include <QVBoxLayout>

#include "Shared/Studio/TimerPanel.h"

namespace tolvi {

FocusStudio::FocusStudio(TolviModel& model, bool compact, QWidget* parent, AppIcons* icons)
    : QWidget(parent), panel_(new TimerPanel(model, compact, this, icons)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel_);
}

bool FocusStudio::compact() const {
    return panel_->compact();
}

void FocusStudio::setCompact(bool compact) {
    panel_->setCompact(compact);
}

}  // namespace tolvi
