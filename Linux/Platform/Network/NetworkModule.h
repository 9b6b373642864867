#pragma once

#include <QString>
#include <QStringList>

#include "Core/Http.h"
#include "Linux/Platform/Modules.h"

namespace tolvi {

// The network from a module of its own, libtolvi_network.so, loaded at the
// first request: Qt Network, with Kerberos and libproxy behind it, is not
// in a Tolvi's memory until a cover thumbnail, a download or an update asks
// for it. Once loaded, the module stays.
//
// Without the module every request fails at once, as one to a host that
// cannot be reached would. Main thread only.
class NetworkModule final : public vorodudov::Http {
public:
    // Looks for the module in `folders`, in order.
    explicit NetworkModule(QStringList folders = moduleFolders());

    vorodudov::HttpReply* get(const vorodudov::HttpRequest& request) override;

    // The module's file, where it was found; empty when it is nowhere.
    QString modulePath() const;

private:
    // The module's network, loading the module the first time; none when it
    // cannot be loaded (said once).
    vorodudov::Http* http();

    QStringList folders_;
    vorodudov::Http* http_ = nullptr;
    bool tried_ = false;
};

// The module's one entry point, by this name: its network, which lives as
// long as the process.
using HttpEntry = vorodudov::Http* (*)();
inline constexpr const char* kHttpEntry = "tolvi_network_http";

}  // namespace tolvi
