// The model behind the MPRIS service, read and driven from outside the process
// with playerctl and gdbus on the test's own session bus.
#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include "Shared/Engine/MprisNowPlaying.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SoundFixture.h"

using namespace vorodudov;
using namespace tolvi;

namespace {

using Output = test::ProgramOutput;

Output run(const QString& program, const QStringList& arguments) {
    return test::runProgram(program, arguments);
}

class ModelMpris : public test::SoundFixture {
protected:
    QString instance = QStringLiteral("tolvi.model%1").arg(QCoreApplication::applicationPid());
    MprisNowPlaying mpris{QDBusConnection::sessionBus(), "org.mpris.MediaPlayer2." + instance};

    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_TRUE(mpris.isRegistered());
        nowPlaying = &mpris;
    }

    Output playerctl(QStringList arguments) {
        arguments.prepend("--player=" + instance);
        return run("playerctl", arguments);
    }
    QString status() { return playerctl({"status"}).out; }
    QString loop() { return playerctl({"loop"}).out; }
    QString metadata() {
        return playerctl({"metadata", "--format",
                          "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:length}}"})
            .out;
    }
    QString canGoNext() {
        return run("gdbus", {"call", "--session", "--dest", "org.mpris.MediaPlayer2." + instance,
                             "--object-path", "/org/mpris/MediaPlayer2", "--method",
                             "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player",
                             "CanGoNext"})
            .out;
    }
    // Sends a command and waits until the model has acted on it.
    void command(const QStringList& arguments, const std::function<bool()>& done) {
        const Output sent = playerctl(arguments);
        EXPECT_EQ(sent.exitCode, 0) << sent.err.toStdString();
        EXPECT_TRUE(QTest::qWaitFor(done, 5000)) << arguments.join(' ').toStdString();
    }
    // Lets the display's queued publication go out.
    static void publish() { QTest::qWait(50); }
};

TEST_F(ModelMpris, TheDesktopSeesTheModelAndDrivesIt) {
    auto model = build("jazz", "jazz_1");
    model->playAudio();
    publish();
    EXPECT_EQ(metadata(), "Blue Hour|Jazz|Tolvi|120000000");
    EXPECT_EQ(status(), "Playing");
    EXPECT_EQ(loop(), "Playlist");
    EXPECT_EQ(canGoNext(), "(<true>,)");

    command({"pause"}, [&] { return !model->playing(); });
    publish();
    EXPECT_EQ(status(), "Paused");
    command({"play"}, [&] { return model->playing(); });
    command({"play-pause"}, [&] { return !model->playing(); });

    // Next while paused: selected and shown, not started.
    command({"next"}, [&] { return model->session().trackID == "jazz_2"; });
    publish();
    EXPECT_EQ(metadata(), "Second Line|Jazz|Tolvi|90000000");
    EXPECT_FALSE(model->playing());
    EXPECT_EQ(status(), "Paused");

    command({"loop", "Track"}, [&] { return model->repeatOne(); });
    publish();
    EXPECT_EQ(loop(), "Track");
    EXPECT_EQ(store->boolean("native.repeatOne"), true);
    command({"loop", "None"}, [&] { return !model->repeatOne(); });
    publish();
    EXPECT_EQ(loop(), "Playlist");

    // In Korean the display shows the Korean names.
    model->setLanguage(AppLanguage::ko);
    model->selectGroup(SoundGroup::jazz, "jazz_1");
    publish();
    EXPECT_EQ(metadata(), QString::fromUtf8("푸른 시간|재즈|Tolvi|120000000"));
}

TEST_F(ModelMpris, AmbiencesOfferNoNextAndSoundOffShowsStopped) {
    auto model = build("waves", "waves_1");
    model->playAudio();
    publish();
    EXPECT_EQ(status(), "Playing");
    EXPECT_EQ(canGoNext(), "(<false>,)");

    // Switching the sound off while it plays: stopped, never "playing" with nothing.
    model->selectGroup(SoundGroup::none);
    publish();
    EXPECT_EQ(status(), "Stopped");
    EXPECT_EQ(playerctl({"metadata", "xesam:title"}).exitCode, 1);

    // A group with no tracks picked while the loop plays: silence, and the
    // desktop says so at once; play-pause then starts nothing.
    model->selectGroup(SoundGroup::waves);
    model->playAudio();
    publish();
    ASSERT_EQ(status(), "Playing");
    model->selectGroup(SoundGroup::fire);
    publish();
    EXPECT_FALSE(model->playing());
    EXPECT_FALSE(model->player());
    EXPECT_EQ(status(), "Stopped");
    command({"play-pause"}, [] { return true; });
    publish();
    EXPECT_FALSE(model->playing());
    EXPECT_EQ(status(), "Stopped");
}

}  // namespace
