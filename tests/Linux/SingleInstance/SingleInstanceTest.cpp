// One Tolvi per session, on the test desktop's session bus: the first process
// owns the name, a later one hands its request over; what a launch's
// arguments and a bus caller's data can ask for.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <future>

#include "Linux/Platform/SingleInstance/SingleInstance.h"
#include "tests/support/QtPrinters.h"

using namespace tolvi;
using Kind = LaunchRequest::Kind;

namespace {

// A connection of its own, as another process would have.
QDBusConnection otherConnection(const QString& name) {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

// Runs `work` off the main thread while the main thread keeps answering the bus.
template <typename F>
auto whileServing(F work) {
    auto future = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        15000));
    return future.get();
}

// What a later launch hands over: its claim, from a thread and connection of its own.
SingleInstance::Claim laterLaunch(const LaunchRequest& request, const QString& connection,
                                  int timeoutMs = 5000) {
    return whileServing([=] {
        SingleInstance later(otherConnection(connection));
        const auto claim = later.claim(request, timeoutMs);
        QDBusConnection::disconnectFromBus(connection);
        return claim;
    });
}

TEST(LaunchRequest, FromTheProcessArguments) {
    const struct {
        QStringList arguments;
        Kind kind;
        QStringList addresses;
        QString action;
    } cases[] = {
        {{}, Kind::activate, {}, {}},
        {{"tolvi://start"}, Kind::open, {"tolvi://start"}, {}},
        {{"TOLVI://start", "tolvi:pause"}, Kind::open, {"TOLVI://start", "tolvi:pause"}, {}},
        {{"--action=start"}, Kind::action, {}, "start"},
        {{"--action=pause", "--action=start"}, Kind::action, {}, "pause"},
        {{"--action=stop"}, Kind::activate, {}, {}},
        {{"--action=start", "tolvi://toggle"}, Kind::open, {"tolvi://toggle"}, {}},
        {{"file:///etc/passwd", "--verbose", "start"}, Kind::activate, {}, {}},
        // An address too long to be a command is no request at all.
        {{"tolvi://" + QString(1 << 20, 'a'), "--action=pause"}, Kind::action, {}, "pause"},
        {{"tolvi://start?" + QString(2048 - 13, 'a')}, Kind::activate, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const LaunchRequest request = LaunchRequest::fromArguments(c.arguments);
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.addresses, c.addresses);
        EXPECT_EQ(request.action, c.action);
    }
    EXPECT_EQ(LaunchRequest::fromArguments({}, "host-42-tolvi_TIME1234").startupId,
              "host-42-tolvi_TIME1234");
    EXPECT_EQ(LaunchRequest::fromArguments({}, "x ID=evil").startupId, "");
}

TEST(LaunchRequest, AStartupIdFromOutsideIsCheckedBeforeUse) {
    const struct {
        QVariant value;
        QByteArray kept;
    } cases[] = {
        {QStringLiteral("openbox-1234-host-gio-0_TIME98765"), "openbox-1234-host-gio-0_TIME98765"},
        {QString(255, 'a'), QByteArray(255, 'a')},
        {QString(256, 'a'), ""},
        {QStringLiteral(""), ""},
        {QStringLiteral("id with space"), ""},
        {QStringLiteral("id\"quote"), ""},
        {QStringLiteral("back\\slash"), ""},
        {QStringLiteral("new\nline"), ""},
        {QString::fromUtf8("한글"), ""},
        {QVariant(12345), ""},
        {QVariant(QByteArray("bytes_TIME1")), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().left(40).toStdString());
        EXPECT_EQ(SingleInstance::checkedStartupId(c.value), c.kept);
    }
}

class SingleInstanceOnTheBus : public ::testing::Test {
protected:
    void TearDown() override { first.release(); }

    SingleInstance first{QDBusConnection::sessionBus()};
    QSignalSpy requests{&first, &SingleInstance::requested};

    LaunchRequest received(int index) {
        return requests.value(index).value(0).value<LaunchRequest>();
    }
};

