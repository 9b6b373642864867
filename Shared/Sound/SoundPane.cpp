#include "Shared/Sound/SoundPane.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "Core/AppLanguage.h"
#include "Core/SoundGroup.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Studio/Design/Typography.h"

namespace tolvi {

SoundPane::SoundPane(TolviModel& model, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(18, 18, 18, 0);
    row->addStretch(1);
    if (onClose) {
        auto* close = new QToolButton(this);
        const QString title = vorodudov::appText(QStringLiteral("Close"));
        close->setText(QStringLiteral("✕"));
        close->setToolTip(title);
        close->setAccessibleName(title);
        close->setAutoRaise(true);
        close->setStyleSheet(QStringLiteral("QToolButton { color: white; }"));
        close->setFixedSize(28, 28);
        close->setShortcut(QKeySequence(Qt::Key_Escape));
        connect(close, &QToolButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });
        row->addWidget(close);
        close_ = close;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    column->addStretch();
    showGroup();
    connect(&model_, &TolviModel::soundSelectionChanged, this, &SoundPane::showGroup);
    connect(&model_, &TolviModel::catalogChanged, this, &SoundPane::showGroup);
}

void SoundPane::showGroup() {
    const auto group = vorodudov::SoundGroup::saved(model_.session().loop);
    group_ = group.value_or(vorodudov::SoundGroup::none).label();
    update();
}

void SoundPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient backdrop(0, 0, 0, height());
    backdrop.setColorAt(0, QColor(52, 44, 40));
    backdrop.setColorAt(1, QColor(18, 18, 20));
    painter.fillRect(rect(), backdrop);
    // Always dark, whatever the appearance: white text.
    painter.setPen(Qt::white);
    painter.setFont(uiFont(15, FontWeight::semibold));
    painter.drawText(QRect(18, 18, width() - 36 - (close_ ? 32 : 0), 28),
                     Qt::AlignLeft | Qt::AlignVCenter, group_);
}

}  // namespace tolvi
