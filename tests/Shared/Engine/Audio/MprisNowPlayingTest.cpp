// The MPRIS service as the desktop sees it: read and driven from outside the
// process with playerctl and gdbus on the test's own session bus.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <cmath>
#include <functional>
#include <limits>

#include "Shared/Engine/MprisNowPlaying.h"
#include "tests/support/RunProgram.h"

namespace tolvi {
namespace {

using Output = test::ProgramOutput;

Output run(const QString& program, const QStringList& arguments) {
    return test::runProgram(program, arguments);
}

NowPlayingInfo blueTrain() {
    NowPlayingInfo info;
    info.trackID = QStringLiteral("jazz/blue train·1");
    info.title = QStringLiteral("Blue Train");
    info.artist = QStringLiteral("Jazz");
    info.album = QStringLiteral("Tolvi");
    info.duration = 125;
    info.elapsed = 30;
    info.artwork = QUrl(QStringLiteral("file:///tmp/covers/blue.jpg"));
    return info;
}

class MprisNowPlayingTest : public ::testing::Test {
protected:
    MprisNowPlayingTest()
        : instance(QStringLiteral("tolvi.instance%1").arg(QCoreApplication::applicationPid())),
          center(QDBusConnection::sessionBus(),
                 QStringLiteral("org.mpris.MediaPlayer2.") + instance) {}

    void SetUp() override { ASSERT_TRUE(center.isRegistered()); }

    QString busName() const { return QStringLiteral("org.mpris.MediaPlayer2.") + instance; }

    Output playerctl(QStringList arguments) {
        arguments.prepend(QStringLiteral("--player=") + instance);
        return run(QStringLiteral("playerctl"), arguments);
    }

    // `gdbus call` on the player's object.
    Output call(const QString& method, const QStringList& arguments = {}) {
        return run(QStringLiteral("gdbus"),
                   QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                               QStringLiteral("--dest"), busName(), QStringLiteral("--object-path"),
                               QStringLiteral("/org/mpris/MediaPlayer2"),
                               QStringLiteral("--method"), method} +
                       arguments);
    }

    Output get(const QString& property) {
        return call(QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                    {QStringLiteral("org.mpris.MediaPlayer2.Player"), property});
    }

    // Lets the queued publication go out.
    static void settle() { QTest::qWait(50); }

    QString instance;
    MprisNowPlaying center;
};

TEST_F(MprisNowPlayingTest, desktopReadsTheTrackStatusPositionAndRepeatMode) {
    center.setNowPlayingInfo(blueTrain());
    center.setPlaying(true);
    settle();

    const Output metadata =
        playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                   QStringLiteral("{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:length}"
                                  "}|{{mpris:trackid}}|{{mpris:artUrl}}")});
    EXPECT_EQ(metadata.exitCode, 0) << metadata.err.toStdString();
    // The identifier is outside text: it is escaped into a valid object path.
    EXPECT_EQ(metadata.out.toStdString(),
              "Blue Train|Jazz|Tolvi|125000000|'/app/tolvi/Tolvi/track/jazz_2fblue_20train_c2_b71'|"
              "file:///tmp/covers/blue.jpg");
    EXPECT_EQ(playerctl({QStringLiteral("status")}).out, QStringLiteral("Playing"));
    EXPECT_EQ(playerctl({QStringLiteral("loop")}).out, QStringLiteral("Playlist"));
    EXPECT_EQ(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}).out,
              QStringLiteral("Blue Train"));

    // While playing the position counts on from the published one.
    const double playing = playerctl({QStringLiteral("position")}).out.toDouble();
    EXPECT_GE(playing, 30.0);
    EXPECT_LT(playing, 35.0);

    center.setRepeatOne(true);
    center.setPlaying(false);
    settle();
    EXPECT_EQ(playerctl({QStringLiteral("loop")}).out, QStringLiteral("Track"));
    EXPECT_EQ(playerctl({QStringLiteral("status")}).out, QStringLiteral("Paused"));
    const double paused = playerctl({QStringLiteral("position")}).out.toDouble();
    QTest::qWait(300);
    EXPECT_DOUBLE_EQ(playerctl({QStringLiteral("position")}).out.toDouble(), paused);

    // Sound off: nothing is shown and the player reads as stopped, not playing.
    center.setPlaying(true);
    center.setNowPlayingInfo(std::nullopt);
    settle();
    EXPECT_EQ(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
    EXPECT_EQ(get(QStringLiteral("Metadata")).out, QStringLiteral("(<@a{sv} {}>,)"));
}

