// Windows fit the screen's work area: the rule, and the tolvi executable on a
// desktop of its own, 2560 × 1440 at scale 2 with a 30 px panel at the bottom
// under openbox, where the studio's first frame is taller than the work area.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>

#include "Core/DefaultsStore.h"
#include "Core/FocusSession.h"
#include "Shared/Design/ScreenFit.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Shots.h"

using tolvi::test::runProgram;
using vorodudov::DefaultsStore;

QT_BEGIN_NAMESPACE
inline std::ostream& operator<<(std::ostream& os, const QRect& r) {
    return os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
inline std::ostream& operator<<(std::ostream& os, const QSize& s) {
    return os << s.width() << "x" << s.height();
}
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r;
}
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << s;
}
QT_END_NAMESPACE

namespace {

TEST(ScreenFit, FramesMoveAndShrinkIntoTheWorkArea) {
    const QRect area(0, 0, 1280, 705);
    struct Case {
        QRect frame;
        QSize minimum;
        QRect expected;
    };
    const Case cases[] = {
        // Fits: stays as it is.
        {{100, 50, 900, 600}, {}, {100, 50, 900, 600}},
        // Taller than the area: as tall as it, from its top.
        {{190, 10, 900, 722}, {}, {190, 0, 900, 705}},
        // Sticks out at the bottom and the right: moved in, same size.
        {{1100, 500, 420, 480}, {}, {860, 225, 420, 480}},
        // Off the screen at the top left.
        {{-500, -300, 420, 480}, {}, {0, 0, 420, 480}},
        // Larger than the screen every way: the whole area.
        {{-20, -20, 3000, 2000}, {}, {0, 0, 1280, 705}},
        // A minimum larger than the area wins: its top left stays in the area.
        {{40, 40, 900, 800}, {360, 760}, {40, 0, 900, 760}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tolvi::ScreenFit::fitted(c.frame, area, c.minimum), c.expected) << c.frame;
    }
    // A work area that does not start at the origin (a panel on the left, at the top).
    EXPECT_EQ(tolvi::ScreenFit::fitted({0, 0, 900, 700}, {48, 30, 1232, 675}),
              QRect(48, 30, 900, 675));
}

// A program on the private display, ended with the test.
class Program {
public:
    Program(const QString& display, const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        QProcessEnvironment env = environment;
        env.insert("DISPLAY", display);
        process_.setProcessEnvironment(env);
        process_.start(program, arguments);
    }
    ~Program() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};

QList<int> numbers(const QString& text) {
    QList<int> out;
    static const QRegularExpression number("-?\\d+");
    for (auto it = number.globalMatch(text); it.hasNext();) out << it.next().captured().toInt();
    return out;
}

class ScaledDesktop : public ::testing::Test {
protected:
    void SetUp() override { startDesktop(QSize(2560, 1440)); }

