#include "Shared/Design/ReduceMotion.h"

#include <QVariant>
#include <QtGlobal>

#include "Shared/Design/PortalSettings.h"

namespace tolvi {

namespace {
const QString kGnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeKey = QStringLiteral("enable-animations");
const QString kKdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kKdeKey = QStringLiteral("AnimationDurationFactor");

bool gnomeOff(const std::optional<QVariant>& value) {
    return value && value->typeId() == QMetaType::Bool && !value->toBool();
}

bool kdeOff(const std::optional<QVariant>& value) {
    if (!value) return false;
    bool ok = false;
    const double factor = value->toDouble(&ok);
    return ok && factor == 0.0;
}

// 1 or 0 when the environment decides, else -1.
int environmentChoice() {
    const QByteArray raw = qgetenv(ReduceMotion::environmentVariable).trimmed();
    if (raw == "1") return 1;
    if (raw == "0") return 0;
    return -1;
}
}  // namespace

const char* const ReduceMotion::environmentVariable = "TOLVI_REDUCE_MOTION";

ReduceMotion& ReduceMotion::instance() {
    static ReduceMotion* const reduceMotion = new ReduceMotion();
    return *reduceMotion;
}

void ReduceMotion::setPortal(PortalSettings* portal) {
    instance().follow(portal);
}

void ReduceMotion::follow(PortalSettings* portal) {
    disconnect(portalConnection_);
    disconnect(portalGone_);
    portal_ = portal;
    gnomeAnimationsOff_ = false;
    kdeAnimationsOff_ = false;
    if (portal_) {
        portalConnection_ =
            connect(portal_, &PortalSettings::settingChanged, this,
                    [this](const QString& group, const QString& key, const QVariant& value) {
                        if (group == kGnomeGroup && key == kGnomeKey) {
                            gnomeAnimationsOff_ = gnomeOff(value);
                        } else if (group == kKdeGroup && key == kKdeKey) {
                            kdeAnimationsOff_ = kdeOff(value);
                        } else {
                            return;
                        }
                        update();
                    });
        portalGone_ = connect(portal_, &QObject::destroyed, this, [this, portal] {
            if (portal_ == portal) follow(nullptr);
        });
        gnomeAnimationsOff_ = gnomeOff(portal_->read(kGnomeGroup, kGnomeKey));
        kdeAnimationsOff_ = kdeOff(portal_->read(kKdeGroup, kKdeKey));
    }
    update();
}

void ReduceMotion::update() {
    const int forced = environmentChoice();
    const bool value = forced >= 0 ? forced == 1 : (gnomeAnimationsOff_ || kdeAnimationsOff_);
    initialized_ = true;
    if (value != enabled_) {
        enabled_ = value;
        emit changed(value);
    }
}

bool ReduceMotion::enabled() {
    ReduceMotion& self = instance();
    if (!self.initialized_) self.update();
    return self.enabled_;
}

}  // namespace tolvi
