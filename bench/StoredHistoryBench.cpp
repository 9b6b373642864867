// The stored history under load: a record that holds a very large number of
// application names, the main thread's share of a finished phase with a full
// history of detailed records, and the resident memory of an engine process
// idle, holding that history, and with screen details on (the real
// recognizer, after one reading); and start-up on histories of 100, 2,000 and
// 20,000 records: how soon the model is built and its records are in, and the
// memory it then holds.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "Core/DefaultsStore.h"
#include "Core/FocusRecord.h"
#include "Core/SettingKeys.h"
#include "Linux/Platform/Tesseract/TextRecognizerModule.h"
#include "Shared/Engine/TolviModel.h"
#include "bench/ProcessUsage.h"
#include "tests/support/ModelHarness.h"

using namespace vorodudov;
using namespace tolvi;

namespace {

// A record of `spans` stretches over `apps` applications, `titles` counted
// titles and `lines` lines of screen text of `lineLength` letters.
struct Shape {
    int spans;
    int apps;
    int titles;
    int lines;
    int lineLength;
};
FocusRecord shapedRecord(int n, Instant start, const Shape& shape) {
    FocusRecord r(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar('0')), start);
    Instant t = start;
    for (int i = 0; i < shape.spans; ++i) {
        r.credit(QStringLiteral("Application %1").arg(i % shape.apps), t, t + 7.5);
        t += 8.0;
    }
    r.titles.emplace();
    for (int i = 0; i < shape.titles; ++i) {
        r.titles->append(
            {QStringLiteral("Quarterly planning document, draft %1 of record %2").arg(i).arg(n),
             i + 1});
    }
    for (int i = 0; i < shape.lines; ++i) {
        r.evidence << QStringLiteral("Recognized line %1 of record %2 · %3")
                          .arg(i)
                          .arg(n)
                          .arg(QString(shape.lineLength, QChar(u'a' + i % 26)));
    }
    return r;
}

// A long detailed phase, about 53 KB stored.
FocusRecord detailedRecord(int n, Instant start) {
    return shapedRecord(n, start, {200, 8, 60, 100, 340});
}

QList<FocusRecord> detailedHistory() {
    QList<FocusRecord> list;
    for (int i = 0; i < TolviModel::kRecordLimit; ++i)
        list << detailedRecord(i, Instant(700000000.0 + i * 3600.0));
    return list;
}

