#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace tolvi {

// The desktop's settings as the settings portal publishes them (groups such as
// "org.freedesktop.appearance", keys such as "color-scheme"). The appearance
// and Reduce Motion follow it; the platform hands one in at launch.
class PortalSettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PortalSettings() override = default;

    // The value of `key` in `group`, or nothing when the desktop has no such
    // setting or no portal answers. A value not known yet may be asked for
    // once while the caller waits, briefly; it may also arrive later, through
    // `settingChanged`.
    virtual std::optional<QVariant> read(const QString& group, const QString& key) = 0;

    // Takes at once the answers that have arrived for values asked for in the
    // background, emitting `settingChanged` for each, instead of when the
    // event loop next runs. The application calls it as its first window
    // shows, so that an answer that came while the window was being built is
    // in its first frame.
    virtual void takeArrivedAnswers() {}

signals:
    // A setting has a new value (also the first value of one that came late).
    void settingChanged(const QString& group, const QString& key, const QVariant& value);
};

}  // namespace tolvi