TEST_F(MprisNowPlayingTest, commandsArriveAsQueuedCallsAfterTheAnswer) {
    center.setNowPlayingInfo(blueTrain());
    settle();
    QSignalSpy play(&center, &NowPlayingCenter::playCommand);
    QSignalSpy pause(&center, &NowPlayingCenter::pauseCommand);
    QSignalSpy toggle(&center, &NowPlayingCenter::togglePlayPauseCommand);
    QSignalSpy next(&center, &NowPlayingCenter::nextTrackCommand);
    QSignalSpy repeat(&center, &NowPlayingCenter::changeRepeatModeCommand);
    const QList<QSignalSpy*> spies = {&play, &pause, &toggle, &next, &repeat};

    struct Case {
        QStringList command;
        QSignalSpy* expected;
        std::optional<bool> repeatOne;
    };
    const QList<Case> cases = {
        {{QStringLiteral("play")}, &play, {}},
        {{QStringLiteral("pause")}, &pause, {}},
        {{QStringLiteral("play-pause")}, &toggle, {}},
        {{QStringLiteral("next")}, &next, {}},
        {{QStringLiteral("loop"), QStringLiteral("Track")}, &repeat, true},
        {{QStringLiteral("loop"), QStringLiteral("None")}, &repeat, false},
        {{QStringLiteral("loop"), QStringLiteral("Playlist")}, &repeat, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.join(' ').toStdString());
        for (QSignalSpy* spy : spies) {
            spy->clear();
        }
        const Output result = playerctl(c.command);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.expected->isEmpty(); }, 5000));
        settle();
        for (QSignalSpy* spy : spies) {
            EXPECT_EQ(spy->count(), spy == c.expected ? 1 : 0);
        }
        if (c.repeatOne) {
            EXPECT_EQ(repeat.first().at(0).toBool(), *c.repeatOne);
        }
    }

    // The answer does not wait for the action: while the action keeps the
    // main thread busy, the caller has its answer already.
    qint64 actionStarted = 0;
    auto busy = QObject::connect(&center, &NowPlayingCenter::pauseCommand, [&] {
        actionStarted = QDateTime::currentMSecsSinceEpoch();
        QThread::msleep(1500);
    });
    const Output timed =
        run(QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("playerctl --player=%1 pause && date +%s%3N").arg(instance)});
    QObject::disconnect(busy);
    ASSERT_EQ(timed.exitCode, 0) << timed.err.toStdString();
    ASSERT_GT(actionStarted, 0);
    EXPECT_LT(timed.out.toLongLong(), actionStarted + 1000);
}

