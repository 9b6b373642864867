#pragma once

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>
#include <vector>

namespace tolvi::test {

// A sound server of a test's own, with the null sink "tolvi_null" as its only
// and default sink, that the test may stop and start again at will (the test
// desktop's servers are shared by every test that runs). PulseAudio, or
// PipeWire with WirePlumber and its PulseAudio service as the test desktop
// runs them; clients reach it through `address()` as a PULSE_SERVER value.
class PrivateSoundServer {
public:
    enum class Kind { pulseaudio, pipewire };

    // The kind of server the test runs on: the one its suite was registered
    // for, else the test desktop's default.
    static Kind desktopKind() {
        const QByteArray named = qgetenv("TOLVI_SOUND_SERVER");
        if (named == "pipewire") return Kind::pipewire;
        if (named == "pulseaudio") return Kind::pulseaudio;
        const QByteArray pipewire = qgetenv("TOLVI_SOUND_PIPEWIRE");
        if (!pipewire.isEmpty() && qgetenv("PULSE_SERVER") == pipewire) return Kind::pipewire;
        return QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
                   ? Kind::pipewire
                   : Kind::pulseaudio;
    }

    // `quantum` is PipeWire's graph cycle in frames: the test desktop's long
    // one by default, 0 for Debian's own.
    explicit PrivateSoundServer(Kind kind = desktopKind(), int quantum = 8192)
        : kind_(kind), quantum_(quantum) {}
    ~PrivateSoundServer() { stop(); }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    Kind kind() const { return kind_; }
    QString socket() const {
        return kind_ == Kind::pulseaudio ? dir_.filePath(QStringLiteral("runtime/pulse/native"))
                                         : dir_.filePath(QStringLiteral("pw/runtime/pulse/native"));
    }
    QString address() const { return QStringLiteral("unix:") + socket(); }

    // Starts the server; true once its null sink is there and the default.
    bool start() {
        // A server that was stopped may leave its sockets behind: the new
        // ones must be waited for, not the old.
        for (const char* path :
             {"runtime/pulse/native", "pw/runtime/pipewire-0", "pw/runtime/pulse/native"}) {
            QFile::remove(dir_.filePath(QString::fromLatin1(path)));
        }
        if (kind_ == Kind::pulseaudio) {
            QDir().mkpath(dir_.filePath(QStringLiteral("runtime")));
            QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // The sink before the socket: a client that connects at once finds it.
            launch(
                QStringLiteral("pulseaudio"),
                {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                 QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                 QStringLiteral("--log-target=file:") + dir_.filePath(QStringLiteral("pulse.log")),
                 QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=tolvi_null"),
                 QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix")},
                {QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime"))});
        } else {
            writePipeWireConfig();
            launch(QStringLiteral("pipewire"), {});
            if (!waitForFile(dir_.filePath(QStringLiteral("pw/runtime/pipewire-0")))) return false;
            launch(QStringLiteral("wireplumber"), {});
            launch(QStringLiteral("pipewire-pulse"), {});
        }
        if (!waitForFile(socket())) return false;
        // Ready once the null sink is the default, for streams and recordings alike.
        return QTest::qWaitFor(
            [&] {
                QProcess pactl;
                pactl.setProcessEnvironment(clientEnvironment());
                pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
                return pactl.waitForFinished(5000) &&
                       pactl.readAllStandardOutput().contains("Default Sink: tolvi_null\n");
            },
            10000);
    }

    // Stops every process of the server and waits until they have ended.
    void stop() {
        for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
            QProcess& process = **it;
            if (process.state() == QProcess::NotRunning) continue;
            ::kill(pid_t(process.processId()), SIGTERM);
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished();
            }
        }
        processes_.clear();
    }

    // The end of every log the server's programs wrote, for a failure message.
    QString logs() const {
        QString text;
        for (const auto& process : processes_) {
            text += QStringLiteral("%1: %2, exit %3\n")
                        .arg(process->program())
                        .arg(process->state() == QProcess::Running ? "running" : "not running")
                        .arg(process->exitCode());
        }
        for (const QFileInfo& log : QDir(dir_.path()).entryInfoList({QStringLiteral("*.log")})) {
            QFile file(log.filePath());
            if (!file.open(QIODevice::ReadOnly)) continue;
            text += QStringLiteral("== ") + log.fileName() + QLatin1Char('\n') +
                    QString::fromUtf8(file.readAll().right(3000)) + QLatin1Char('\n');
        }
        return text;
    }

    // The environment of a client of this server.
    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), address());
        return environment;
    }

