// The network module's one entry point (see NetworkModule).
#include "Core/QtHttp.h"
#include "Linux/Platform/Network/NetworkModule.h"

extern "C" __attribute__((visibility("default"))) vorodudov::Http* tolvi_network_http() {
    // Lives as long as the process: the module is never unloaded.
    static auto* const http = new vorodudov::QtHttp();
    return http;
}
