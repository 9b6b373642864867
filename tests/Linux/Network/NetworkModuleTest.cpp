#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "Linux/Platform/Network/NetworkModule.h"
#include "tests/support/LoopbackHttpServer.h"

namespace tolvi {
namespace {

// Waits for `reply` to finish; its body, or nothing when it never did.
std::optional<QByteArray> finish(vorodudov::HttpReply* reply) {
    QSignalSpy finished(reply, &vorodudov::HttpReply::finished);
    if (!finished.wait(10000)) return std::nullopt;
    return reply->readAll();
}

TEST(NetworkModule, LoadsAtTheFirstRequestAndFetches) {
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    server.serve("/feed.json", "{\"version\":\"2.0.0\"}", "application/json");
    server.setResponse("/gone", test::LoopbackHttpServer::Response::answer(404, "no"));

    NetworkModule network;
    const QString module = network.modulePath();
    ASSERT_FALSE(module.isEmpty()) << "the build tree's network module was not found";
    EXPECT_FALSE(isModuleLoaded(module));

    vorodudov::HttpRequest request;
    request.url = server.url("/feed.json");
    request.headers = {{"User-Agent", "Tolvi/1.0.0"}};
    std::unique_ptr<vorodudov::HttpReply> reply(network.get(request));
    EXPECT_TRUE(isModuleLoaded(module));
    EXPECT_EQ(finish(reply.get()), QByteArray("{\"version\":\"2.0.0\"}"));
    EXPECT_EQ(reply->error(), vorodudov::HttpReply::noError);
    EXPECT_EQ(reply->status(), 200);

    // An HTTP error is the server's answer, not a transport error.
    request.url = server.url("/gone");
    std::unique_ptr<vorodudov::HttpReply> gone(network.get(request));
    ASSERT_TRUE(finish(gone.get()));
    EXPECT_EQ(gone->status(), 404);
}

// Without its module (a damaged installation) every request fails at once,
// after the asker has connected, instead of hanging or crashing.
TEST(NetworkModule, WithoutTheModuleEveryRequestFails) {
    QTemporaryDir empty;
    NetworkModule network({empty.path()});
    EXPECT_TRUE(network.modulePath().isEmpty());
    vorodudov::HttpRequest request;
    request.url = QUrl("http://127.0.0.1:9/never");
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<vorodudov::HttpReply> reply(network.get(request));
        ASSERT_NE(reply, nullptr);
        EXPECT_TRUE(reply->isRunning());
        ASSERT_TRUE(finish(reply.get()));
        EXPECT_FALSE(reply->isRunning());
        EXPECT_NE(reply->error(), vorodudov::HttpReply::noError);
        EXPECT_FALSE(reply->errorString().isEmpty());
        EXPECT_EQ(reply->status(), 0);
    }
}

}  // namespace
}  // namespace tolvi
