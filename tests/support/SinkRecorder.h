#pragma once

#include <signal.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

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

    // Where a piece of sound (samples at the recorder's rate) is heard, and how
    // alike it is there (the normalized correlation, 1 for the same shape at any
    // loudness).
    struct Match {
        double at = -1;  // in samples of the recording, to a fraction of one
        double likeness = 0;
    };

    // How alike `piece` is to the recording from sample `at` on.
    static double likeness(const QList<qint16>& heard, const std::vector<double>& piece,
                           qsizetype at) {
        if (at < 0 || at + qsizetype(piece.size()) > heard.size()) return 0;
        double both = 0, ours = 0, theirs = 0;
        for (size_t i = 0; i < piece.size(); ++i) {
            const double h = heard[at + qsizetype(i)];
            both += h * piece[i];
            ours += piece[i] * piece[i];
            theirs += h * h;
        }
        return ours > 0 && theirs > 0 ? both / std::sqrt(ours * theirs) : 0;
    }

    // The best match of `piece` starting within `radius` samples of `around`,
    // placed between samples by the parabola through the best and its neighbours.
    static Match matchNear(const QList<qint16>& heard, const std::vector<double>& piece,
                           qsizetype around, int radius) {
        Match best;
        qsizetype bestAt = -1;
        for (qsizetype at = around - radius; at <= around + radius; ++at) {
            const double l = likeness(heard, piece, at);
            if (l > best.likeness) {
                best.likeness = l;
                bestAt = at;
            }
        }
        if (bestAt < 0) return best;
        const double before = likeness(heard, piece, bestAt - 1);
        const double after = likeness(heard, piece, bestAt + 1);
        const double bend = before - 2 * best.likeness + after;
        const double shift = bend < 0 ? 0.5 * (before - after) / bend : 0;
        best.at = double(bestAt) + std::clamp(shift, -0.5, 0.5);
        return best;
    }

    // Every place where `piece` is heard at least `alike`, found on an
    // eight-fold coarser reading of both and then placed exactly.
    static QList<Match> matches(const QList<qint16>& heard, const std::vector<double>& piece,
                                double alike) {
        constexpr int coarse = 8;
        auto thin = [](auto begin, qsizetype count) {
            std::vector<double> out(size_t(count / coarse));
            for (size_t k = 0; k < out.size(); ++k) {
                double sum = 0;
                for (int j = 0; j < coarse; ++j) sum += double(begin[qsizetype(k) * coarse + j]);
                out[k] = sum / coarse;
            }
            return out;
        };
        const std::vector<double> h = thin(heard.cbegin(), heard.size());
        const std::vector<double> p = thin(piece.cbegin(), qsizetype(piece.size()));
        if (p.empty() || h.size() < p.size()) return {};
        double ours = 0;
        for (double x : p) ours += x * x;
        // The loudness of every stretch of the coarse recording as it slides.
        std::vector<double> energy(h.size() + 1, 0);
        for (size_t k = 0; k < h.size(); ++k) energy[k + 1] = energy[k] + h[k] * h[k];
        std::vector<double> score(h.size() - p.size() + 1, 0);
        for (size_t k = 0; k < score.size(); ++k) {
            double both = 0;
            for (size_t j = 0; j < p.size(); ++j) both += h[k + j] * p[j];
            const double theirs = energy[k + p.size()] - energy[k];
            score[k] = ours > 0 && theirs > 0 ? both / std::sqrt(ours * theirs) : 0;
        }
        // The peaks, each the best within a piece's length around it.
        QList<Match> found;
        const auto span = qsizetype(p.size());
        for (qsizetype k = 0; k < qsizetype(score.size()); ++k) {
            if (score[size_t(k)] < alike * 0.8) continue;
            const qsizetype from = std::max<qsizetype>(0, k - span);
            const qsizetype to = std::min<qsizetype>(qsizetype(score.size()), k + span + 1);
            if (*std::max_element(score.begin() + from, score.begin() + to) > score[size_t(k)]) {
                continue;
            }
            const Match exact = matchNear(heard, piece, k * coarse, coarse * 2);
            if (exact.likeness >= alike && (found.isEmpty() || exact.at - found.last().at > 1)) {
                found.append(exact);
            }
        }
        return found;
    }

private:
    QString path() const { return dir_.filePath(QStringLiteral("sink.raw")); }

    QTemporaryDir dir_;
    QProcess parec_;
};

}  // namespace tolvi::test
