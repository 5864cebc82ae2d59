// Fuzz entry of what the network clients make of a server's answer: the input is the raw bytes a
// loopback server sends back (status line, headers, body) to every request before closing the
// connection. The model and update downloads, the update-check client's downloader, the plain
// body fetch and the promotion reader each get that answer; whatever it holds, each request ends
// once, in bounded time, and nothing is reported as success that is not: a finished download has
// exactly the expected bytes under its target name and a failed one leaves no file behind.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include "src/app/app/NetworkData.h"
#include "src/app/app/PromotionFetcher.h"
#include "tests/fuzz/FuzzSupport.h"
#include "src/base/update/DownloadTask.h"
#include "src/base/update/private/DownloadRequest.h"
#include "src/base/update/private/HttpDownloader.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntry = "fuzz_http_answers";
// Far above any clean ending here (a refused answer ends in milliseconds); reaching it means a hang.
constexpr int kEndMs = 60000;
constexpr qint64 kDownloaderBodyLimit = 64 * 1024;

void Require(bool condition, const char* what) {
    fuzzsupport::Require(condition, kEntry, what);
}

// Runs the event loop until `ended` holds; false at the time-out.
template <typename Predicate>
bool RunUntil(Predicate ended) {
    QDeadlineTimer deadline(kEndMs);
    while (!ended()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Answers every request on 127.0.0.1 with the same bytes, then closes the connection.
class RawAnswerServer {
public:
    explicit RawAnswerServer(QByteArray answer) : mAnswer(std::move(answer)) {
        QObject::connect(&mServer, &QTcpServer::newConnection, &mServer, [this] { Accept(); });
        Require(mServer.listen(QHostAddress::LocalHost, 0), "the loopback server listens");
    }
    QString Url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(mServer.serverPort()).arg(QLatin1String(path));
    }
    int Connections() const { return mConnections; }

private:
    void Accept() {
        while (QTcpSocket* socket = mServer.nextPendingConnection()) {
            ++mConnections;
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                if (!request->contains("\r\n\r\n") || socket->property("answered").toBool()) return;
                socket->setProperty("answered", true);
                socket->write(mAnswer);
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer mServer;
    QByteArray mAnswer;
    int mConnections = 0;
};

// Receives the update-check downloader's answers through the slot it calls by name.
class AnswerReceiver : public QObject {
    Q_OBJECT
public:
    int answers = 0;
    int status = 0;
    QString error;
    qint64 bodySize = 0;
public slots:
    void onDone(int httpStatusCode, QString httpError, const QByteArray& data, const QString&, void*, void*) {
        ++answers;
        status = httpStatusCode;
        error = httpError;
        bodySize = data.size();
    }
};

const QByteArray& Expected() {
    static const QByteArray bytes("pixelmend fuzz payload 0123456789abcdef");
    return bytes;
}

// A download of the expected payload: finished means exactly those bytes under the target name,
// failed means no target, temporary or side file.
void CheckDownloadTask(const RawAnswerServer& server, const fs::path& folder, bool ranges) {
    const fs::path target = folder / (ranges ? "ranged" : "whole") / "model.brp";
    const std::string md5 = QCryptographicHash::hash(Expected(), QCryptographicHash::Md5).toHex().toStdString();
    auto task = std::make_unique<DownloadTask>(server.Url("model.brp").toStdString(), target.string(), md5,
                                               ranges ? Expected().size() : 0, ranges);
    task->SetHealthCheckTicks(0, 0);
    task->SetTransferTimeout(5000);
    int finished = 0;
    int failed = 0;
    QObject::connect(task.get(), &DownloadTask::sig_download_finish, task.get(), [&](QString) { ++finished; });
    QObject::connect(task.get(), &DownloadTask::sig_download_fail, task.get(), [&](QString) { ++failed; });
    task->LoadLastDownload();
    QMetaObject::invokeMethod(task.get(), "StartDownload", Qt::QueuedConnection);
    Require(RunUntil([&] { return finished + failed > 0; }), "a download ends");
    task.reset();
    Require(finished + failed == 1, "a download ends once");
    const QString path = QString::fromStdString(target.string());
    if (finished == 1) {
        QFile file(path);
        Require(file.open(QIODevice::ReadOnly) && file.readAll() == Expected(),
                "a finished download holds exactly the expected bytes");
    } else {
        Require(!QFile::exists(path), "a failed download leaves no target");
    }
    Require(!QFile::exists(path + ".tmp"), "no temporary file is left");
    // A finished download keeps its side file as the record of a complete file.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
        const bool kept = finished == 1 && (entry.path() == target || entry.path().string() == target.string() + ".json");
        Require(kept, "a download leaves only its finished target and its record");
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename();
        Require(entry.is_directory() && (name == "whole" || name == "ranged"), "nothing is written beside the targets' folders");
    }
}

void CheckHttpDownloader(const RawAnswerServer& server) {
    HttpDownloader& downloader = HttpDownloader::GetInstance();
    downloader.SetTransferTimeoutMs(5000);
    downloader.SetMaxBodyBytes(kDownloaderBodyLimit);
    AnswerReceiver receiver;
    downloader.Download(DownloadRequest(QUrl(server.Url("version.json")), &receiver, "onDone",
                                        QStringLiteral("fuzz"), nullptr, nullptr, false));
    Require(RunUntil([&] { return receiver.answers > 0; }), "the downloader answers");
    // Late deliveries would be a second answer to the same request.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Require(receiver.answers == 1, "the downloader answers once");
    Require(receiver.bodySize <= kDownloaderBodyLimit, "a body above the limit is not kept");
    Require(receiver.bodySize == 0 || receiver.error.isEmpty(), "a failed answer carries no body");
    downloader.AbortAll();
}

void CheckNetworkData(const RawAnswerServer& server) {
    NetworkData data;
    int answers = 0;
    qint64 size = -1;
    QObject::connect(&data, &NetworkData::sig_urlDatainfo, &data, [&](QByteArray body) {
        ++answers;
        size = body.size();
    });
    data.requestUrlData(server.Url("promotion.json"));
    Require(RunUntil([&] { return answers > 0; }), "the body fetch answers");
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Require(answers == 1, "the body fetch answers once");
    Require(size <= NetworkData::kMaxBodyBytes, "a body above the cap is not delivered");
}

// The promotion reader on the answer's body; its picture is the same body.
void CheckPromotion(const QByteArray& answer) {
    const qsizetype headerEnd = answer.indexOf("\r\n\r\n");
    const QByteArray body = headerEnd < 0 ? answer : answer.mid(headerEnd + 4);
    for (double scale : {1.0, 1.5, 2.0}) {
        const ProDateStu record = PromotionFetcher::parse(body, scale, QStringLiteral("2.0.1"), QStringLiteral("2.0.0"),
                                                          [&](const QString&) { return body; });
        Require(qint64(record.picture.width()) * record.picture.height() <= PromotionFetcher::kMaxPicturePixels,
                "pictures above the limit are not decoded");
    }
}

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "fuzz_http_answers";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The clients' own warnings about refused answers would fill the run's output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    Application();
    fuzzsupport::QuietLog();
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RawAnswerServer server(answer);
    fuzzsupport::ScratchFolder scratch("pm_fuzz_http");
    CheckDownloadTask(server, scratch.Path(), false);
    CheckDownloadTask(server, scratch.Path(), true);
    CheckHttpDownloader(server);
    CheckNetworkData(server);
    CheckPromotion(answer);
    return 0;
}

#include "HttpAnswerFuzzTarget.moc"