TEST_F(SingleInstanceOnTheBus, TheFirstOwnsTheNameAndLaterLaunchesHandOver) {
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
    EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        SingleInstance::serviceName));

    LaunchRequest open;
    open.kind = Kind::open;
    open.addresses = {"tolvi://start", "TOLVI://pause"};
    open.startupId = "host-7-tolvi_TIME42";
    LaunchRequest action;
    action.kind = Kind::action;
    action.action = "pause";
    LaunchRequest activate;
    for (const LaunchRequest& request : {open, action, activate}) {
        EXPECT_EQ(laterLaunch(request, "later"), SingleInstance::Claim::handedOver);
    }
    ASSERT_EQ(requests.count(), 3);
    EXPECT_EQ(received(0), open);
    EXPECT_EQ(received(1), action);
    EXPECT_EQ(received(2), activate);
}

TEST_F(SingleInstanceOnTheBus, CallersOnTheBusChooseOnlyAmongTheRequests) {
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
    const auto call = [](const QString& method, const QVariantList& arguments) {
        return whileServing([=] {
            auto connection = otherConnection("caller");
            auto message = QDBusMessage::createMethodCall(SingleInstance::serviceName,
                                                          SingleInstance::objectPath,
                                                          SingleInstance::interfaceName, method);
            message.setArguments(arguments);
            const auto answer = connection.call(message, QDBus::Block, 5000);
            QDBusConnection::disconnectFromBus("caller");
            return answer.type();
        });
    };
    const QVariantMap evilData{{"desktop-startup-id", "x\" ID=y"}, {"activation-token", "t"}};
    EXPECT_EQ(call("ActivateAction",
                   {QStringLiteral("quit"), QVariant::fromValue(QVariantList()), QVariantMap()}),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(call("ActivateAction",
                   {QStringLiteral("start"),
                    QVariant::fromValue(QVariantList{QStringLiteral("now")}), evilData}),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(call("Activate", {evilData}), QDBusMessage::ReplyMessage);
    // A megabyte of address, and one a character too long to be a command,
    // go no further than the call; one just short enough is handed on.
    const QString huge = "tolvi://" + QString(1 << 20, 'a');
    const QString tooLong = "tolvi://start?" + QString(2048 - 13, 'a');
    const QString longest = tooLong.chopped(1);
    EXPECT_EQ(call("Open", {QStringList{huge, tooLong, longest}, QVariantMap()}),
              QDBusMessage::ReplyMessage);
    // Wrong argument types are refused by the bus layer.
    EXPECT_EQ(call("Open", {QStringLiteral("tolvi://start"), QVariantMap()}),
              QDBusMessage::ErrorMessage);

    ASSERT_EQ(requests.count(), 3);  // the unknown action asked for nothing
    EXPECT_EQ(received(0).kind, Kind::action);
    EXPECT_EQ(received(0).action, "start");
    EXPECT_EQ(received(0).startupId, "");
    EXPECT_EQ(received(1).kind, Kind::activate);
    EXPECT_EQ(received(1).startupId, "");
    EXPECT_EQ(received(2).addresses, QStringList{longest});
}

TEST_F(SingleInstanceOnTheBus, AReleasedNameGoesToTheNextLaunch) {
    ASSERT_EQ(first.claim({}), SingleInstance::Claim::first);
    first.release();
    EXPECT_FALSE(first.holdsName());
    const auto claim = whileServing([] {
        SingleInstance next(otherConnection("next"));
        const auto result = next.claim({});
        next.release();
        QDBusConnection::disconnectFromBus("next");
        return result;
    });
    EXPECT_EQ(claim, SingleInstance::Claim::first);
    EXPECT_EQ(requests.count(), 0);
}

TEST(SingleInstance, ANameOwnerThatDoesNotAnswerFailsTheHandOver) {
    // A process holding the name with nothing behind it.
    auto squatter = otherConnection("squatter");
    ASSERT_TRUE(squatter.registerService(SingleInstance::serviceName));
    EXPECT_EQ(laterLaunch({}, "later"), SingleInstance::Claim::failed);
    squatter.unregisterService(SingleInstance::serviceName);
    QDBusConnection::disconnectFromBus("squatter");
}

TEST(SingleInstance, WithoutABusItRunsAlone) {
    SingleInstance alone(QDBusConnection(QStringLiteral("no such connection")));
    EXPECT_EQ(alone.claim({}), SingleInstance::Claim::alone);
    EXPECT_FALSE(alone.holdsName());
}

}  // namespace