TEST_F(MprisNowPlayingTest, commandsNotOfferedAndMethodsNotSupportedDoNothing) {
    center.setNowPlayingInfo(blueTrain());
    center.setNextTrackEnabled(false);
    center.setRepeatModeEnabled(false);
    settle();
    QSignalSpy next(&center, &NowPlayingCenter::nextTrackCommand);
    QSignalSpy repeat(&center, &NowPlayingCenter::changeRepeatModeCommand);
    QSignalSpy play(&center, &NowPlayingCenter::playCommand);
    QSignalSpy pause(&center, &NowPlayingCenter::pauseCommand);

    EXPECT_EQ(get(QStringLiteral("CanGoNext")).out, QStringLiteral("(<false>,)"));
    const QList<std::pair<QString, QStringList>> calls = {
        {QStringLiteral("org.mpris.MediaPlayer2.Player.Next"), {}},
        {QStringLiteral("org.freedesktop.DBus.Properties.Set"),
         {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("LoopStatus"),
          QStringLiteral("<'Track'>")}},
        {QStringLiteral("org.mpris.MediaPlayer2.Player.Previous"), {}},
        {QStringLiteral("org.mpris.MediaPlayer2.Player.Stop"), {}},
        {QStringLiteral("org.mpris.MediaPlayer2.Player.Seek"), {QStringLiteral("5000000")}},
        {QStringLiteral("org.mpris.MediaPlayer2.Player.OpenUri"),
         {QStringLiteral("file:///etc/passwd")}},
        {QStringLiteral("org.mpris.MediaPlayer2.Raise"), {}},
        {QStringLiteral("org.mpris.MediaPlayer2.Quit"), {}},
    };
    for (const auto& [method, arguments] : calls) {
        const Output result = call(method, arguments);
        EXPECT_EQ(result.exitCode, 0) << method.toStdString() << ' ' << result.err.toStdString();
    }
    settle();
    EXPECT_EQ(next.count() + repeat.count() + play.count() + pause.count(), 0);

    // Offered again, they work.
    center.setNextTrackEnabled(true);
    settle();
    EXPECT_EQ(get(QStringLiteral("CanGoNext")).out, QStringLiteral("(<true>,)"));
    EXPECT_EQ(call(QStringLiteral("org.mpris.MediaPlayer2.Player.Next")).exitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return next.count() == 1; }, 5000));
}

TEST_F(MprisNowPlayingTest, malformedRequestsAreRefused) {
    center.setNowPlayingInfo(blueTrain());
    settle();
    QSignalSpy repeat(&center, &NowPlayingCenter::changeRepeatModeCommand);
    const QString set = QStringLiteral("org.freedesktop.DBus.Properties.Set");
    const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
    // A loop mode that is none of the three is ignored.
    for (const char* bad : {"<'Bogus'>", "<int32 1>"}) {
        call(set, {player, QStringLiteral("LoopStatus"), QLatin1String(bad)});
    }
    const QList<std::tuple<QString, QStringList, QString>> cases = {
        {set,
         {player, QStringLiteral("PlaybackStatus"), QStringLiteral("<'Playing'>")},
         QStringLiteral("PropertyReadOnly")},
        {set,
         {player, QStringLiteral("Shuffle"), QStringLiteral("<true>")},
         QStringLiteral("UnknownProperty")},
        {QStringLiteral("org.freedesktop.DBus.Properties.Get"),
         {QStringLiteral("org.example.Nothing"), QStringLiteral("X")},
         QStringLiteral("UnknownInterface")},
        {QStringLiteral("org.mpris.MediaPlayer2.Player.Next"),
         {QStringLiteral("1")},
         QStringLiteral("UnknownMethod")},
        {QStringLiteral("org.mpris.MediaPlayer2.Player.Jump"), {}, QStringLiteral("UnknownMethod")},
    };
    for (const auto& [method, arguments, errorName] : cases) {
        SCOPED_TRACE((method + ' ' + arguments.join(' ')).toStdString());
        const Output result = call(method, arguments);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(result.err.contains(errorName)) << result.err.toStdString();
    }
    settle();
    EXPECT_EQ(repeat.count(), 0);
    EXPECT_EQ(playerctl({QStringLiteral("loop")}).out, QStringLiteral("Playlist"));
}

