#pragma once

#include <QHash>
#include <QIcon>
#include <QStringList>

#include "Shared/Engine/AppIconSource.h"

namespace tolvi::test {

// Icons by name, as running and as installed applications, counting every
// question so a test sees which lookups reached the desktop.
class FakeAppIconSource : public AppIconSource {
public:
    QHash<QString, QIcon> running;
    QHash<QString, QIcon> installed;
    QStringList runningAsked;
    QStringList installedAsked;

    QIcon runningApplicationIcon(const QString& name) override {
        runningAsked << name;
        return running.value(name);
    }
    QIcon installedApplicationIcon(const QString& name) override {
        installedAsked << name;
        return installed.value(name);
    }
    qsizetype questions() const { return runningAsked.size() + installedAsked.size(); }
};

}  // namespace tolvi::test
