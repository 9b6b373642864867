#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QList>
#include <QMetaType>

#include "Linux/Tray/StatusItemBackend.h"

class QDBusServiceWatcher;

namespace tolvi {

// One picture as the tray protocol sends it: ARGB32 in network byte order.
struct SniIconPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
    bool operator==(const SniIconPixmap&) const = default;

    static SniIconPixmap fromImage(const QImage& image);
};
using SniIconPixmapList = QList<SniIconPixmap>;

struct SniToolTip {
    QString iconName;
    SniIconPixmapList pixmaps;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& argument, const SniIconPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniIconPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip);

// Our own tray item on the session bus (org.kde.StatusNotifierItem with the
// Ayatana label), registered with the desktop's StatusNotifierWatcher. Unlike
// the toolkit's item it carries the time label and keeps the coordinates of
// a click, which place the panel.
class StatusNotifierItem : public StatusItemBackend {
    Q_OBJECT
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ emptyText)
    Q_PROPERTY(tolvi::SniIconPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyText)
    Q_PROPERTY(tolvi::SniIconPixmapList OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyText)
    Q_PROPERTY(tolvi::SniIconPixmapList AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyText)
    Q_PROPERTY(tolvi::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    // Every picture sent makes the tray read the item's properties and draw
    // it anew, in its own process: the beat's 64 frames go over the bus as
    // 64 / kFrameStep frames.
    static constexpr int kFrameStep = 8;

    static constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
    static constexpr const char* kObjectPath = "/StatusNotifierItem";

    explicit StatusNotifierItem(const QDBusConnection& bus, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // A watcher is on the bus and says a tray (a host) listens to it.
    static bool hostAvailable(const QDBusConnection& bus);
    static void registerTypes();

    bool show() override;
    void hide() override;
    bool visible() const override { return !service_.isEmpty(); }
    void setIcon(const QImage& scale1, const QImage& scale2) override;
    int frameStep() const override { return kFrameStep; }
    void setTitle(const QString& title) override;
    void setToolTip(const QString& title, const QString& text) override;
    void setLabel(const QString& label, const QString& guide) override;

    // The bus name while shown: "org.kde.StatusNotifierItem-<pid>-<n>".
    QString serviceName() const { return service_; }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("tolvi"); }
    QString title() const { return title_; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString emptyText() const { return {}; }
    SniIconPixmapList iconPixmap() const { return icon_; }
    SniIconPixmapList noPixmaps() const { return {}; }
    SniToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QString label() const { return label_; }
    QString labelGuide() const { return guide_; }

public slots:
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    static constexpr int kRegisterAttempts = 10;
    static constexpr int kRegisterRetryMs = 200;

    // The pictures of both inks, encoded as they go out.
    static constexpr qsizetype kEncodedLimit = 2 * 2 * 65;

    void registerWithWatcher(int attempt = 1);
    const SniIconPixmap& encoded(const QImage& image);
    static std::optional<QPoint> pointOf(int x, int y);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_;
    QString service_;
    QString title_;
    SniIconPixmapList icon_;
    // By the picture's cache key: the animation's frames are encoded once.
    QHash<qint64, SniIconPixmap> encoded_;
    QString tipTitle_;
    QString tipText_;
    QString label_;
    QString guide_;
};

}  // namespace tolvi

Q_DECLARE_METATYPE(tolvi::SniIconPixmap)
Q_DECLARE_METATYPE(tolvi::SniToolTip)