void BM_DecodeRecordWithManyNames(benchmark::State& state) {
    FocusRecord r(QStringLiteral("many"), Instant(0));
    for (int64_t i = 0; i < state.range(0); ++i)
        r.apps.insert(QStringLiteral("Application number %1").arg(i), 1.5);
    const QByteArray data = r.encode();
    for (auto _ : state) {
        const auto decoded = FocusRecord::decode(data);
        if (!decoded || decoded->apps.size() != r.apps.size())
            state.SkipWithError("the record did not decode");
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["bytes"] = double(data.size());
}
BENCHMARK(BM_DecodeRecordWithManyNames)
    ->Arg(40'000)
    ->Arg(300'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_EncodeRecordWithManyNames(benchmark::State& state) {
    FocusRecord r(QStringLiteral("many"), Instant(0));
    for (int64_t i = 0; i < state.range(0); ++i)
        r.apps.insert(QStringLiteral("Application number %1").arg(i), 1.5);
    for (auto _ : state) benchmark::DoNotOptimize(r.encode());
}
BENCHMARK(BM_EncodeRecordWithManyNames)->Arg(300'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the main thread spends when a focus phase with recording on ends
// while the history holds 100 detailed records: the recorder finishes the
// record and the model takes it and stores the list.
void BM_FinishWithFullHistory(benchmark::State& state) {
    test::ModelHarness h;
    h.store->setData(keys::records.key(), FocusRecord::encodeList(detailedHistory()));
    h.workspace.setFront(test::FakeWorkspace::app(QStringLiteral("Editor")));
    auto model = h.makeModel();
    for (auto _ : state) {
        state.PauseTiming();
        model->start();
        h.clock.advance(30);
        model->tick();
        state.ResumeTiming();
        model->pause();
        state.PauseTiming();
        h.store->waitForWrites();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FinishWithFullHistory)->Unit(benchmark::kMillisecond)->Iterations(20);

// One write of the running record, as a focus phase makes about once a
// second, and of the session, from the call until they are committed, with
// a stored history of 2,000 or 20,000 ordinary records (about 2 KB each)
// read at open: what the writer thread pays for the history on every write.
// With `settleAfter` zero each write also settles into the table that holds
// the history's whole copy, as happens once a minute: what that costs.
FocusRecord ordinaryRecord(int n, Instant start);
void writeBesideStoredHistory(benchmark::State& state, std::chrono::milliseconds settleAfter) {
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/defaults.sqlite3");
    {
        DefaultsStore store(path);
        QList<FocusRecord> list;
        for (int i = 0; i < state.range(0); ++i)
            list << ordinaryRecord(i, Instant(700000000.0 + i * 3600.0));
        store.setData(keys::records.key(), FocusRecord::encodeList(list));
        store.setData(keys::activeRecord.key(), FocusRecord::encodeList(list.first(1)));
        // A store of a few keys, as a new user's is: the ones a lookup is
        // compared with on its way are the history's neighbours.
        store.setText(keys::language.key(), QStringLiteral("en"));
        store.setData(keys::session.key(), QByteArray("0"));
        store.waitForWrites(std::chrono::minutes(1));
    }
    DefaultsStore::Options options;
    options.settleAfter = settleAfter;
    DefaultsStore store(path, options);
    // What the open left to the writer comes first.
    store.waitForWrites(std::chrono::minutes(1));
    sqlite3* watch = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &watch, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        state.SkipWithError("the store cannot be watched");
    }
    const auto unsettled = [](sqlite3* db) {
        sqlite3_stmt* any = nullptr;
        sqlite3_prepare_v2(db, "SELECT 1 FROM recent_defaults LIMIT 1", -1, &any, nullptr);
        const bool found = any && sqlite3_step(any) == SQLITE_ROW;
        sqlite3_finalize(any);
        return found;
    };
    const QByteArray running = FocusRecord::encodeList({ordinaryRecord(1, Instant(800000000.0))});
    int n = 0;
    // The running record, and the session as a phase change writes it.
    for (auto _ : state) {
        ++n;
        store.setData(keys::activeRecord.key(), running + QByteArray::number(n % 2));
        store.setData(keys::session.key(), QByteArray::number(n % 2));
        store.waitForWrites();
        // Settled by the writer's next turn: seen from a connection of its own.
        while (watch && settleAfter == std::chrono::milliseconds(0) && unsettled(watch))
            QThread::usleep(200);
    }
    sqlite3_close(watch);
}

void BM_WriteBesideStoredHistory(benchmark::State& state) {
    writeBesideStoredHistory(state, DefaultsStore::Options().settleAfter);
}
BENCHMARK(BM_WriteBesideStoredHistory)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->UseRealTime();

void BM_SettleBesideStoredHistory(benchmark::State& state) {
    writeBesideStoredHistory(state, std::chrono::milliseconds(0));
}
BENCHMARK(BM_SettleBesideStoredHistory)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

// ---- resident memory of an engine process ----

void settle(int ms) {
    const auto deadline = QDeadlineTimer(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

// In the child: a model on the store in `folder`, settled, then its resident
// size. With `details`, a focus phase runs with screen details on and the
// real recognizer reads one window picture first.
int probe(const QString& folder, bool details) {
    test::ModelHarness h;
    h.store = std::make_unique<DefaultsStore>(folder + QStringLiteral("/defaults.sqlite3"));
    std::unique_ptr<TextRecognizerModule> recognizer;
    if (details) recognizer = std::make_unique<TextRecognizerModule>();
    auto model = h.makeModel([&](TolviModel::Services& s) {
        if (recognizer) s.recognizer = recognizer.get();
    });
    if (details) {
        QImage page(800, 600, QImage::Format_RGB32);
        page.fill(Qt::white);
        h.workspace.setFront(test::FakeWorkspace::app(QStringLiteral("Editor")));
        h.capture.setPicture(
            WindowPicture{QStringLiteral("Editor"), QStringLiteral("Notes"), page});
        model->setDetailsEnabled(true);
        model->start();
        h.clock.advance(2);
        model->tick();
        settle(4000);
    }
    settle(1500);
    h.store->waitForWrites();
    const auto [rss, peak] = bench::residentMemory();
    std::printf("%.1f %.1f %lld\n", rss, peak, static_cast<long long>(model->records().size()));
    return 0;
}

// ---- start-up with a stored history ----

// An ordinary phase: a dozen spans over four applications, ten titles and a
// few lines of screen text, about 2 KB stored.
FocusRecord ordinaryRecord(int n, Instant start) {
    return shapedRecord(n, start, {12, 4, 10, 8, 80});
}

// In the child: opens the store in `folder` and builds the model on it, as
// the application does before its first window; prints the milliseconds until
// the model is built (the main thread is free to paint), until its records
// have arrived, the resident memory once settled, the records held and what
// SQLite holds (its page cache above all).
int probeStart(const QString& folder) {
    test::ModelHarness h;
    h.store.reset();
    QElapsedTimer clock;
    clock.start();
    h.store = std::make_unique<DefaultsStore>(folder + QStringLiteral("/defaults.sqlite3"));
    const double opened = clock.nsecsElapsed() / 1e6;
    auto model = h.makeLoadingModel();
    const double built = clock.nsecsElapsed() / 1e6;
    while (!model->recordsLoaded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double loaded = clock.nsecsElapsed() / 1e6;
    settle(1500);
    h.store->waitForWrites();
    const auto [rss, peak] = bench::residentMemory();
    std::printf("%.1f %.1f %.1f %.1f %.1f %lld %.2f\n", opened, built, loaded, rss, peak,
                static_cast<long long>(model->records().size()),
                double(sqlite3_memory_used()) / 1048576.0);
    return 0;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

void reportStartWithHistory(const char* self) {
    std::printf("Start-up with a stored history (medians of 3; ms from opening the store):\n");
    for (const int count : {100, 2000, 20000}) {
        QTemporaryDir folder;
        qsizetype stored = 0;
        {
            QList<FocusRecord> list;
            list.reserve(count);
            for (int i = 0; i < count; ++i)
                list << ordinaryRecord(i, Instant(700000000.0 - i * 3600.0));
            DefaultsStore store(folder.path() + QStringLiteral("/defaults.sqlite3"));
            const QByteArray data = FocusRecord::encodeList(list);
            stored = data.size();
            store.setData(keys::records.key(), data);
            store.waitForWrites();
        }
        QList<double> opened, built, loaded, rss, peak, database;
        QByteArray held;
        for (int run = 0; run < 3; ++run) {
            QProcess child;
            child.start(QString::fromLocal8Bit(self),
                        {QStringLiteral("--probe-start"), folder.path()});
            child.waitForFinished(120'000);
            const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
            opened << out.value(0).toDouble();
            built << out.value(1).toDouble();
            loaded << out.value(2).toDouble();
            rss << out.value(3).toDouble();
            peak << out.value(4).toDouble();
            held = out.value(5);
            database << out.value(6).toDouble();
        }
        std::printf(
            "  %6d records (%.1f MiB stored): store open %.1f ms, model built %.1f ms, records "
            "in %.1f ms, %.1f MiB resident (peak %.1f), %s records held, SQLite %.2f MiB\n",
            count, stored / 1048576.0, median(opened), median(built), median(loaded), median(rss),
            median(peak), held.constData(), median(database));
    }
}

void reportResidentMemory(const char* self) {
    QTemporaryDir withDetails;
    QTemporaryDir idle;
    QTemporaryDir full;
    qsizetype stored = 0;
    {
        DefaultsStore store(full.path() + QStringLiteral("/defaults.sqlite3"));
        const QByteArray data = FocusRecord::encodeList(detailedHistory());
        stored = data.size();
        store.setData(keys::records.key(), data);
        store.waitForWrites();
    }
    const auto run = [&](const char* label, const QString& folder, bool details = false) {
        QProcess child;
        child.start(
            QString::fromLocal8Bit(self),
            {details ? QStringLiteral("--probe-details") : QStringLiteral("--probe"), folder});
        child.waitForFinished(60'000);
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
        std::printf("Engine resident memory, %s: %s MiB (peak %s MiB, %s records)\n", label,
                    out.value(0).constData(), out.value(1).constData(), out.value(2).constData());
    };
    run("idle", idle.path());
    std::printf("History of 100 detailed records: %.1f MiB stored\n", stored / 1048576.0);
    run("with 100 detailed records", full.path());
    run("with screen details on", withDetails.path(), true);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--probe") == 0)
        return probe(QString::fromLocal8Bit(argv[2]), false);
    if (argc == 3 && qstrcmp(argv[1], "--probe-details") == 0)
        return probe(QString::fromLocal8Bit(argv[2]), true);
    if (argc == 3 && qstrcmp(argv[1], "--probe-start") == 0)
        return probeStart(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reportResidentMemory(argv[0]);
    reportStartWithHistory(argv[0]);
    return 0;
}
