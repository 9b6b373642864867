#include "Shared/Design/NativeSheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Core/AppLanguage.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/GlassIconButton.h"
#include "Shared/Design/ScreenFit.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

namespace {
// A hairline in the separator colour (the text colour at 10 %), at 50 %.
class Divider : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor color = Theme::primary(palette());
        color.setAlphaF(color.alphaF() * 0.10 * 0.5);
        painter.fillRect(rect(), color);
    }
};
}  // namespace

NativeSheet::NativeSheet(const QString& title, int width, int height,
                         const std::function<QWidget*()>& content, QWidget* parent)
    : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    // It looks like the window it covers (the sound views force a dark one).
    setAttribute(Qt::WA_WindowPropagation);
    // Smaller where the work area is (its content scrolls).
    ScreenFit::setFixedWithin(this, QSize(width, height));
    const QString text = vorodudov::appText(title);
    setWindowTitle(text);
    setAccessibleName(text);
    applyPalette();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(24, 18, 24, 18);
    row->setSpacing(0);
    title_ = new QLabel(text, this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(uiFont(16, FontWeight::semibold));
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    close_ = new GlassCircleButton(
        QStringLiteral("Close"), QStringLiteral("xmark"),
        {.side = 24, .symbolSize = 12, .interactive = true}, [this] { reject(); }, this);
    row->addWidget(close_, 0, Qt::AlignVCenter);
    column->addLayout(row);

    divider_ = new Divider(this);
    divider_->setFixedHeight(1);
    column->addWidget(divider_);

    content_ = content ? content() : nullptr;
    if (!content_) content_ = new QWidget(this);
    content_->setParent(this);
    content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(content_, 1);
}

void NativeSheet::applyPalette() {
    // Only the accent is ours; every other colour follows the application.
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, DezedEdire::clay());
        p.setColor(group, QPalette::Link, DezedEdire::clay());
    }
    applyingPalette_ = true;
    setPalette(p);
    applyingPalette_ = false;
}

void NativeSheet::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange && !applyingPalette_) applyPalette();
    QDialog::changeEvent(event);
}

void NativeSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::textBackground(palette()));
}

void NativeSheet::present() {
    dismissed_ = false;
    open();
}

void NativeSheet::done(int result) {
    QDialog::done(result);
    if (!dismissed_) {
        dismissed_ = true;
        emit dismissed();
    }
}

}  // namespace tolvi
