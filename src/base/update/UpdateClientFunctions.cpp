/*
 * Turns event-driven requests into blocking calls by running a local event loop until the request
 * reports, fails or is given up. The document fetches take the body from FetchOnce and parse it
 * with ParseInto, and a failure of either step leads to the next attempt. RunUpgradeProgramTasks
 * has its own loop because a signal cancels it, not a flag. DownloadFileSync collects a whole body
 * in memory before it writes to disk. IsProcessRunning stands apart and reads /proc.
 */
#include "src/base/update/UpdateClientFunctions.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

#include "src/base/update/DeviceModelUrl.h"
#include "src/base/update/HttpBodyReader.h"
#include "src/base/update/ModuleUrlControl.h"
#include "src/base/update/NetworkReply.h"
#include "src/base/update/RequestNewVersionInfo.h"
#include "src/base/update/UpdateLogUrlControl.h"
#include "src/base/update/UpdateTaskManager.h"

namespace {

constexpr int kAttempts = 3;

constexpr int kStopPollMs = 50;

bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

// One attempt of a document fetch: the body, or nothing after a failed request. A raised `stop`
// abandons the request (the request object aborts it on deletion).
std::optional<QByteArray> FetchOnce(const QString& url, const std::atomic<bool>* stop,
                                    const TransferLimits& limits) {
    if (Stopped(stop)) return std::nullopt;
    auto request = std::make_unique<RequestNewVersionInfo>();
    request->SetLimits(limits);
    QEventLoop loop;
    std::optional<QByteArray> body;
    QObject::connect(request.get(), &RequestNewVersionInfo::sig_updateinfo, &loop, [&](QByteArray data) {
        body = data;
        loop.quit();
    }, Qt::DirectConnection);
    QObject::connect(request.get(), &RequestNewVersionInfo::sig_updateinfo_error, &loop,
                     [&](QNetworkReply::NetworkError, QString) { loop.quit(); }, Qt::DirectConnection);
    // The flag is raised on another thread, which cannot reach this loop; it is looked at here.
    QTimer watch;
    if (stop) {
        QObject::connect(&watch, &QTimer::timeout, &loop, [&]() {
            if (stop->load()) loop.quit();
        });
        watch.start(kStopPollMs);
    }
    request->Request(url);
    if (!body) loop.exec();
    // The flag is looked at again after the loop: a raised stop wins even over a body that has
    // just arrived, so the callers' results stay empty.
    if (Stopped(stop)) return std::nullopt;
    return body;
}

// Folds a missing body and a std::exception from the parser into one false, on which the callers
// go on to their next attempt. A parse that throws may leave the document partly filled, so the
// callers make a new one per attempt.
template <typename Document>
bool ParseInto(Document& document, const std::optional<QByteArray>& body) {
    if (!body) return false;
    try {
        document.Parse(body->toStdString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The room to make for a body kept whole: the announced length within the limit, else the
// limit; nothing ahead without a limit (an announced length alone is the server's word).
qsizetype BodyRoom(qint64 announced, const TransferLimits& limits) {
    // With a limit of 64 MiB, an announced 10 MiB gives 10 MiB, and no announced length (-1) gives
    // the whole 64 MiB.
    if (limits.maxBodyBytes < 0) return 0;
    const qint64 room = announced >= 0 ? std::min(announced, limits.maxBodyBytes) : limits.maxBodyBytes;
    return static_cast<qsizetype>(room);
}

}  // namespace

std::vector<std::string> FetchUrlList(const std::string& url, const std::atomic<bool>* stop,
                                      const TransferLimits& limits) {
    std::vector<std::string> result;
    // An empty list counts as a failed attempt, even from a document that parsed, and is asked for
    // again.
    for (int attempt = 0; attempt < kAttempts && result.empty() && !Stopped(stop); ++attempt) {
        ModuleUrlControl document;
        if (ParseInto(document, FetchOnce(QString::fromStdString(url), stop, limits)))
            result = document.GetModelUrls();
    }
    return result;
}

std::vector<std::string> FetchServerAddressList(const std::string& url, const std::string& language,
                                                std::string* curVersion, std::vector<std::string>* promotionUrls,
                                                const std::atomic<bool>* stop, const TransferLimits& limits) {
    std::vector<std::string> result;
    for (int attempt = 0; attempt < kAttempts && result.empty() && !Stopped(stop); ++attempt) {
        UpdateLogUrlControl document;
        if (!ParseInto(document, FetchOnce(QString::fromStdString(url), stop, limits))) continue;
        result = document.GetUpgradeLogUrls(language);
        // Both outputs are written for each document that parses, even when its address list is
        // empty and another attempt follows; when no document parses they keep the caller's
        // values.
        if (curVersion) *curVersion = document.mCurVersionNum;
        if (promotionUrls) *promotionUrls = document.GetPromotionUrls(language);
    }
    return result;
}

QString FetchDeviceModelUrl(const QString& serverUrl, const QString& folder, const QString& deviceKey,
                            const std::atomic<bool>* stop, const TransferLimits& limits) {
    for (int attempt = 0; attempt < kAttempts && !Stopped(stop); ++attempt) {
        DeviceModelUrl document;
        if (!ParseInto(document, FetchOnce(serverUrl + folder + "/config.json", stop, limits))) continue;
        const auto found = document.mModelUrls.find(deviceKey.toStdString());
        // The first document that parses decides: a key it does not list gives an empty text at
        // once, without another attempt.
        return found == document.mModelUrls.end() ? QString() : QString::fromStdString(found->second);
    }
    return QString();
}

bool DownloadFileSync(const QString& url, const QString& localPath, const TransferLimits& limits) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QByteArray body;
        bool ok = false;
        qint64 announced = -1;
        {
            QEventLoop loop;
            HttpBodyReader reader;
            ApplyEngineHeaders(reader);
            // The reader refuses a body over the limit, announced or arriving, and the lowest
            // rate; it holds a bounded buffer whatever a server announces.
            reader.SetLimits(limits);
            // The body is taken whole: room for all of it is made once, when its size is known
            // (announced, else the limit), so that it never grows by reallocation, which would
            // hold the old block beside a new one of twice its size.
            QObject::connect(&reader, &HttpBodyReader::headReceived, &loop,
                             [&]() { body.reserve(BodyRoom(reader.ContentLength(), limits)); });
            QObject::connect(&reader, &HttpBodyReader::readyRead, &loop, [&]() { body += reader.ReadAll(); });
            QObject::connect(&reader, &HttpBodyReader::finished, &loop, [&]() {
                body += reader.ReadAll();
                ok = isReaderAnswerOk(&reader);
                announced = reader.ContentLength();
                loop.quit();
            });
            reader.Get(QUrl(url, QUrl::TolerantMode));
            loop.exec();
        }
        // A body shorter or longer than announced fails the attempt, such as 900 bytes of an
        // announced 1000; with no announced length (-1) the comparison is skipped.
        if (!ok || (announced >= 0 && announced != body.size())) continue;
        const QString parent = QFileInfo(localPath).absolutePath();
        if (!QDir().mkpath(parent)) continue;
        QSaveFile file(localPath);
        // QSaveFile writes to a temporary file and renames it over the target in commit; when a
        // step fails, its destructor drops the temporary file.
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) continue;
        return true;
    }
    return false;
}

