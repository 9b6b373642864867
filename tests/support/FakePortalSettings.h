#pragma once

#include <QHash>
#include <QPair>

#include "Shared/Design/PortalSettings.h"

namespace tolvi::test {

// Desktop settings held in memory: set() changes one and tells, as the portal would.
class FakePortalSettings : public PortalSettings {
    Q_OBJECT
public:
    using PortalSettings::PortalSettings;

    std::optional<QVariant> read(const QString& group, const QString& key) override {
        ++reads;
        const auto it = values.constFind({group, key});
        if (it == values.constEnd()) return std::nullopt;
        return *it;
    }
    void set(const QString& group, const QString& key, const QVariant& value) {
        values.insert({group, key}, value);
        emit settingChanged(group, key, value);
    }

    QHash<QPair<QString, QString>, QVariant> values;
    int reads = 0;
};

}  // namespace tolvi::test
