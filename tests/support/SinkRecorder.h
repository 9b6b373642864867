#pragma once

#include <signal.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>

namespace tolvi::test {

// Records what the test desktop's null sink plays, as a person would hear it:
// `parec` on the sink's monitor, 16-bit mono at 44.1 kHz, on the sound server
// that PULSE_SERVER names (the test desktop's default, or the one a suite runs on).
class SinkRecorder {
public:
    static constexpr int rate = 44100;

    ~SinkRecorder() {
        if (parec_.state() != QProcess::NotRunning) {
            parec_.kill();
            parec_.waitForFinished();
        }
    }

    // Records from the server at `address` (a PULSE_SERVER value) rather than
    // the test desktop's.
    void setServer(const QString& address) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), address);
        parec_.setProcessEnvironment(environment);
    }

    // Starts recording; true once the first sound (silence included) arrives.
    bool start() {
        parec_.setStandardOutputFile(dir_.filePath(QStringLiteral("sink.raw")));
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("--device=tolvi_null.monitor"), QStringLiteral("--raw"),
                      QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                      QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=50")});
        if (!parec_.waitForStarted(5000)) return false;
        return QTest::qWaitFor([&] { return QFileInfo(path()).size() > 0; }, 5000);
    }

    // How many samples have reached the recording so far.
    qint64 recordedSamples() const { return QFileInfo(path()).size() / 2; }

    // Stops recording and gives every sample recorded.
    QList<qint16> stop() {
        // parec writes out what it holds when interrupted.
        ::kill(pid_t(parec_.processId()), SIGINT);
        if (!parec_.waitForFinished(5000)) {
            parec_.kill();
            parec_.waitForFinished();
        }
        QFile file(path());
        QList<qint16> samples;
        if (!file.open(QIODevice::ReadOnly)) return samples;
        const QByteArray bytes = file.readAll();
        samples.resize(bytes.size() / 2);
        for (qsizetype i = 0; i < samples.size(); ++i) {
            samples[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
        }
        return samples;
    }

    // The sound between the first and the last sample louder than `quiet`:
    // the recording before the player started and after it stopped is cut off.
    static QList<qint16> heard(const QList<qint16>& samples, int quiet = 30) {
        auto loud = [quiet](qint16 s) { return std::abs(int(s)) > quiet; };
        const auto first = std::find_if(samples.cbegin(), samples.cend(), loud);
        const auto last = std::find_if(samples.crbegin(), samples.crend(), loud);
        if (first == samples.cend()) return {};
        return QList<qint16>(first, last.base());
    }

    // The longest run of samples no louder than `quiet`, in seconds, and where it starts.
    struct Silence {
        double seconds = 0;
        double at = 0;
    };
    static Silence longestSilence(const QList<qint16>& samples, int quiet = 30) {
        Silence longest;
        qsizetype run = 0;
        for (qsizetype i = 0; i <= samples.size(); ++i) {
            if (i < samples.size() && std::abs(int(samples[i])) <= quiet) {
                ++run;
                continue;
            }
            if (double(run) / rate > longest.seconds) {
                longest = {double(run) / rate, double(i - run) / rate};
            }
            run = 0;
        }
        return longest;
    }

private:
    QString path() const { return dir_.filePath(QStringLiteral("sink.raw")); }

    QTemporaryDir dir_;
    QProcess parec_;
};

}  // namespace tolvi::test
