#include "Shared/Design/Symbols.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QPaintDevice>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QtMath>

#include <cmath>
#include <memory>

namespace tolvi::Symbols {

namespace {

Q_LOGGING_CATEGORY(lcSymbols, "tolvi.symbols")

// The drawings are luminance masks: black is ink, white erases ink drawn below
// it (the gap around a crossing line, a check cut out of a filled circle).
QString resourcePath(const QString& name) {
    return QStringLiteral(":/tolvi/symbols/") + name + QStringLiteral(".svg");
}

struct Key {
    QString name;
    qint64 size;  // logical size in 1/64 px, so near-equal sizes share an entry
    QRgb color;
    qint64 ratio;  // in 1/64
    bool operator==(const Key& other) const {
        return name == other.name && size == other.size && color == other.color &&
               ratio == other.ratio;
    }
};

size_t qHash(const Key& key, size_t seed = 0) {
    return qHashMulti(seed, key.name, key.size, key.color, key.ratio);
}

// Symbols are few and small; the cache holds every picture asked for until it
// grows past a bound, then starts over.
constexpr qsizetype kCacheLimit = 2048;

QHash<Key, QPixmap>& cache() {
    static QHash<Key, QPixmap> pictures;
    return pictures;
}

QHash<QString, std::shared_ptr<QSvgRenderer>>& renderers() {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> loaded;
    return loaded;
}

QSvgRenderer* renderer(const QString& name) {
    auto& loaded = renderers();
    const auto found = loaded.constFind(name);
    if (found != loaded.constEnd()) return found->get();
    std::shared_ptr<QSvgRenderer> made;
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && QFile::exists(resourcePath(name))) {
        made = std::make_shared<QSvgRenderer>(resourcePath(name));
        if (!made->isValid()) made.reset();
    }
    loaded.insert(name, made);
    return made.get();
}

void warnOnce(const QString& name) {
    static QSet<QString> warned;
    if (warned.contains(name)) return;
    warned.insert(name);
    qCWarning(lcSymbols, "No symbol named \"%s\"", qUtf8Printable(name));
}

QImage render(QSvgRenderer& svg, int pixels, qreal extent, const QColor& color) {
    QImage mask(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, extent, extent));
    }
    // Ink is how dark and opaque a pixel is: premultiplied, alpha − red.
    const QRgb tint = color.rgba();
    const int ca = qAlpha(tint), cr = qRed(tint), cg = qGreen(tint), cb = qBlue(tint);
    for (int y = 0; y < pixels; ++y) {
        auto* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < pixels; ++x) {
            const int ink = qMax(0, qAlpha(line[x]) - qRed(line[x]));
            const int a = ink * ca / 255;
            line[x] = qRgba(cr * a / 255, cg * a / 255, cb * a / 255, a);
        }
    }
    return mask;
}

}  // namespace

bool exists(const QString& name) {
    return renderer(name) != nullptr;
}

QPixmap pixmap(const QString& name, qreal size, const QColor& color, qreal devicePixelRatio) {
    if (!std::isfinite(size) || size <= 0) size = 0;
    if (!std::isfinite(devicePixelRatio) || devicePixelRatio <= 0) devicePixelRatio = 1.0;
    const qreal extent = qMin(size * devicePixelRatio, 4096.0);
    const int pixels = qMax(1, qCeil(extent - 1e-6));

    const Key key{name, qRound64(size * 64), color.rgba(), qRound64(devicePixelRatio * 64)};
    auto& pictures = cache();
    const auto found = pictures.constFind(key);
    if (found != pictures.constEnd()) return *found;

    QSvgRenderer* svg = renderer(name);
    QPixmap picture;
    if (svg == nullptr) {
        warnOnce(name);
        QImage blank(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        picture = QPixmap::fromImage(blank);
    } else {
        picture = QPixmap::fromImage(render(*svg, pixels, extent, color));
    }
    picture.setDevicePixelRatio(devicePixelRatio);
    static const bool clearedAtExit = [] {
        // Pixmaps must go before the application object does.
        qAddPostRoutine([] { cache().clear(); });
        return true;
    }();
    Q_UNUSED(clearedAtExit);
    if (pictures.size() >= kCacheLimit) pictures.clear();
    pictures.insert(key, picture);
    return picture;
}

int cachedCount() {
    return int(cache().size());
}

void clearCache() {
    cache().clear();
    renderers().clear();
}

void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color) {
    const qreal side = qMin(box.width(), box.height());
    if (side <= 0) return;
    const QPaintDevice* device = painter.device();
    const qreal ratio = device != nullptr ? device->devicePixelRatioF() : 1.0;
    const QPixmap picture = pixmap(name, side, color, ratio);
    // On whole device pixels, so the picture is copied and not resampled.
    const qreal left = std::round((box.center().x() - side / 2) * ratio) / ratio;
    const qreal top = std::round((box.center().y() - side / 2) * ratio) / ratio;
    const qreal extent = side * ratio;
    painter.drawPixmap(QRectF(left, top, side, side), picture, QRectF(0, 0, extent, extent));
}

}  // namespace tolvi::Symbols