    // Xvfb of that size with openbox and a 30 px panel at the bottom.
    void startDesktop(QSize screen) {
        tolvi_.reset();
        dock_.reset();
        wm_.reset();
        xvfb_.reset();
        const QString size = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
        xvfb_ = std::make_unique<Program>(QString(), "Xvfb",
                                          QStringList{"-displayfd", "1", "-screen", "0", size, "-s",
                                                      "0", "-nolisten", "tcp", "-noreset"});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return xvfb_->process().canReadLine() || !xvfb_->process().isOpen(); }, 10000));
        display_ = ":" + QString::fromUtf8(xvfb_->process().readLine()).trimmed();
        ASSERT_NE(display_, ":");
        wm_ = std::make_unique<Program>(display_, "openbox", QStringList{"--sm-disable"});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return x("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
            },
            10000));
        dock_ = std::make_unique<Program>(display_, TOLVI_DOCK_WINDOW, QStringList{"30"});
        // The window manager has taken the panel's strut off the work area.
        const QRect expected(0, 0, screen.width(), screen.height() - 30);
        ASSERT_TRUE(QTest::qWaitFor([&] { return workArea() == expected; }, 10000)) << workArea();
    }
    void TearDown() override {
        tolvi_.reset();
        dock_.reset();
        wm_.reset();
        xvfb_.reset();
    }

    QString x(const QString& program, QStringList arguments) {
        return runProgram("env", QStringList{"DISPLAY=" + display_, program} + arguments).out;
    }
    QRect workArea() {
        const QList<int> n = numbers(x("xprop", {"-root", "_NET_WORKAREA"}).section('=', 1));
        return n.size() >= 4 ? QRect(n[0], n[1], n[2], n[3]) : QRect();
    }
    // Tolvi's visible window titled `title`, or 0.
    quint32 window(const QString& title) {
        const QString ids = x("xdotool", {"search", "--onlyvisible", "--class", "^tolvi$"});
        for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
            if (x("xdotool", {"getwindowname", id}) == title) return id.toUInt();
        }
        return 0;
    }
    // The window's outer frame on the screen, decorations included.
    QRect frame(quint32 id) {
        const QString info = x("xwininfo", {"-id", QString::number(id)});
        const auto value = [&](const char* name) {
            const auto m =
                QRegularExpression(QString::fromLatin1(name) + ":\\s+(-?\\d+)").match(info);
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        };
        QRect client(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                     value("Height"));
        const QList<int> extents =
            numbers(x("xprop", {"-id", QString::number(id), "_NET_FRAME_EXTENTS"}).section('=', 1));
        if (extents.size() == 4) client.adjust(-extents[0], -extents[2], extents[1], extents[3]);
        return client;
    }
    void launch(double scale = 2) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.insert("QT_SCALE_FACTOR", QString::number(scale));
        // A bus of its own: the test desktop's may have another Tolvi on it.
        tolvi_ = std::make_unique<Program>(display_, "dbus-run-session",
                                           QStringList{"--", TOLVI_BINARY}, env);
    }

    // The minimum size the window asks of the window manager, in pixels.
    QSize minimumHint(quint32 id) {
        const QString hints = x("xprop", {"-id", QString::number(id), "WM_NORMAL_HINTS"});
        const auto m = QRegularExpression("minimum size: (\\d+) by (\\d+)").match(hints);
        return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
    }
    // The whole screen of the private display.
    QImage grabScreen() {
        xcb_connection_t* c = xcb_connect(display_.toLatin1().constData(), nullptr);
        QImage picture;
        if (!xcb_connection_has_error(c)) {
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            xcb_get_image_reply_t* reply = xcb_get_image_reply(
                c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                              screen->width_in_pixels, screen->height_in_pixels, ~0u),
                nullptr);
            if (reply && reply->depth == 24) {
                picture = QImage(xcb_get_image_data(reply), screen->width_in_pixels,
                                 screen->height_in_pixels, QImage::Format_RGB32)
                              .copy();
            }
            free(reply);
        }
        xcb_disconnect(c);
        return picture;
    }
    void clearStore(const QString& language = QStringLiteral("en")) {
        QFile::remove(DefaultsStore::standardPath());
        DefaultsStore store(DefaultsStore::standardPath());
        store.setText("native.language", language);
        vorodudov::FocusSession session;
        session.loop = "none";
        store.setData("native.session", session.encode());
    }

    QString display_;
    std::unique_ptr<Program> xvfb_, wm_, dock_, tolvi_;
};

TEST_F(ScaledDesktop, TheStudioAndARestoredMiniPlayerLieInTheWorkArea) {
    QFile::remove(DefaultsStore::standardPath());
    {
        DefaultsStore store(DefaultsStore::standardPath());
        store.setText("native.language", "en");
        vorodudov::FocusSession session;
        session.loop = "none";
        store.setData("native.session", session.encode());
        // The mini player's frame as it was kept on another screen: it sticks
        // out of this one at the right and the bottom.
        QWidget kept;
        kept.setGeometry(1100, 500, 420, 480);
        store.setData("MiniPlayer", kept.saveGeometry());
    }
    launch();
    const QRect area = workArea();
    quint32 studio = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (studio = window("Tolvi")) != 0; }, 30000));
    // The window manager and Tolvi settle the frame: it ends inside the work area.
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(frame(studio)); }, 10000))
        << frame(studio) << " in " << area;
    // The width the studio asks for fits, so it keeps it: 900 px at scale 2.
    EXPECT_EQ(
        numbers(x("xwininfo", {"-id", QString::number(studio)}).section("Width:", 1)).value(0),
        1800);

    x("xdotool", {"windowactivate", "--sync", QString::number(studio)});
    x("xdotool", {"key", "--window", QString::number(studio), "ctrl+alt+m"});
    quint32 mini = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (mini = window("Mini Player")) != 0; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(frame(mini)); }, 10000))
        << frame(mini) << " in " << area;
    EXPECT_EQ(frame(mini).size(), QSize(840, 960));
}

