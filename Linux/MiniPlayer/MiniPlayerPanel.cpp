#include "Linux/MiniPlayer/MiniPlayerPanel.h"

#include "Shared/Engine/TolviModel.h"

namespace tolvi {

MiniPlayerPanel& MiniPlayerPanel::shared() {
    static auto* const panel = new MiniPlayerPanel(TolviModel::shared());
    return *panel;
}

MiniPlayerPanel::MiniPlayerPanel(TolviModel& model, QObject* parent)
    : QObject(parent), model_(model) {}

void MiniPlayerPanel::show(std::function<void()> openStudio) {
    openStudio_ = std::move(openStudio);
    model_.activate();
}

}  // namespace tolvi
