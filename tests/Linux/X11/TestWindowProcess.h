#pragma once

#include <QProcess>
#include <QStringList>
#include <QTest>
#include <functional>

namespace tolvi::test {

// A window of another process (tolvi_x11_test_window), switched to with xdotool.
class TestWindowProcess {
public:
    explicit TestWindowProcess(const QStringList& arguments) {
        process_.setProgram(QStringLiteral(TOLVI_X11_TEST_WINDOW));
        process_.setArguments(arguments);
        process_.start();
        // One id a line, one line a window.
        const qsizetype windows = 1 + arguments.count(QStringLiteral("--also"));
        QByteArray out;
        for (int i = 0; i < 100 && out.count('\n') < windows; ++i) {
            process_.waitForReadyRead(100);
            out += process_.readAllStandardOutput();
        }
        for (const QByteArray& line : out.split('\n')) {
            if (!line.trimmed().isEmpty()) ids_ << line.trimmed().toUInt();
        }
        if (ids_.size() != windows) ids_.clear();
    }
    ~TestWindowProcess() { close(); }

    TestWindowProcess(const TestWindowProcess&) = delete;
    TestWindowProcess& operator=(const TestWindowProcess&) = delete;

    bool ok() const { return !ids_.isEmpty(); }
    quint32 id() const { return ids_.value(0); }
    const QList<quint32>& ids() const { return ids_; }
    qint64 pid() const { return process_.processId(); }

    // Asks the window manager to put the window in front until `arrived` holds.
    static bool activate(quint32 window, const std::function<bool()>& arrived) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("windowactivate"), QString::number(window)});
            if (QTest::qWaitFor(arrived, 250)) return true;
        }
        return false;
    }
    bool activate(const std::function<bool()>& arrived) const { return activate(id(), arrived); }

    // Ends the process, and so its window, at once.
    void close() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
    QList<quint32> ids_;
};

}  // namespace tolvi::test
