#pragma once

#include <QColor>
#include <QSystemTrayIcon>
#include <QTimer>
#include <optional>

#include "Linux/Tray/StatusItemBackend.h"

namespace tolvi {

// The toolkit's tray icon, for trays that speak only the older XEmbed
// protocol: the same pictures and tooltip, no time label. The ink follows
// the tray's own background, which such a tray paints whatever the desktop's
// colour scheme: the colours the tray names, else its pixels around the icon.
class SystemTrayItem : public StatusItemBackend {
    Q_OBJECT
public:
    // How often and how long the tray is looked at after the icon went in:
    // until two looks in a row agree.
    static constexpr int kLookIntervalMs = 100;
    static constexpr int kLookAttempts = 50;

    explicit SystemTrayItem(QObject* parent = nullptr);

    bool show() override;
    void hide() override;
    bool visible() const override { return icon_.isVisible(); }
    void setIcon(const QImage& scale1, const QImage& scale2) override;
    void setTitle(const QString&) override {}
    void setToolTip(const QString& title, const QString& text) override;
    void setLabel(const QString&, const QString&) override {}
    std::optional<QRect> geometry() const override;
    std::optional<bool> trayLight() const override { return trayLight_; }

    // Whether a tray of this colour is light: the dark ink has the better
    // contrast on it than white.
    static bool isLight(const QColor& background);
    // The colour most of the picture is: the tray's background around an icon.
    static std::optional<QColor> commonColor(const QImage& picture);

private slots:
    // Looks at the tray anew: the icon went in, or the tray may have changed.
    void lookAgain();

private:
    void look();
    void setTrayLight(std::optional<bool> light);

    QSystemTrayIcon icon_;
    QTimer lookTimer_;
    int looks_ = 0;
    std::optional<QColor> lastSeen_;
    std::optional<bool> trayLight_;
};

}  // namespace tolvi
