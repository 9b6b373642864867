#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "Linux/Updater/UpdateVersion.h"

namespace tolvi {

// What a verified feed offers:
// {"version": "1.2.3", "arch": "x86_64", "url": "https://…", "size": 123,
//  "sha256": "<64 lowercase hex>"}
struct UpdateFeed {
    // The largest item we download.
    static constexpr qint64 kMaxItemSize = 268435456;

    UpdateVersion version;
    QString arch;
    QString url;
    qint64 size = 0;
    QString sha256;

    // Strict: every member present with its exact type, the version in
    // MAJOR.MINOR.PATCH form, the size an integer from 1 to the cap, the
    // address starting with "https://" and having a host. Only ever called
    // on bytes whose signature has been checked.
    static std::optional<UpdateFeed> parse(const QByteArray& json);
};

}  // namespace tolvi
