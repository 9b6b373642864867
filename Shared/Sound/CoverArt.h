#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "Core/Http.h"
#include "Core/LoopTrack.h"

class QPainter;

namespace tolvi {

class Spring;
class TolviModel;

// Where the picture of a cover comes from.
enum class CoverSource { bundle, local, remote, preview, fill };

// The cover of one track, found and drawn: the shipped cover, else the local
// music store's copy, else (unless `previewOnly`) the remote store's small
// thumbnail, with the shipped preview meanwhile and on failure, and at last a
// flat fill of sand at 30 %. Files are decoded in the background (see
// CoverCache): until a cover is there the preview or the fill stands in.
// `fit` shows the whole picture at its aspect inside the rectangle; otherwise
// it fills the rectangle and is cropped. The
// cover is looked up when it changes, never while painting; the Artwork
// widget, the sound pane's backdrop and the queue draw through it. Nothing
// is looked up before the first setTrack() or setCoverName(); until then it
// shows the flat fill.
class CoverArt : public QObject {
    Q_OBJECT
public:
    CoverArt(TolviModel& model, bool fit, bool previewOnly, QObject* parent = nullptr);
    ~CoverArt() override;

    // The name of a track's cover without ".jpg": its `cover`, else the default.
    static QString coverName(const std::optional<vorodudov::LoopTrack>& track);
    // The cover's file name: the name and ".jpg".
    static QString fileName(const std::optional<vorodudov::LoopTrack>& track);
    static const QString kDefaultCover;

    // A picture found on this machine, in the order above; `remote` is the
    // thumbnail's address when it is to be fetched (no cover here, not
    // previewOnly, and the store lists it). Files whose pictures are not kept
    // yet are read in the background and listed in `pending`; what is found
    // meanwhile stands in, and the caller looks again when CoverCache::loads()
    // tells one of them ended. Files in `failed` (found undecodable since the
    // caller's last change) are passed over. Makes no network request.
    struct Found {
        CoverSource source = CoverSource::fill;
        QString path;
        QImage image;
        std::optional<QUrl> remote;
        QStringList pending;
    };
    static Found lookUp(TolviModel& model, const QString& fileName, bool previewOnly,
                        const QSet<QString>& failed = {});

    // The thumbnail must be listed at most this large, and arrive as listed.
    static constexpr qint64 kMaxThumbnailBytes = 2 * 1024 * 1024;

    // The track whose cover shows; none shows the default cover. A track with
    // the cover shown keeps it (and any fetch under way).
    void setTrack(const std::optional<vorodudov::LoopTrack>& track);
    // The same by the cover's name without ".jpg"; empty is the default.
    void setCoverName(const QString& name);
    // Looks the cover up again, as after a change of track.
    void reload();
    QString coverName() const { return name_; }

    bool fit() const { return fit_; }
    bool previewOnly() const { return previewOnly_; }

    // Corner radius of the clip around the picture.
    void setRadius(qreal radius);
    qreal radius() const { return radius_; }
    // Space kept free around the picture inside the rectangle painted.
    void setInsets(const QMarginsF& insets);
    // A line inside the picture's edge.
    void setStroke(const QColor& color, qreal width);
    // A shadow under the picture: colour, blur radius, offset.
    void setShadow(const QColor& color, qreal blur, QPointF offset);
    // An opaque blur of the given radius over the whole picture.
    void setBlur(qreal radius);
    // A new cover cross-fades with the old one on a spring of this response
    // (damping 1); 0: it replaces it at once.
    void setFade(double response);

    CoverSource source() const { return shown_.source; }
    // The picture shown now; null for the flat fill.
    QImage picture() const { return shown_.image; }
    // A picture is on its way: a file being decoded or a thumbnail.
    bool loading() const {
        return !reply_.isNull() || !waiting_.isEmpty() || !decodingAddress_.isEmpty();
    }
    // How far the cross-fade to the current cover has come: 1 when still.
    qreal fadeAmount() const { return fade_; }

    // The rectangle the picture (or the fill) takes in `rect`.
    QRectF pictureRect(const QRectF& rect) const;
    // Draws the cover, cross-fading as it goes.
    void paint(QPainter& painter, const QRectF& rect) const;

    static QColor fillColor();

signals:
    // What is shown changed: paint again.
    void changed();

private:
    struct Shown {
        CoverSource source = CoverSource::fill;
        QString path;
        QImage image;
    };

    void resolve(bool newCover);
    // Looks the cover up again, passing over the files that failed.
    void lookAgain(bool newCover);
    void fileRead(const QString& path, bool ok);
    void fetch(const QUrl& address, const QString& manifestPath);
    void cancelFetch();
    void fetchEnded(vorodudov::HttpReply* reply);
    void thumbnailDecoded(const QUrl& address, const QImage& picture);
    void show(const Shown& shown, bool newCover);
    void paintShown(QPainter& painter, const QRectF& rect, const Shown& shown, qreal opacity) const;
    // `image` at `pixels` (cropped to their aspect with `crop`), its corners
    // rounded by `corner` pixels.
    QImage scaled(const QImage& image, const QSize& pixels, bool crop, qreal corner) const;

    TolviModel& model_;
    bool fit_;
    bool previewOnly_;
    QString name_;
    bool hasCover_ = false;
    qreal radius_ = 0;
    QMarginsF insets_;
    QColor stroke_;
    qreal strokeWidth_ = 0;
    QColor shadow_;
    qreal shadowBlur_ = 0;
    QPointF shadowOffset_;
    qreal blur_ = 0;

    Shown shown_;
    Shown previous_;
    qreal fade_ = 1;
    Spring* spring_ = nullptr;

    // Thumbnails asked for by this view: one request per address; a null
    // picture for a failed one.
    QHash<QUrl, QImage> fetched_;
    // Files read in the background for the cover shown, and those that
    // failed since the last change.
    QStringList waiting_;
    QSet<QString> failed_;
    QPointer<vorodudov::HttpReply> reply_;
    QUrl replyAddress_;
    QByteArray received_;
    qint64 expectedBytes_ = 0;
    QString expectedDigest_;
    // The thumbnail being decoded in the background.
    QUrl decodingAddress_;

    // The last picture scaled for drawing, per source picture and size.
    mutable QHash<QString, QImage> scaledCache_;
};

}  // namespace tolvi
