#include "Linux/Updater/UpdateCheckAlert.h"

#include <QMessageBox>

#include "Core/AppLanguage.h"

namespace tolvi::UpdateCheckAlert {

QMessageBox* show(FeedUpdater::CheckOutcome outcome, QWidget* parent) {
    const bool upToDate = outcome == FeedUpdater::CheckOutcome::upToDate;
    auto* box = new QMessageBox(
        upToDate ? QMessageBox::Information : QMessageBox::Warning, QStringLiteral("Tolvi"),
        vorodudov::appText(
            upToDate ? QStringLiteral("Tolvi is up to date.")
                     : QStringLiteral("Couldn't check for updates. Please try again later.")),
        QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

}  // namespace tolvi::UpdateCheckAlert
