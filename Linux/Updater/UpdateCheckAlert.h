#pragma once

#include "Linux/Updater/FeedUpdater.h"

class QMessageBox;
class QWidget;

namespace tolvi {

// The answer to "Check for Updates…" when nothing downloads: a message box
// titled "Tolvi" over `parent` (the studio window when it is open), opened
// without blocking. Texts in the interface language.
namespace UpdateCheckAlert {

QMessageBox* show(FeedUpdater::CheckOutcome outcome, QWidget* parent);

}  // namespace UpdateCheckAlert

}  // namespace tolvi