bool RunUpgradeProgramTasks(UpdateTaskManager* manager, const QString& url, const TransferLimits& limits) {
    // Cleared first, so a run that returns false leaves the lists empty and not those of an
    // earlier run.
    manager->mModuleServerLists.clear();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QObject context;
    // The direct connection sets the flag on the emitting thread at once, even while this thread
    // is between two loops. The lambda shares ownership of the flag, and the connection ends with
    // `context` on return.
    QObject::connect(manager, &UpdateTaskManager::request_cancel, &context, [cancelled]() { *cancelled = true; },
                     Qt::DirectConnection);
    bool result = false;
    for (int attempt = 0; attempt < kAttempts && !*cancelled && !result; ++attempt) {
        auto request = std::make_unique<RequestNewVersionInfo>();
        request->SetLimits(limits);
        QEventLoop loop;
        bool ended = false;
        // Wakes the loop on a cancel; the flag alone would not end a running exec.
        QObject::connect(manager, &UpdateTaskManager::request_cancel, &loop, &QEventLoop::quit);
        QObject::connect(request.get(), &RequestNewVersionInfo::sig_updateinfo, &loop, [&](QByteArray data) {
            ended = true;
            if (!*cancelled) {
                ModuleUrlControl document;
                if (ParseInto(document, std::optional<QByteArray>(data))) {
                    manager->mModuleServerLists = document.mUrls;
                    result = true;
                }
            }
            loop.quit();
        }, Qt::DirectConnection);
        QObject::connect(request.get(), &RequestNewVersionInfo::sig_updateinfo_error, &loop,
                         [&](QNetworkReply::NetworkError, QString) {
                             ended = true;
                             loop.quit();
                         }, Qt::DirectConnection);
        request->Request(url);
        // An answer that came inside Request has already called quit, which has no effect on a
        // loop not yet running; exec would then wait for a signal that does not come again.
        if (!ended && !*cancelled) loop.exec();
    }
    return result;
}

bool IsProcessRunning(const QString&, const QString& exeName) {
    const QString wanted = exeName.toLower();
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), &::closedir);
    if (!proc) return false;
    while (const dirent* entry = ::readdir(proc.get())) {
        const QString pid = QString::fromLatin1(entry->d_name);
        bool numeric = false;
        // Processes are the entries with a numeric name; others, such as "self", are passed over.
        pid.toLongLong(&numeric);
        if (!numeric) continue;
        QString name = QFileInfo(QFile::symLinkTarget("/proc/" + pid + "/exe")).fileName();
        if (name.isEmpty()) {
            QFile comm("/proc/" + pid + "/comm");
            // The fallback when the exe link cannot be read, as for kernel threads or processes of
            // other users. The text of comm ends in a line break, hence trimmed.
            if (comm.open(QIODevice::ReadOnly)) name = QString::fromUtf8(comm.readAll()).trimmed();
        }
        if (!name.isEmpty() && name.toLower() == wanted) return true;
    }
    return false;
}
