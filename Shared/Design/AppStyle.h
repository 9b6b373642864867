#pragma once

#include <QProxyStyle>

namespace tolvi {

// Fusion, the style every Tolvi window is drawn in. Its toolbar overflow
// arrows, which every toolbar asks for as it is made, are read by the PNG
// reader alone: Qt reads them through a reader that finds the format itself,
// which loads every image plugin (JPEG, GIF, ICO, SVG) and keeps them
// resident for pictures Tolvi never reads.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    // Whether the application's style is this one.
    static bool isApplicationStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace tolvi
