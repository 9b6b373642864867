#pragma once

#include <QSystemTrayIcon>

#include "Linux/Tray/StatusItemBackend.h"

namespace tolvi {

// The toolkit's tray icon, for trays that speak only the older XEmbed
// protocol: the same pictures and tooltip, no time label.
class SystemTrayItem : public StatusItemBackend {
    Q_OBJECT
public:
    explicit SystemTrayItem(QObject* parent = nullptr);

    bool show() override;
    void hide() override;
    bool visible() const override { return icon_.isVisible(); }
    void setIcon(const QImage& scale1, const QImage& scale2) override;
    void setTitle(const QString&) override {}
    void setToolTip(const QString& title, const QString& text) override;
    void setLabel(const QString&, const QString&) override {}
    std::optional<QRect> geometry() const override;

private:
    QSystemTrayIcon icon_;
};

}  // namespace tolvi
