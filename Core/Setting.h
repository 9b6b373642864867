#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <type_traits>

#include "Core/DefaultsStore.h"

namespace vorodudov {

// One stored value: its key, its type and what it reads when nothing usable is
// stored. Every key is declared once, in SettingKeys.h.
template <typename T>
struct SettingKey {
    const char* name;
    T fallback{};
    // Booleans only: whether nothing but a stored Boolean counts (a number or a
    // text then reads the fallback); otherwise the store's Boolean reading applies.
    bool onlyStoredBoolean = false;

    QString key() const { return QString::fromLatin1(name); }
};

// A typed view of one key of a store: reads apply the key's rule, writes go to
// the store, and `onChange` follows every write that changed the stored value.
template <typename T>
class Setting {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> ||
                      std::is_same_v<T, double> || std::is_same_v<T, QString> ||
                      std::is_same_v<T, QByteArray>,
                  "a setting holds a Boolean, an integer, a double, a text or data");

public:
    Setting(DefaultsStore& store, const SettingKey<T>& key) : store_(store), key_(key) {}

    QString key() const { return key_.key(); }
    bool isStored() const { return store_.contains(key()); }

    T value() const {
        const QString name = key();
        if constexpr (std::is_same_v<T, bool>) {
            if (key_.onlyStoredBoolean && store_.kind(name) != DefaultsStore::Kind::Boolean) {
                return key_.fallback;
            }
            return store_.boolean(name).value_or(key_.fallback);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return store_.integer(name).value_or(key_.fallback);
        } else if constexpr (std::is_same_v<T, double>) {
            return store_.real(name).value_or(key_.fallback);
        } else if constexpr (std::is_same_v<T, QString>) {
            return store_.text(name).value_or(key_.fallback);
        } else {
            return store_.data(name).value_or(key_.fallback);
        }
    }

    void set(const T& value) {
        const QString name = key();
        if constexpr (std::is_same_v<T, bool>) {
            store_.setBoolean(name, value);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            store_.setInteger(name, value);
        } else if constexpr (std::is_same_v<T, double>) {
            store_.setReal(name, value);
        } else if constexpr (std::is_same_v<T, QString>) {
            store_.setText(name, value);
        } else {
            store_.setData(name, value);
        }
    }

    void remove() { store_.remove(key()); }

    // Calls `react()` on `context`'s thread after each write that changed the
    // stored value, for as long as `context` lives.
    template <typename F>
    QMetaObject::Connection onChange(const QObject* context, F react) const {
        return QObject::connect(&store_, &DefaultsStore::changed, context,
                                [name = key(), react](const QString& changed) {
                                    if (changed == name) react();
                                });
    }

private:
    DefaultsStore& store_;
    SettingKey<T> key_;
};

}  // namespace vorodudov
