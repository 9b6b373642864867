#include "Shared/Sound/CoverArt.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <utility>

#include "Core/MusicAsset.h"
#include "Core/MusicLibrary.h"
#include "Shared/Engine/TolviModel.h"
#include "Shared/Sound/CoverCache.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/Shadow.h"
#include "Shared/Design/Spring.h"

namespace tolvi {

using vorodudov::LoopTrack;

const QString CoverArt::kDefaultCover = QStringLiteral("cma-93234");

namespace {

QString jpg(const QString& name) {
    return name + QStringLiteral(".jpg");
}

QPainterPath outline(const QRectF& rect, qreal radius) {
    QPainterPath path;
    if (radius > 0) {
        path.addRoundedRect(rect, radius, radius);
    } else {
        path.addRect(rect);
    }
    return path;
}

QRectF fitted(const QSizeF& picture, const QRectF& box) {
    if (picture.isEmpty() || box.isEmpty()) return box;
    const qreal scale = std::min(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF size = picture * scale;
    return {box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
            size.height()};
}

// The part of a picture that fills a box of `aspect`, centred.
QRect cropFor(const QSize& picture, const QSizeF& aspect) {
    if (aspect.isEmpty()) return QRect(QPoint(0, 0), picture);
    const qreal scale =
        std::max(aspect.width() / picture.width(), aspect.height() / picture.height());
    const int w = std::clamp(int(std::lround(aspect.width() / scale)), 1, picture.width());
    const int h = std::clamp(int(std::lround(aspect.height() / scale)), 1, picture.height());
    return {(picture.width() - w) / 2, (picture.height() - h) / 2, w, h};
}

}  // namespace

CoverArt::CoverArt(TolviModel& model, bool fit, bool previewOnly, QObject* parent)
    : QObject(parent), model_(model), fit_(fit), previewOnly_(previewOnly) {
    name_ = kDefaultCover;
    connect(&CoverCache::loads(), &CoverLoads::loaded, this, &CoverArt::fileRead);
}

CoverArt::~CoverArt() {
    cancelFetch();
}

QString CoverArt::coverName(const std::optional<LoopTrack>& track) {
    if (track && track->cover && !track->cover->isEmpty()) return *track->cover;
    return kDefaultCover;
}

QString CoverArt::fileName(const std::optional<LoopTrack>& track) {
    return jpg(coverName(track));
}

QColor CoverArt::fillColor() {
    QColor sand = DezedEdire::sand();
    sand.setAlphaF(0.30f);
    return sand;
}

CoverArt::Found CoverArt::lookUp(TolviModel& model, const QString& fileName, bool previewOnly,
                                 const QSet<QString>& failed) {
    Found found;
    std::optional<QString> local = TolviModel::asset(fileName, QStringLiteral("covers"));
    CoverSource source = CoverSource::bundle;
    if (!local) {
        source = CoverSource::local;
        if (const auto copy = model.music().localURL(QStringLiteral("covers/") + fileName)) {
            local = copy->toLocalFile();
        }
    }
    bool localComing = false;
    if (local && !failed.contains(*local)) {
        const QImage picture = CoverCache::cached(*local);
        if (!picture.isNull()) return {source, *local, picture, std::nullopt, {}};
        if (CoverCache::load(*local)) {
            found.pending << *local;
            localComing = true;
        }
    }
    // A local cover still being read may yet show: the store waits.
    if (!previewOnly && !localComing)
        found.remote = model.music().remoteURL(QStringLiteral("thumbnails/") + fileName);
    if (const auto preview = TolviModel::asset(fileName, QStringLiteral("previews"));
        preview && !failed.contains(*preview)) {
        const QImage picture = CoverCache::cached(*preview);
        if (!picture.isNull()) {
            found.source = CoverSource::preview;
            found.path = *preview;
            found.image = picture;
        } else if (CoverCache::load(*preview)) {
            found.pending << *preview;
        }
    }
    return found;
}

void CoverArt::setTrack(const std::optional<LoopTrack>& track) {
    const QString name = coverName(track);
    if (name != name_ || !hasCover_) {
        setCoverName(name);
    } else {
        // Another track with the same cover: a picture that failed is tried again.
        resolve(false);
    }
}

void CoverArt::setCoverName(const QString& name) {
    const QString wanted = name.isEmpty() ? kDefaultCover : name;
    const bool newCover = wanted != name_;
    if (!newCover && hasCover_) return;
    name_ = wanted;
    resolve(newCover && hasCover_);
    hasCover_ = true;
}

void CoverArt::reload() {
    resolve(false);
}

void CoverArt::resolve(bool newCover) {
    // A new request tries every file again.
    failed_.clear();
    lookAgain(newCover);
}

void CoverArt::fileRead(const QString& path, bool ok) {
    if (!waiting_.contains(path)) return;
    if (!ok) failed_.insert(path);
    // What arrives replaces what stood in, without a fade of its own.
    lookAgain(false);
}

void CoverArt::lookAgain(bool newCover) {
    const QString file = jpg(name_);
    const Found found = lookUp(model_, file, previewOnly_, failed_);
    waiting_ = found.pending;
    Shown shown{found.source, found.path, found.image};
    if (found.remote) {
        const QUrl address = *found.remote;
        const auto done = fetched_.constFind(address);
        if (done != fetched_.constEnd()) {
            if (!done->isNull()) shown = {CoverSource::remote, QString(), *done};
        } else if (decodingAddress_ != address && (replyAddress_ != address || reply_.isNull())) {
            cancelFetch();
            fetch(address, QStringLiteral("thumbnails/") + file);
        }
    } else {
        cancelFetch();
    }
    show(shown, newCover);
}

void CoverArt::show(const Shown& shown, bool newCover) {
    if (newCover && spring_) {
        previous_ = shown_;
        shown_ = shown;
        fade_ = 0;
        spring_->jumpTo(0.0);
        spring_->animateTo(1.0);
    } else {
        shown_ = shown;
    }
    emit changed();
}

void CoverArt::fetch(const QUrl& address, const QString& manifestPath) {
    const vorodudov::MusicAsset listed = model_.music().manifest().value(manifestPath);
    vorodudov::Http* network = model_.network();
    if (listed.bytes <= 0 || listed.bytes > kMaxThumbnailBytes || !network) {
        fetched_.insert(address, QImage());
        return;
    }
    vorodudov::HttpRequest request;
    request.url = address;
    request.transferTimeoutMs = 30'000;
    vorodudov::HttpReply* reply = network->get(request);
    reply_ = reply;
    replyAddress_ = address;
    received_.clear();
    expectedBytes_ = listed.bytes;
    expectedDigest_ = listed.sha256;
    auto tooLarge = [this, reply] {
        if (reply != reply_) return;
        fetched_.insert(replyAddress_, QImage());
        cancelFetch();
        emit changed();
    };
    connect(reply, &vorodudov::HttpReply::metaDataChanged, this, [this, reply, tooLarge] {
        if (reply == reply_ && reply->contentLength() > expectedBytes_) tooLarge();
    });
    connect(reply, &vorodudov::HttpReply::readyRead, this, [this, reply, tooLarge] {
        if (reply != reply_) return;
        received_ += reply->read(expectedBytes_ + 1 - received_.size());
        if (received_.size() > expectedBytes_ || reply->bytesAvailable() > 0) tooLarge();
    });
    connect(reply, &vorodudov::HttpReply::finished, this, [this, reply] { fetchEnded(reply); });
}

void CoverArt::fetchEnded(vorodudov::HttpReply* reply) {
    reply->deleteLater();
    if (reply != reply_) return;
    reply_.clear();
    const QUrl address = replyAddress_;
    replyAddress_.clear();
    if (reply->bytesAvailable() > 0) {
        received_ += reply->read(expectedBytes_ + 1 - received_.size());
    }
    const QByteArray bytes = std::exchange(received_, QByteArray());
    const int status = reply->status();
    if (reply->error() != vorodudov::HttpReply::noError || status != 200 ||
        bytes.size() != expectedBytes_ || vorodudov::MusicAsset::digest(bytes) != expectedDigest_) {
        thumbnailDecoded(address, QImage());
        return;
    }
    // Checked against the manifest; decoded in the background like a file.
    decodingAddress_ = address;
    CoverCache::decodeLater(bytes, this, [this, address](const QImage& picture) {
        if (decodingAddress_ == address) decodingAddress_.clear();
        thumbnailDecoded(address, picture);
    });
}

void CoverArt::thumbnailDecoded(const QUrl& address, const QImage& picture) {
    fetched_.insert(address, picture);
    const auto now = model_.music().remoteURL(QStringLiteral("thumbnails/") + jpg(name_));
    if (!picture.isNull() && now == address && shown_.source != CoverSource::bundle &&
        shown_.source != CoverSource::local) {
        // It shows like a local picture, without a fade.
        shown_ = {CoverSource::remote, QString(), picture};
    }
    emit changed();
}

void CoverArt::cancelFetch() {
    if (vorodudov::HttpReply* reply = reply_.data()) {
        reply_.clear();
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    replyAddress_.clear();
    decodingAddress_.clear();
    received_.clear();
}

void CoverArt::setRadius(qreal radius) {
    radius_ = radius;
    scaledCache_.clear();
    emit changed();
}

void CoverArt::setInsets(const QMarginsF& insets) {
    insets_ = insets;
    emit changed();
}

void CoverArt::setStroke(const QColor& color, qreal width) {
    stroke_ = color;
    strokeWidth_ = width;
    emit changed();
}

void CoverArt::setShadow(const QColor& color, qreal blur, QPointF offset) {
    shadow_ = color;
    shadowBlur_ = blur;
    shadowOffset_ = offset;
    emit changed();
}

void CoverArt::setBlur(qreal radius) {
    blur_ = radius;
    scaledCache_.clear();
    emit changed();
}

void CoverArt::setFade(double response) {
    delete spring_;
    spring_ = nullptr;
    fade_ = 1;
    if (response <= 0) return;
    spring_ = new Spring(response, 1.0, this);
    spring_->jumpTo(1.0);
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        fade_ = std::clamp(value.toReal(), 0.0, 1.0);
        if (fade_ >= 1) previous_ = {};
        emit changed();
    });
}

QRectF CoverArt::pictureRect(const QRectF& rect) const {
    const QRectF box = rect.marginsRemoved(insets_);
    if (fit_ && !shown_.image.isNull()) return fitted(shown_.image.size(), box);
    return box;
}

void CoverArt::paint(QPainter& painter, const QRectF& rect) const {
    if (fade_ < 1) {
        paintShown(painter, rect, previous_, 1 - fade_);
        paintShown(painter, rect, shown_, fade_);
    } else {
        paintShown(painter, rect, shown_, 1);
    }
}

QImage CoverArt::scaled(const QImage& image, const QSize& pixels, bool crop, qreal corner) const {
    const QString key = QStringLiteral("%1 %2x%3 %4 %5")
                            .arg(image.cacheKey())
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(crop)
                            .arg(corner);
    if (const auto hit = scaledCache_.constFind(key); hit != scaledCache_.constEnd()) return *hit;
    QImage out = image;
    if (out.size() != pixels) {
        const QImage source = crop ? image.copy(cropFor(image.size(), QSizeF(pixels))) : image;
        out = source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (corner > 0) {
        // Rounded here, antialiased, rather than by a clip, which is not.
        out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter mask(&out);
        mask.setRenderHint(QPainter::Antialiasing);
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.fillPath(outline(QRectF(QPointF(0, 0), QSizeF(pixels)), corner), Qt::black);
    }
    // The shown and the previous picture, at one or two sizes.
    if (scaledCache_.size() >= 4) scaledCache_.clear();
    scaledCache_.insert(key, out);
    return out;
}

void CoverArt::paintShown(QPainter& painter, const QRectF& rect, const Shown& shown,
                          qreal opacity) const {
    if (opacity <= 0) return;
    const QRectF box = rect.marginsRemoved(insets_);
    const QRectF target = fit_ && !shown.image.isNull() ? fitted(shown.image.size(), box) : box;
    if (target.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * opacity);
    const QPainterPath shape = outline(target, radius_);
    if (shadowBlur_ > 0 && shadow_.alpha() > 0) {
        QColor color = shadow_;
        // A translucent fill casts a fainter shadow.
        if (shown.image.isNull()) color.setAlphaF(color.alphaF() * fillColor().alphaF());
        Shadow::paint(painter, shape, color, shadowBlur_, shadowOffset_);
    }
    if (shown.image.isNull()) {
        painter.fillPath(shape, fillColor());
    } else {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QSize pixels(std::max(1, int(std::lround(target.width() * dpr))),
                           std::max(1, int(std::lround(target.height() * dpr))));
        QImage picture = shown.image;
        if (blur_ > 0) {
            picture = CoverCache::blurred(shown.image, shown.path, blur_ * dpr, pixels);
        }
        picture = scaled(picture, pixels, !fit_, radius_ * dpr);
        painter.drawImage(target, picture);
    }
    if (strokeWidth_ > 0 && stroke_.alpha() > 0) {
        const qreal half = strokeWidth_ / 2;
        painter.setPen(QPen(stroke_, strokeWidth_));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(
            outline(target.adjusted(half, half, -half, -half), std::max<qreal>(0, radius_ - half)));
    }
    painter.restore();
}

}  // namespace tolvi
