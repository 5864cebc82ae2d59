// Serves N MiB of seeded random bytes from the loopback test server and fetches them once through
// the update downloader (size question, ranged download, side file, MD5 check, rename) and once
// with curl, then prints the throughput of each and their ratio. Talks to 127.0.0.1 only.
//
//   bench_download [--mib N] [--keep DIR]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "bench/BenchSupport.h"
#include "tests/support/TestHttpServer.h"
#include "src/base/update/UpdateDownloader.h"

namespace {

// Generates a repeatable body, serves it under two names and times two clients fetching it one
// after the other. The updater runs in this process under a local event loop, which its signals or
// a ten-minute timer end; curl runs as a child process. After each clock stops, the saved file is
// hashed again and compared with the body's MD5, so a fast but damaged download counts as a
// failure. The server has to stay up until both are done.
QByteArray SeededBytes(qint64 size) {
    std::mt19937_64 generator(20240601);
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint64_t word = generator();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    // Fills a tail shorter than eight bytes, one draw per byte: a size of 10 takes one whole word
    // and two single bytes. Whole mebibytes leave no tail.
    for (; i < size; ++i) bytes[i] = static_cast<char>(generator());
    return bytes;
}

// Hashes the file through the device instead of loading it whole. The expected value must be
// lower-case hex, as toHex writes it; a file that cannot be opened counts as different.
bool SameAsFile(const QString& path, const QByteArray& md5) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return hash.result().toHex() == md5;
}

// Exit code 2 marks a bad command line, apart from the 1 of a failed run.
int Usage() {
    std::fprintf(stderr, "usage: bench_download [--mib N] [--keep DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Cleared before Qt starts and before curl is launched, since the child inherits this
    // environment; a proxy would otherwise stand between the clients and the loopback server.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                             "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"}) {
        unsetenv(name);
    }
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);

    qint64 mib = 256;
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // An option given last without its value fails this test and ends in the usage text.
        if (args[i] == "--mib" && i + 1 < args.size()) {
            bool ok = false;
            mib = args[++i].toLongLong(&ok);
            if (!ok || mib <= 0 || mib > 4096) return Usage();
        } else if (args[i] == "--keep" && i + 1 < args.size()) {
            keep = args[++i];
        } else {
            return Usage();
        }
    }
    // Deletes itself and its contents at exit, so the downloads survive just when --keep names
    // another folder.
    QTemporaryDir scratch;
    const QString folder = keep.isEmpty() ? scratch.path() : QDir(keep).absolutePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", folder.toLocal8Bit().constData());
        return 1;
    }
    // Matters for a kept folder: the seed is fixed, so a file left by an earlier run of the same
    // size would pass the MD5 check without being downloaded.
    for (const char* name : {"engine.bin", "engine.bin.json", "engine.bin.tmp", "curl.bin"}) {
        QFile::remove(folder + "/" + name);
    }

    // The count is 64-bit, as the largest allowed value, 4096 MiB, gives 4294967296 bytes and
    // would overflow 32 bits.
    const qint64 size = mib * 1024 * 1024;
    const QByteArray body = SeededBytes(size);
    const QByteArray md5 = QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    TestHttpServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "cannot bind 127.0.0.1\n");
        return 1;
    }
    TestHttpResource resource;
    resource.body = body;
    resource.chunkSize = 256 * 1024;
    resource.lastModified = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    server.SetResource("/files/engine.bin", resource);
    server.SetResource("/files/curl.bin", resource);

    // The engine: size question, then the segmented download with its checks.
    double engineSeconds = 0;
    bool engineOk = false;
    {
        UpdateDownloader downloader;
        downloader.AddFiles({{"engine.bin", md5.toStdString(), 0}}, false, false);
        downloader.mSavePath = folder.toStdString();
        downloader.mServers = {server.Url("files/").toStdString()};
        QEventLoop loop;
        // Success is set in this handler alone; a failure signal or the timer merely ends the loop
        // and leaves it false.
        QObject::connect(&downloader, &UpdateDownloader::sig_download_finished, &loop, [&]() {
            engineOk = true;
            loop.quit();
        });
        QObject::connect(&downloader, &UpdateDownloader::sig_download_failed, &loop, [&](QString text) {
            std::fprintf(stderr, "engine download failed: %s\n", text.toLocal8Bit().constData());
            loop.quit();
        });
        QObject::connect(&downloader, &UpdateDownloader::sig_requestfileinfo_failed, &loop,
                         &QEventLoop::quit);
        // A bound on the whole run: the benchmark ends by itself whatever happens.
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        // Started before the downloader, so the size question and the downloader's own checks
        // count towards its time.
        const auto start = std::chrono::steady_clock::now();
        downloader.Start();
        loop.exec();
        engineSeconds = bench::SecondsSince(start);
    }
    engineOk = engineOk && SameAsFile(folder + "/engine.bin", md5);

    // curl from the same server, same bytes.
    double curlSeconds = 0;
    bool curlOk = false;
    {
        QProcess curl;
        const auto start = std::chrono::steady_clock::now();
        // curl's own limit of 600 s is shorter than the 610 s wait below, so a stalled transfer
        // ends with curl's error instead of a cut-off wait.
        curl.start("curl", {"--noproxy", "*", "--silent", "--show-error", "--fail", "--max-time", "600", "-o",
                            folder + "/curl.bin", server.Url("files/curl.bin")});
        if (!curl.waitForStarted(10000)) {
            std::fprintf(stderr, "curl did not start (is it installed? scripts/install-deps.sh)\n");
        } else {
            // curl runs while this thread waits; the server answers on its own thread.
            curl.waitForFinished(610000);
            curlSeconds = bench::SecondsSince(start);
            // The file is hashed last, after the time is taken and only if curl exited cleanly.
            curlOk = curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0 &&
                     SameAsFile(folder + "/curl.bin", md5);
            if (!curlOk) std::fprintf(stderr, "curl: %s\n", curl.readAllStandardError().constData());
        }
    }
    server.Stop();

    // Decimal megabytes, unlike the option's MiB: 256 MiB is 268.4 MB, so 2 s means 134.2 MB/s.
    const double megabytes = static_cast<double>(size) / 1.0e6;
    std::printf("bench_download: %lld MiB over 127.0.0.1, %d hardware threads\n", static_cast<long long>(mib),
                QThread::idealThreadCount());
    std::printf("  engine (UpdateDownloader): %s %.2f s = %.1f MB/s\n", engineOk ? "ok " : "BAD",
                engineSeconds, megabytes / engineSeconds);
    // The time stays 0 if curl did not start, and the guard prints 0.0 instead of dividing by it.
    std::printf("  curl:                      %s %.2f s = %.1f MB/s\n", curlOk ? "ok " : "BAD", curlSeconds,
                curlSeconds > 0 ? megabytes / curlSeconds : 0.0);
    if (engineOk && curlOk) {
        // Equal sizes cancel out, so the throughput ratio is the inverse ratio of the times: 1.5 s
        // for curl against 2 s for the engine gives 0.75, the engine being slower.
        std::printf("  engine / curl throughput: %.2f\n", curlSeconds / engineSeconds);
    }
    return engineOk && curlOk ? 0 : 1;
}