private:
    // As the test desktop configures it (scripts/test-desktop.sh), with the
    // null sink made by PipeWire itself, so it is there before any client.
    void writePipeWireConfig() {
        const QString runtime = dir_.filePath(QStringLiteral("pw/runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char* folder :
             {"pw/config/pipewire/pipewire.conf.d", "pw/state", "pw/data",
              "pw/config/wireplumber/main.lua.d", "pw/config/wireplumber/bluetooth.lua.d"}) {
            QDir().mkpath(dir_.filePath(QString::fromLatin1(folder)));
        }
        // A graph cycle of its own, or Debian's.
        const QByteArray clock = quantum_ > 0 ? QByteArray(
                                                    "context.properties = {\n"
                                                    "    default.clock.rate = 48000\n"
                                                    "    default.clock.quantum = %1\n"
                                                    "    default.clock.min-quantum = %1\n"
                                                    "    default.clock.max-quantum = %1\n"
                                                    "}\n")
                                                    .replace("%1", QByteArray::number(quantum_))
                                              : QByteArray();
        write("pw/config/pipewire/pipewire.conf.d/tolvi-test.conf",
              clock +
                  "context.objects = [\n"
                  "    { factory = adapter\n"
                  "      args = {\n"
                  "          factory.name = support.null-audio-sink\n"
                  "          node.name = tolvi_null\n"
                  "          media.class = Audio/Sink\n"
                  "          audio.position = [ FL FR ]\n"
                  "          monitor.channel-volumes = true\n"
                  "      }\n"
                  "    }\n"
                  "]\n");
        write("pw/config/wireplumber/main.lua.d/80-tolvi-test.lua",
              "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\n"
              "libcamera_monitor.enabled = false\n");
        write("pw/config/wireplumber/bluetooth.lua.d/80-tolvi-test.lua",
              "bluez_monitor.enabled = false\n");
    }

    void write(const char* path, const QByteArray& text) {
        QFile file(dir_.filePath(QString::fromLatin1(path)));
        if (file.open(QIODevice::WriteOnly)) file.write(text);
    }

    // Starts one program of the server; PulseAudio's folder is `runtime`
    // (a variable and its value), PipeWire's are its own.
    void launch(const QString& program, const QStringList& arguments,
                const std::pair<QString, QString>& runtime = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!runtime.first.isEmpty()) {
            environment.insert(runtime.first, runtime.second);
            // Off the bus: the test desktop's PulseAudio holds its name there.
            environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        } else {
            for (const char* name : {"runtime", "config", "state", "data"}) {
                const QString variable =
                    name == QByteArray("runtime")
                        ? QStringLiteral("XDG_RUNTIME_DIR")
                        : QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(name).toUpper());
                environment.insert(variable,
                                   dir_.filePath(QStringLiteral("pw/") + QLatin1String(name)));
            }
        }
        // Without a display libdbus launches no bus of its own; the server
        // never plays into the shared test desktop's servers.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("PULSE_SERVER"));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setStandardOutputFile(dir_.filePath(QFileInfo(program).fileName() + ".log"),
                                       QIODevice::Append);
        process->setStandardErrorFile(dir_.filePath(QFileInfo(program).fileName() + ".log"),
                                      QIODevice::Append);
        process->start(program, arguments);
        process->waitForStarted(5000);
        processes_.push_back(std::move(process));
    }

    static bool waitForFile(const QString& path) {
        return QTest::qWaitFor([&] { return QFileInfo::exists(path); }, 10000);
    }

    Kind kind_;
    int quantum_;
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

}  // namespace tolvi::test