// Every MPRIS client reads and sets the volume; setting it is a command for
// the model, which clamps it and publishes what it took.
TEST_F(MprisNowPlayingTest, volumeIsReadAndSetAsACommand) {
    QSignalSpy volume(&center, &NowPlayingCenter::changeVolumeCommand);
    center.setVolume(0.7);
    settle();
    EXPECT_EQ(playerctl({QStringLiteral("volume")}).out.toDouble(), 0.7);
    EXPECT_EQ(get(QStringLiteral("Volume")).out, QStringLiteral("(<0.69999999999999996>,)"));

    const QString set = QStringLiteral("org.freedesktop.DBus.Properties.Set");
    const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
    const QList<std::pair<QString, double>> cases = {
        {QStringLiteral("<0.3>"), 0.3},
        // Out of range: passed on as asked; the model clamps.
        {QStringLiteral("<-0.5>"), -0.5},
        {QStringLiteral("<2.5>"), 2.5},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.toStdString());
        volume.clear();
        EXPECT_EQ(call(set, {player, QStringLiteral("Volume"), value}).exitCode, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !volume.isEmpty(); }, 5000));
        EXPECT_EQ(volume.first().at(0).toDouble(), expected);
        // What is shown stays the model's until it publishes.
        EXPECT_EQ(playerctl({QStringLiteral("volume")}).out.toDouble(), 0.7);
    }
    volume.clear();
    EXPECT_EQ(playerctl({QStringLiteral("volume"), QStringLiteral("0.25")}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !volume.isEmpty(); }, 5000));
    EXPECT_EQ(volume.first().at(0).toDouble(), 0.25);

    // Not a number is no volume.
    volume.clear();
    call(set, {player, QStringLiteral("Volume"), QStringLiteral("<'loud'>")});
    call(set, {player, QStringLiteral("Volume"), QStringLiteral("<nan>")});
    settle();
    EXPECT_EQ(volume.count(), 0);
}

