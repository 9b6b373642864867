#include "Shared/History/HistoryEmptyState.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "Core/AppLanguage.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

HistoryEmptyState::HistoryEmptyState(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(0);

    symbol_ = new QLabel(this);
    symbol_->setFixedSize(kSymbolSize, kSymbolSize);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    title_ = new QLabel(vorodudov::appText(QStringLiteral("No History Yet")), this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(uiFont(17, FontWeight::semibold));
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    column->addWidget(title_);
    column->addSpacing(6);

    description_ = new QLabel(
        vorodudov::appText(QStringLiteral("When you finish a focus session, the apps you used and "
                                          "their order appear here in color.")),
        this);
    description_->setTextFormat(Qt::PlainText);
    description_->setFont(uiFont(13));
    description_->setAlignment(Qt::AlignHCenter);
    description_->setWordWrap(true);
    column->addWidget(description_);
    applyColors();
}

void HistoryEmptyState::applyColors() {
    const QPalette& colors = palette();
    symbol_->setPixmap(Symbols::pixmap(QStringLiteral("clock.arrow.circlepath"), kSymbolSize,
                                       Theme::secondary(colors), devicePixelRatioF()));
    QPalette secondary = description_->palette();
    // On the page's base a label writes in the Text role.
    for (const auto role : {QPalette::WindowText, QPalette::Text})
        secondary.setColor(role, Theme::secondary(colors));
    description_->setPalette(secondary);
}

void HistoryEmptyState::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) applyColors();
    QWidget::changeEvent(event);
}

}  // namespace tolvi