// Laptop screens and desktops at 100 to 200 % with a panel: the studio, the
// settings window, the library sheet and the mini player lie within the work
// area, decorations included, and where their least size in points does not
// fit, they ask no more of the window manager than the work area holds
// (their content scrolls).
TEST_F(ScaledDesktop, EveryWindowAndSheetLiesInTheWorkAreaAtEveryScale) {
    struct Case {
        QSize screen;
        double scale;
        bool shot;
        QString language = QStringLiteral("en");
    };
    // Korean, whose labels are set in a fallback font of other metrics, at the
    // laptop's smallest and largest scales too.
    const Case cases[] = {
        {{1366, 768}, 1, false},         {{1366, 768}, 1.25, true},    {{1366, 768}, 1.5, false},
        {{1366, 768}, 2, true},          {{1920, 1080}, 1, false},     {{1920, 1080}, 1.25, false},
        {{1920, 1080}, 1.5, false},      {{1920, 1080}, 2, false},     {{1440, 900}, 1.5, true},
        {{1366, 768}, 1.25, true, "ko"}, {{1366, 768}, 2, true, "ko"},
    };
    for (const Case& c : cases) {
        const QString name = QStringLiteral("%1x%2-%3-%4")
                                 .arg(c.screen.width())
                                 .arg(c.screen.height())
                                 .arg(int(c.scale * 100))
                                 .arg(c.language);
        SCOPED_TRACE(name.toStdString());
        startDesktop(c.screen);
        if (HasFatalFailure()) return;
        clearStore(c.language);
        launch(c.scale);
        const QRect area = workArea();
        // The windows' titles in the case's language.
        const auto title = [&](const char* english) {
            static const QHash<QString, QString> korean{{"Choose a Sound", "사운드 선택"},
                                                        {"Settings", "설정"},
                                                        {"Mini Player", "미니 플레이어"}};
            return c.language == "ko" ? korean.value(english, english) : QString(english);
        };
        const auto within = [&](quint32 id, const char* what) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(frame(id)); }, 10000))
                << what << ": " << frame(id) << " in " << area;
            const QSize least = minimumHint(id);
            EXPECT_TRUE(least.isValid()) << what;
            EXPECT_LE(least.height(), area.height()) << what;
            EXPECT_LE(least.width(), area.width()) << what;
        };
        quint32 studio = 0;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (studio = window("Tolvi")) != 0; }, 30000));
        within(studio, "studio");
        if (c.shot) tolvi::test::saveShot(grabScreen(), "screen-fit-studio-" + name);

        x("xdotool", {"windowactivate", "--sync", QString::number(studio)});
        x("xdotool", {"key", "--clearmodifiers", "ctrl+l"});
        quint32 library = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (library = window(title("Choose a Sound"))) != 0; }, 10000));
        if (library) {
            within(library, "library");
            if (c.shot) tolvi::test::saveShot(grabScreen(), "screen-fit-library-" + name);
            x("xdotool", {"key", "--clearmodifiers", "Escape"});
            QTest::qWaitFor([&] { return window(title("Choose a Sound")) == 0; }, 5000);
        }

        x("xdotool", {"windowactivate", "--sync", QString::number(studio)});
        x("xdotool", {"key", "--clearmodifiers", "ctrl+comma"});
        quint32 settings = 0;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (settings = window(title("Settings"))) != 0; }, 10000));
        if (settings) {
            within(settings, "settings");
            if (c.shot) tolvi::test::saveShot(grabScreen(), "screen-fit-settings-" + name);
        }

        x("xdotool", {"windowactivate", "--sync", QString::number(studio)});
        x("xdotool", {"key", "--clearmodifiers", "ctrl+alt+m"});
        quint32 mini = 0;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (mini = window(title("Mini Player"))) != 0; }, 10000));
        if (mini) within(mini, "mini player");
        tolvi_.reset();
    }
}

}  // namespace