TEST_F(MprisNowPlayingTest, changesAreAnnouncedOnceAndOnlyWhenTheyHappen) {
    QProcess monitor;
    monitor.start(QStringLiteral("gdbus"), {QStringLiteral("monitor"), QStringLiteral("--session"),
                                            QStringLiteral("--dest"), busName()});
    QString seen;
    auto readMonitor = [&] { seen += QString::fromUtf8(monitor.readAllStandardOutput()); };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            readMonitor();
            return seen.contains(QStringLiteral("is owned by"));
        },
        10000));
    seen.clear();
    auto announcements = [&](int atLeast) {
        static_cast<void>(QTest::qWaitFor(
            [&] {
                readMonitor();
                return seen.count(QStringLiteral("PropertiesChanged")) >= atLeast;
            },
            3000));
        QTest::qWait(150);
        readMonitor();
        const QString text = seen;
        seen.clear();
        return text;
    };

    // One task's updates go out together, once.
    center.setNowPlayingInfo(blueTrain());
    center.setNextTrackEnabled(false);
    center.setRepeatOne(true);
    center.setPlaying(true);
    QString text = announcements(1);
    EXPECT_EQ(text.count(QStringLiteral("PropertiesChanged")), 1) << text.toStdString();
    for (const char* expected : {"'PlaybackStatus': <'Playing'>", "'LoopStatus': <'Track'>",
                                 "'CanGoNext': <false>", "'xesam:title': <'Blue Train'>"}) {
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << '\n'
                                                            << text.toStdString();
    }

    // The same again tells nothing; the position moving on by itself neither.
    NowPlayingInfo later = blueTrain();
    later.elapsed = 30.4;
    center.setNowPlayingInfo(later);
    center.setPlaying(true);
    center.setRepeatOne(true);
    text = announcements(1);
    EXPECT_EQ(text.count(QStringLiteral("PropertiesChanged")), 0) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Seeked")), 0) << text.toStdString();

    // Only what changed is sent.
    center.setVolume(0.4);
    text = announcements(1);
    EXPECT_EQ(text.count(QStringLiteral("PropertiesChanged")), 1);
    EXPECT_TRUE(text.contains(QLatin1String("'Volume': <0.40000000000000002>")))
        << text.toStdString();
    center.setPlaying(false);
    text = announcements(1);
    EXPECT_EQ(text.count(QStringLiteral("PropertiesChanged")), 1);
    EXPECT_TRUE(text.contains(QLatin1String("'PlaybackStatus': <'Paused'>"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Metadata"))) << text.toStdString();

    // A jump of the same track is announced as a seek.
    NowPlayingInfo moved = blueTrain();
    moved.elapsed = 90;
    center.setNowPlayingInfo(moved);
    text = announcements(0);
    EXPECT_TRUE(text.contains(QLatin1String("Seeked (int64 90000000,)"))) << text.toStdString();

    // Another track: new metadata, no seek.
    NowPlayingInfo other = blueTrain();
    other.trackID = QStringLiteral("jazz-2");
    other.title = QStringLiteral("Moanin'");
    other.elapsed = 0;
    center.setNowPlayingInfo(other);
    text = announcements(1);
    EXPECT_TRUE(text.contains(QLatin1String("Moanin"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Seeked"))) << text.toStdString();

    center.setNowPlayingInfo(std::nullopt);
    text = announcements(1);
    EXPECT_TRUE(text.contains(QLatin1String("'PlaybackStatus': <'Stopped'>")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("'Metadata': <@a{sv} {}>"))) << text.toStdString();

    monitor.kill();
    monitor.waitForFinished();
}

TEST_F(MprisNowPlayingTest, introspectionNameOwnershipAndRelease) {
    const Output introspection = run(
        QStringLiteral("gdbus"),
        {QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--dest"),
         busName(), QStringLiteral("--object-path"), QStringLiteral("/org/mpris/MediaPlayer2")});
    EXPECT_EQ(introspection.exitCode, 0) << introspection.err.toStdString();
    for (const char* expected :
         {"interface org.mpris.MediaPlayer2 {", "interface org.mpris.MediaPlayer2.Player {",
          "interface org.freedesktop.DBus.Properties {", "readwrite s LoopStatus",
          "readwrite d Volume"}) {
        EXPECT_TRUE(introspection.out.contains(QLatin1String(expected))) << expected;
    }
    const Output root = call(QStringLiteral("org.freedesktop.DBus.Properties.GetAll"),
                             {QStringLiteral("org.mpris.MediaPlayer2")});
    EXPECT_TRUE(root.out.contains(QLatin1String("'Identity': <'Tolvi'>")))
        << root.out.toStdString();
    EXPECT_TRUE(root.out.contains(QLatin1String("'DesktopEntry': <'app.tolvi.Tolvi'>")))
        << root.out.toStdString();

    // Another connection, as another process would be: it cannot take the
    // name and leaves the first alone.
    QDBusConnection elsewhere =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("elsewhere"));
    {
        MprisNowPlaying second(elsewhere, busName());
        EXPECT_FALSE(second.isRegistered());
    }
    EXPECT_EQ(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));

    // The name goes with the object.
    const QString other = busName() + QStringLiteral("x");
    {
        MprisNowPlaying temporary(elsewhere, other);
        EXPECT_TRUE(temporary.isRegistered());
        EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(other).value());
    }
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(other).value());
    QDBusConnection::disconnectFromBus(QStringLiteral("elsewhere"));
}

TEST(MprisPosition, countsOnWhilePlayingWithinTheTrack) {
    // No bus needed: the position the desktop would read.
    MprisNowPlaying center(QDBusConnection(QStringLiteral("none")),
                           QStringLiteral("org.mpris.MediaPlayer2.none"));
    EXPECT_FALSE(center.isRegistered());
    EXPECT_EQ(center.position(), 0.0);

    NowPlayingInfo info = blueTrain();
    info.duration = 2;
    info.elapsed = 1.5;
    center.setNowPlayingInfo(info);
    EXPECT_DOUBLE_EQ(center.position(), 1.5);
    center.setPlaying(true);
    QTest::qWait(200);
    EXPECT_GT(center.position(), 1.6);
    QTest::qWait(400);
    EXPECT_DOUBLE_EQ(center.position(), 2.0);

    for (double bad : {std::nan(""), -5.0, std::numeric_limits<double>::infinity()}) {
        info.elapsed = bad;
        center.setPlaying(false);
        center.setNowPlayingInfo(info);
        EXPECT_EQ(center.position(), 0.0) << bad;
    }
}

}  // namespace
}  // namespace tolvi
