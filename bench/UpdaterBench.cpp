// What a 100 MB update costs: the feed and its signature checked, the archive
// streamed over https into the cache and its SHA-256 checked, until the update
// is ready. The server is Python's own https file server in another process,
// so the peak resident memory measured is the updater's alone: it must stay
// flat, not grow with the archive.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "Core/QtHttp.h"
#include "Core/Sha256.h"
#include "Linux/Updater/FeedUpdater.h"
#include "bench/ProcessUsage.h"
#include "tests/Linux/Updater/TestSigner.h"

namespace {

using tolvi::bench::resetPeak;
using tolvi::bench::residentMemory;

constexpr qint64 kItemBytes = 100 * 1000 * 1000;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "updater_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

class Ready : public tolvi::UpdateDelegate {
public:
    void willDownloadUpdate() override {}
    void failedToDownloadUpdate() override { done = failed = true; }
    void userDidCancelDownload() override {}
    void didAbortWithError() override { done = failed = true; }
    bool willInstallUpdateOnQuit(std::function<void()>) override {
        done = true;
        return true;
    }
    bool done = false;
    bool failed = false;
};

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

void BM_DownloadAndVerify100MB(benchmark::State& state) {
    application();
    QTemporaryDir site;
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", home.path().toUtf8());
    const QString key = site.filePath("key.pem");
    const QString cert = site.filePath("cert.pem");
    if (!run("openssl",
             {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
              "subjectAltName=IP:127.0.0.1"})) {
        state.SkipWithError("openssl could not make a certificate");
        return;
    }

    // The archive, written and hashed in pieces so the bench itself stays small.
    vorodudov::Sha256 hash;
    {
        QFile item(site.filePath("item.tar"));
        item.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qint64 left = kItemBytes; left > 0; left -= chunk.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()),
                                                  chunk.size() / 4);
            const QByteArray piece = chunk.left(int(std::min<qint64>(left, chunk.size())));
            hash.add(piece);
            item.write(piece);
        }
    }
    const quint16 port = freePort();
    const QString base = QStringLiteral("https://127.0.0.1:%1/").arg(port);
    const QByteArray feed = QStringLiteral(R"({"version": "2.0.0", "arch": "%1", "url": "%2",
        "size": %3, "sha256": "%4"})")
                                .arg(QSysInfo::currentCpuArchitecture(), base + "item.tar")
                                .arg(kItemBytes)
                                .arg(hash.hexDigest())
                                .toUtf8();
    const tolvi::test::TestSigner signer;
    {
        QFile f(site.filePath("feed.json"));
        f.open(QIODevice::WriteOnly);
        f.write(feed);
        QFile s(site.filePath("feed.json.minisig"));
        s.open(QIODevice::WriteOnly);
        s.write(signer.sign(feed));
    }

    // The folder served as it is, over TLS with the certificate made above.
    static const char* const kServer = R"(
import functools, http.server, ssl, sys
port, cert, key, folder = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
handler.log_message = lambda *args: None
server = http.server.HTTPServer(("127.0.0.1", port), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
)";
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start("python3", {"-c", QString::fromLatin1(kServer), QString::number(port), cert, key,
                             site.path()});
    if (!QTest::qWaitFor(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port);
                return probe.waitForConnected(100);
            },
            10000)) {
        state.SkipWithError("the https server did not start");
        return;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(cert));
    vorodudov::QtHttp http;
    http.setTls(tls);

    const double before = residentMemory().first;
    for (auto _ : state) {
        QDir(home.path() + "/tolvi").removeRecursively();
        Ready ready;
        tolvi::FeedUpdater::Services s;
        s.feedUrl = base + "feed.json";
        s.publicKey = *tolvi::Minisign::parsePublicKey(signer.publicKeyText());
        s.running = *tolvi::UpdateVersion::parse("1.0.0");
        s.prefix = site.path();
        s.http = &http;
        s.firstCheckDelay = std::chrono::milliseconds(0);
        tolvi::FeedUpdater updater(std::move(s), ready);
        resetPeak();
        QElapsedTimer clock;
        clock.start();
        updater.start();
        (void)QTest::qWaitFor([&] { return ready.done; }, 120000);
        const double seconds = clock.elapsed() / 1000.0;
        if (!ready.done || ready.failed) {
            state.SkipWithError("the update did not become ready");
            break;
        }
        const auto [rss, peak] = residentMemory();
        state.SetIterationTime(seconds);
        state.counters["MB_per_s"] = kItemBytes / 1e6 / seconds;
        state.counters["rss_MiB"] = rss;
        state.counters["peak_rss_MiB"] = peak;
        state.counters["peak_above_start_MiB"] = peak - before;
    }
    server.kill();
    server.waitForFinished();
}
BENCHMARK(BM_DownloadAndVerify100MB)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
