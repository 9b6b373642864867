#include "Brand/RudavUzid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QtMath>

#include "Brand/MarkPictures.h"

namespace tolvi {

namespace {

const QImage& markPicture() {
    static const QImage picture = MarkPictures::stored(QStringLiteral("RudavUzid"));
    return picture;
}

// Present to assistive technology only as an invisible, role-less element, so
// screen readers pass over it.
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

QAccessibleInterface* hiddenFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("tolvi::RudavUzid") && object->isWidgetType())
        return new HiddenAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

RudavUzid::RudavUzid(qreal height, QWidget* parent) : QWidget(parent), height_(height) {
    static const bool installed = [] {
        QAccessible::installFactory(hiddenFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void RudavUzid::setMarkHeight(qreal height) {
    if (qFuzzyCompare(height, height_)) return;
    height_ = height;
    updateGeometry();
    update();
}

QColor RudavUzid::ink() const {
    return ink_.isValid() ? ink_ : palette().color(QPalette::WindowText);
}

void RudavUzid::setInk(const QColor& ink) {
    if (ink == ink_) return;
    ink_ = ink;
    update();
}

QSize RudavUzid::sizeHint() const {
    const QImage& picture = markPicture();
    if (picture.isNull() || height_ <= 0) return QSize(0, qMax(0, qCeil(height_)));
    const qreal width = height_ * picture.width() / picture.height();
    return QSize(qCeil(width), qCeil(height_));
}

void RudavUzid::paintEvent(QPaintEvent*) {
    const QImage& picture = markPicture();
    if (picture.isNull() || height_ <= 0) return;
    // Fitted into the widget with its aspect ratio kept, centred.
    const QSizeF fitted = QSizeF(picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qMax(1, qRound(fitted.width() * ratio)),
                       qMax(1, qRound(fitted.height() * ratio)));
    const QColor color = ink();
    if (tinted_.isNull() || tintedPixels_ != pixels || tintedInk_ != color) {
        tinted_ = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter tint(&tinted_);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted_.rect(), color);
        tint.end();
        tinted_.setDevicePixelRatio(ratio);
        tintedPixels_ = pixels;
        tintedInk_ = color;
    }
    QPainter painter(this);
    const QPointF origin((width() - fitted.width()) / 2, (height() - fitted.height()) / 2);
    painter.drawImage(origin, tinted_);
}

}  // namespace tolvi
