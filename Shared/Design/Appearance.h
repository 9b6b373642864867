#pragma once

#include <QObject>
#include <QPalette>
#include <QString>
#include <optional>

namespace tolvi {

class PortalSettings;
}  // namespace tolvi

namespace vorodudov {
class DefaultsStore;
}

namespace tolvi {

// Light or dark: our own Fusion palettes, chosen by the user's setting or,
// for "system", by the desktop's colour scheme. Without a portal the system
// counts as light.
class Appearance : public QObject {
    Q_OBJECT
public:
    // The desktop's preference as the portal's "color-scheme" gives it.
    enum ColorScheme { noPreference = 0, preferDark = 1, preferLight = 2 };

    // The one object that signals changes.
    static Appearance& instance();

    // The desktop settings that "system" follows; none: light.
    static void setPortal(PortalSettings* portal);

    // The store whose "native.appearance" apply() reads when given no name.
    static void setStore(vorodudov::DefaultsStore* store);

    // "dark" or "light" set that palette; any other name follows the desktop.
    // Nothing given: the stored "native.appearance" (the desktop's when
    // absent or when no store is set). Needs a QApplication.
    static void apply(std::optional<QString> name = std::nullopt);

    static bool isDark();
    // The desktop's colour scheme, whatever the user chose.
    static ColorScheme colorScheme();

    // Our palettes: Fusion colours with the clay accent as `Highlight`.
    static QPalette palette(bool dark);

signals:
    void darkChanged(bool dark);
    void colorSchemeChanged(tolvi::Appearance::ColorScheme scheme);

private:
    Appearance() = default;
    void follow(PortalSettings* portal);
    void settingChanged(const QString& group, const QString& key, const QVariant& value);
    void setScheme(ColorScheme scheme);
    void update();

    PortalSettings* portal_ = nullptr;
    vorodudov::DefaultsStore* store_ = nullptr;
    QMetaObject::Connection portalConnection_;
    QMetaObject::Connection portalGone_;
    QString choice_ = QStringLiteral("system");
    ColorScheme scheme_ = noPreference;
    bool dark_ = false;
    bool applied_ = false;
};

}  // namespace tolvi
