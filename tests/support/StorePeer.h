#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <string>

namespace tolvi::test {

// A second process that holds the defaults store, or its disk, until it is
// told to let go: the helper program tests/Core/DefaultsWriter.cpp, started
// with one of its holding modes ("--lock", "--hold-write", "--fill",
// "--read-only").
class StorePeer {
public:
    StorePeer(const QString& program, const QStringList& args) {
        process_.start(program, args);
        ok_ = process_.waitForStarted() && waitFor("held");
    }
    ~StorePeer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    StorePeer(const StorePeer&) = delete;
    StorePeer& operator=(const StorePeer&) = delete;

    // It holds now.
    bool ok() const { return ok_; }
    std::string errors() { return process_.readAllStandardError().toStdString(); }
    // Tells it to let go and waits until it has.
    bool release() {
        process_.write("\n");
        process_.closeWriteChannel();
        return waitForRelease();
    }
    // Waits until it lets go by itself (a hold with a time limit).
    bool waitForRelease() {
        return waitFor("released") && process_.waitForFinished(10000) && process_.exitCode() == 0;
    }

private:
    bool waitFor(const QByteArray& line) {
        while (!out_.contains(line + '\n')) {
            if (!process_.waitForReadyRead(10000)) return false;
            out_ += process_.readAllStandardOutput();
        }
        return true;
    }

    QProcess process_;
    QByteArray out_;
    bool ok_ = false;
};

}  // namespace tolvi::test
