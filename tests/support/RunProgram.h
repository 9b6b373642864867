#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace tolvi::test {

struct ProgramOutput {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program while the event loop goes on, for programs that talk back to
// this process (over the bus, for example); a program that hangs fails the test.
inline ProgramOutput runProgram(const QString& program, const QStringList& arguments,
                                int milliseconds = 20000) {
    QProcess process;
    process.start(program, arguments);
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, milliseconds)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

// Ends a program as the desktop ends it (SIGTERM), killing it when it does
// not end in time; its exit code, or -1 when it did not end by itself.
inline int terminateProgram(QProcess& process, int milliseconds = 20000) {
    if (process.state() == QProcess::NotRunning) return process.exitCode();
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace tolvi::test
