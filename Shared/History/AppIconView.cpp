#include "Shared/History/AppIconView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Core/FocusRecord.h"
#include "Core/LocaleText.h"
#include "Shared/History/AppIcons.h"
#include "Shared/Design/Symbols.h"
#include "Shared/Design/Theme.h"
#include "Shared/Design/Typography.h"

namespace tolvi {

using vorodudov::ActivityName;

namespace {

// Not an element of its own: assistive technology passes over it.
class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<AppIconView*>(object)) return new HiddenAccessible(view);
    return nullptr;
}

QPainterPath tile(const QRectF& frame) {
    QPainterPath path;
    const qreal radius = 0.25 * frame.width();
    path.addRoundedRect(frame, radius, radius);
    return path;
}

}  // namespace

AppIconView::AppIconView(QString app, QColor color, qreal size, QWidget* parent, AppIcons* icons)
    : QWidget(parent),
      app_(std::move(app)),
      color_(color),
      size_(size),
      icons_(icons ? icons : &AppIcons::shared()) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    const int edge = int(std::ceil(size_));
    setFixedSize(edge, edge);
}

QSize AppIconView::sizeHint() const {
    const int edge = int(std::ceil(size_));
    return {edge, edge};
}

QString AppIconView::letter(const QString& app) {
    const QString label = ActivityName::display(app);
    return label.isEmpty() ? QStringLiteral("?") : vorodudov::leadingCharacters(label, 1);
}

void AppIconView::paint(QPainter& painter, const QRectF& frame, const QString& app,
                        const QColor& color, const QPalette& colors, AppIcons& icons) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const qreal size = frame.width();
    if (ActivityName::isUnobserved(app)) {
        QColor fill = Theme::primary(colors);
        fill.setAlphaF(0.06f);
        painter.fillPath(tile(frame), fill);
        const qreal symbol = 0.6 * size;
        const QRectF box(frame.center().x() - symbol / 2, frame.center().y() - symbol / 2, symbol,
                         symbol);
        Symbols::paint(painter, box, QStringLiteral("moon.zzz"), Theme::secondary(colors));
        painter.restore();
        return;
    }
    if (const QIcon icon = icons.icon(app); !icon.isNull()) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QPixmap picture =
            icon.pixmap(QSize(int(std::ceil(size)), int(std::ceil(size))), ratio);
        if (!picture.isNull()) {
            painter.drawPixmap(frame, picture, QRectF(picture.rect()));
            painter.restore();
            return;
        }
    }
    QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
    gradient.setColorAt(0, color.lighter(115));
    gradient.setColorAt(1, color);
    painter.fillPath(tile(frame), gradient);
    painter.setFont(uiFont(0.55 * size, FontWeight::bold));
    painter.setPen(Qt::white);
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, letter(app));
    painter.restore();
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(0, 0, size_, size_), app_, color_, palette(), *icons_);
}

}  // namespace tolvi
