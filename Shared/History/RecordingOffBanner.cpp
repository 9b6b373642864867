#include "Shared/History/RecordingOffBanner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "Core/AppLanguage.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

namespace {
constexpr int kSymbolSize = 15;
}

RecordingOffBanner::RecordingOffBanner(std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);

    symbol_ = new QLabel(this);
    symbol_->setFixedSize(kSymbolSize, kSymbolSize);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);

    text_ = new QLabel(
        vorodudov::appText(QStringLiteral("Recording is off, so new focus sessions aren't kept. "
                                          "You can turn it on in Settings.")),
        this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setFont(uiFont(12));
    // Its height comes from its width (a new policy drops what word wrap set).
    QSizePolicy wrapping(QSizePolicy::Expanding, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    text_->setSizePolicy(wrapping);
    row->addWidget(text_, 1, Qt::AlignVCenter);

    // The spacer of at least 8 before the button, with the spacing on both sides.
    row->addSpacing(8);

    button_ = new QPushButton(vorodudov::appText(QStringLiteral("Open Settings")), this);
    button_->setFont(uiFont(11));
    button_->setAutoDefault(false);
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(button_, &QPushButton::clicked, this, [openSettings = std::move(openSettings)] {
        if (openSettings) openSettings();
    });
    row->addWidget(button_, 0, Qt::AlignVCenter);
    applyColors();
}

void RecordingOffBanner::applyColors() {
    const QPalette& colors = palette();
    symbol_->setPixmap(Symbols::pixmap(QStringLiteral("pause.circle"), kSymbolSize,
                                       Theme::secondary(colors), devicePixelRatioF()));
    QPalette textColors = text_->palette();
    // On the page's base a label writes in the Text role.
    for (const auto role : {QPalette::WindowText, QPalette::Text})
        textColors.setColor(role, Theme::secondary(colors));
    text_->setPalette(textColors);
}

void RecordingOffBanner::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) applyColors();
    QWidget::changeEvent(event);
}

void RecordingOffBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QColor fill = Theme::primary(palette());
    fill.setAlphaF(fill.alphaF() * 0.04f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(shape, fill);
}

}  // namespace tolvi
