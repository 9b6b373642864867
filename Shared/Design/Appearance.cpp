#include "Shared/Design/Appearance.h"

#include <QApplication>
#include <QStyle>

#include "Core/DefaultsStore.h"
#include "Core/SettingKeys.h"
#include "Shared/Design/AppStyle.h"
#include "Shared/Design/DezedEdire.h"
#include "Shared/Design/PortalSettings.h"

namespace tolvi {

namespace {
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

Appearance::ColorScheme schemeOf(const std::optional<QVariant>& value) {
    if (!value) return Appearance::noPreference;
    bool ok = false;
    const uint raw = value->toUInt(&ok);
    if (!ok || raw > 2) return Appearance::noPreference;
    return static_cast<Appearance::ColorScheme>(raw);
}

void setGroups(QPalette& palette, QPalette::ColorRole role, const QColor& active,
               const QColor& disabled) {
    palette.setColor(QPalette::Active, role, active);
    palette.setColor(QPalette::Inactive, role, active);
    palette.setColor(QPalette::Disabled, role, disabled);
}
}  // namespace

Appearance& Appearance::instance() {
    static Appearance* const appearance = new Appearance();
    return *appearance;
}

void Appearance::setPortal(PortalSettings* portal) {
    instance().follow(portal);
}

void Appearance::setStore(vorodudov::DefaultsStore* store) {
    instance().store_ = store;
}

void Appearance::follow(PortalSettings* portal) {
    disconnect(portalConnection_);
    disconnect(portalGone_);
    portal_ = portal;
    if (portal_) {
        portalConnection_ =
            connect(portal_, &PortalSettings::settingChanged, this, &Appearance::settingChanged);
        portalGone_ = connect(portal_, &QObject::destroyed, this, [this, portal] {
            if (portal_ == portal) follow(nullptr);
        });
        setScheme(schemeOf(portal_->read(kAppearanceGroup, kColorScheme)));
    } else {
        setScheme(noPreference);
    }
}

void Appearance::settingChanged(const QString& group, const QString& key, const QVariant& value) {
    if (group == kAppearanceGroup && key == kColorScheme) setScheme(schemeOf(value));
}

void Appearance::setScheme(ColorScheme scheme) {
    if (scheme_ != scheme) {
        scheme_ = scheme;
        emit colorSchemeChanged(scheme);
    }
    if (applied_) update();
}

void Appearance::apply(std::optional<QString> name) {
    Appearance& self = instance();
    if (name) {
        self.choice_ = *name;
    } else if (self.store_) {
        self.choice_ = vorodudov::Setting(*self.store_, vorodudov::keys::appearance).value();
    } else {
        self.choice_.clear();
    }
    self.applied_ = true;
    self.update();
}

void Appearance::update() {
    const bool dark = choice_ == QLatin1String("dark")    ? true
                      : choice_ == QLatin1String("light") ? false
                                                          : scheme_ == preferDark;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (!AppStyle::isApplicationStyle()) QApplication::setStyle(new AppStyle);
        QApplication::setPalette(palette(dark));
    }
    if (dark_ != dark) {
        dark_ = dark;
        emit darkChanged(dark);
    }
}

bool Appearance::isDark() {
    return instance().dark_;
}

Appearance::ColorScheme Appearance::colorScheme() {
    return instance().scheme_;
}

QPalette Appearance::palette(bool dark) {
    QPalette p;
    const QColor text = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    QColor disabledText = text;
    disabledText.setAlphaF(0.25);
    const QColor window = dark ? QColor(36, 36, 38) : QColor(239, 239, 239);
    const QColor base = dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
    const QColor button = dark ? QColor(58, 58, 60) : QColor(246, 246, 246);

    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::ToolTipText, QPalette::BrightText}) {
        setGroups(p, role, text, disabledText);
    }
    setGroups(p, QPalette::Window, window, window);
    setGroups(p, QPalette::Base, base, window);
    setGroups(p, QPalette::AlternateBase, dark ? QColor(44, 44, 46) : QColor(245, 245, 245),
              window);
    setGroups(p, QPalette::Button, button, button);
    setGroups(p, QPalette::ToolTipBase, base, base);
    setGroups(p, QPalette::Light, dark ? QColor(80, 80, 82) : QColor(255, 255, 255),
              dark ? QColor(80, 80, 82) : QColor(255, 255, 255));
    setGroups(p, QPalette::Midlight, dark ? QColor(66, 66, 68) : QColor(227, 227, 227),
              dark ? QColor(66, 66, 68) : QColor(227, 227, 227));
    setGroups(p, QPalette::Mid, dark ? QColor(48, 48, 50) : QColor(160, 160, 160),
              dark ? QColor(48, 48, 50) : QColor(160, 160, 160));
    setGroups(p, QPalette::Dark, dark ? QColor(20, 20, 20) : QColor(120, 120, 120),
              dark ? QColor(20, 20, 20) : QColor(120, 120, 120));
    setGroups(p, QPalette::Shadow, QColor(0, 0, 0), QColor(0, 0, 0));
    QColor placeholder = text;
    placeholder.setAlphaF(0.35);
    setGroups(p, QPalette::PlaceholderText, placeholder, disabledText);
    setGroups(p, QPalette::Highlight, DezedEdire::clay(),
              dark ? QColor(80, 80, 82) : QColor(200, 200, 200));
    setGroups(p, QPalette::HighlightedText, QColor(255, 255, 255), disabledText);
    setGroups(p, QPalette::Link, DezedEdire::clay(), DezedEdire::clay());
    setGroups(p, QPalette::LinkVisited, DezedEdire::clay(), DezedEdire::clay());
    return p;
}

}  // namespace tolvi
