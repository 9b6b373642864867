#pragma once

#include <signal.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"

namespace tolvi::test {

// The desktop the test runs in: "sway", "kwin", "gnome", "weston" (see
// wayland-desktop.sh) or "x11" (the test desktop's X server).
inline QString testDesktop() {
    const QString name = qEnvironmentVariable("TOLVI_TEST_DESKTOP");
    return name.isEmpty() ? QStringLiteral("x11") : name;
}
inline bool onX11Desktop() {
    return testDesktop() == QLatin1String("x11");
}

// A window of another application (tolvi_test_app) with the application id
// and title it is given, on the desktop's own platform; it tells when it
// becomes and stops being the active window.
class TestAppProcess {
public:
    TestAppProcess(const QString& appId, const QString& title, const QString& windowClass = {})
        : appId_(appId) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   onX11Desktop() ? QStringLiteral("xcb") : QStringLiteral("wayland"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
                         [this] { read(); });
        QStringList arguments{QStringLiteral("--app-id"), appId, QStringLiteral("--title"), title};
        if (!windowClass.isEmpty()) arguments << QStringLiteral("--class") << windowClass;
        process_.start(QStringLiteral(TOLVI_TEST_APP), arguments);
    }
    ~TestAppProcess() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.write("quit\n");
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    TestAppProcess(const TestAppProcess&) = delete;
    TestAppProcess& operator=(const TestAppProcess&) = delete;

    // The window is up.
    bool ready(int milliseconds = 20000) {
        return QTest::qWaitFor([this] { return windowId_ != 0; }, milliseconds);
    }
    const QString& appId() const { return appId_; }
    quint64 windowId() const { return windowId_; }
    bool isFront() const { return !turns_.isEmpty() && turns_.last().front; }

    void setTitle(const QString& title) {
        process_.write("title " + title.toUtf8() + "\n");
        process_.waitForBytesWritten(1000);
    }

    // Seconds the window was active between two moments (Unix time).
    double activeWithin(double from, double to) const {
        double total = 0;
        std::optional<double> since;
        for (const Turn& turn : turns_) {
            if (turn.front && !since) since = turn.at;
            if (!turn.front && since) {
                total += overlap(*since, turn.at, from, to);
                since.reset();
            }
        }
        if (since) total += overlap(*since, to, from, to);
        return total;
    }

private:
    struct Turn {
        bool front;
        double at;
    };

    static double overlap(double a, double b, double from, double to) {
        return std::max(0.0, std::min(b, to) - std::max(a, from));
    }

    void read() {
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith("ready ")) windowId_ = line.mid(6).toULongLong();
            if (line.startsWith("front ")) turns_.append({true, line.mid(6).toDouble()});
            if (line.startsWith("back ")) turns_.append({false, line.mid(5).toDouble()});
        }
    }

    QString appId_;
    QProcess process_;
    quint64 windowId_ = 0;
    QList<Turn> turns_;
};

// The KWin scripts that bring a window to the front, one at a time.
inline int kwinActivations = 0;
inline QString kwinActivation(int number) {
    return QStringLiteral("tolvi-test-activate-%1").arg(number);
}

// Asks the desktop, the way each one allows, to put the window of the
// application `appId` in front; on X11 the window is named by its id, or,
// without one, by its class.
inline void askForFront(const QString& appId, quint64 windowId, const QString& windowClass = {}) {
    const QString desktop = testDesktop();
    if (desktop == QLatin1String("sway")) {
        runProgram(QStringLiteral("swaymsg"), {QStringLiteral("[app_id=\"%1\"] focus").arg(appId)});
    } else if (desktop == QLatin1String("x11")) {
        if (windowId != 0) {
            runProgram(QStringLiteral("xdotool"),
                       {QStringLiteral("windowactivate"), QString::number(windowId)});
        } else {
            runProgram(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--class"), QStringLiteral("^%1$").arg(windowClass),
                        QStringLiteral("windowactivate")});
        }
    } else if (desktop == QLatin1String("gnome")) {
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("app.tolvi.Tolvi.TestActivate"), QStringLiteral("/app/tolvi/Tolvi/TestActivate"),
            QStringLiteral("app.tolvi.Tolvi.TestActivate"), QStringLiteral("Activate"));
        call << appId;
        QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    } else if (desktop == QLatin1String("kwin")) {
        // A KWin script, which KWin reads and runs after the call returns: its
        // file stays, and the script is taken out when the next one comes.
        const QString path = homePath() + QStringLiteral("/activate-%1.js").arg(appId);
        QFile script(path);
        script.open(QIODevice::WriteOnly | QIODevice::Truncate);
        script.write(QStringLiteral(
                         "var ws = workspace.clientList();"
                         "for (var i = 0; i < ws.length; ++i) {"
                         "  if (String(ws[i].desktopFileName) === '%1') {"
                         "    workspace.activeClient = ws[i]; break; } }")
                         .arg(appId)
                         .toUtf8());
        script.close();
        // Each script a name of its own; the one before is taken out.
        int& scripts = kwinActivations;
        const QString name = kwinActivation(++scripts);
        const auto scripting = [](const QString& method, const QVariantList& arguments) {
            auto call = QDBusMessage::createMethodCall(
                QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                QStringLiteral("org.kde.kwin.Scripting"), method);
            call.setArguments(arguments);
            return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        };
        if (scripts > 1)
            scripting(QStringLiteral("unloadScript"), {kwinActivation(scripts - 1)});
        scripting(QStringLiteral("loadScript"), {path, name});
        scripting(QStringLiteral("start"), {});
    }
}

// Takes the last of the scripts above out of KWin; its name, for the caller
// to wait until KWin has (a moment after it answers).
inline QString takeOutKWinActivation() {
    if (kwinActivations == 0) return {};
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
        QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"));
    call << kwinActivation(kwinActivations);
    QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    return kwinActivation(kwinActivations);
}

// Puts the window in front and waits until it says it is.
inline bool bringToFront(const TestAppProcess& app) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        askForFront(app.appId(), app.windowId());
        if (QTest::qWaitFor([&app] { return app.isFront(); }, 1000)) return true;
    }
    return false;
}

}  // namespace tolvi::test
