/*
 * Runs an update in stages: fetch version lists from the module servers, compare them with the
 * local versions, download what differs and install it. RequestVersionInfo starts a thread that
 * fills mServerVersions and mModuleServers; onRequestupdateinfo then builds mUpdateList and passes
 * it to an UpdateDownloader, whose finished signal starts the install thread. Both threads post
 * their outcome as queued calls, so the next stage and the end signal run on the object's own
 * thread. Failures gather in mErrors, and sig_update_finished carries true when the run ended with
 * an error.
 */
#include "src/base/update/UpdateProcess.h"

#include <chrono>
#include <cstdlib>

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

#include "src/base/update/RequestNewVersionInfo.h"
#include "src/base/update/UpdateDownloader.h"
#include "src/base/update/VersionInfoList.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

const char* const kNoValidServers = "No valid file servers, can't continue!";
const char* const kNoValidLocalVersion = "No valid local version, can't continue!";
// How often a waiting version request looks whether its process is going away.
constexpr int kStopPollMs = 50;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

std::mutex UpdateProcess::sPackageHelperMutex;
LzmaThread* UpdateProcess::sPackageHelper = nullptr;

UpdateProcess::UpdateProcess(QObject* parent) : QObject(parent) {
    // The object listens to its own signal: this connection is what carries a run from the version
    // request on to the download.
    connect(this, &UpdateProcess::sig_requestupdateinfo, this, &UpdateProcess::onRequestupdateinfo);
}

UpdateProcess::~UpdateProcess() {
    // Must be set before the joins: FetchVersionInfo polls it and leaves its event loop, where the
    // join would otherwise wait for the server's answer. Destroying a std::thread that is still
    // joinable would end the program.
    mStopping = true;
    if (mInstallThread.joinable()) mInstallThread.join();
    if (mVersionThread.joinable()) mVersionThread.join();
    if (mNetworkTestThread.joinable()) mNetworkTestThread.join();
    // The downloader is also a child of this object; deleting it here takes it off the parent's
    // child list, so it is not deleted twice.
    delete mDownloader;
}

// Accepts relative paths with "/" between non-empty parts, since names become part of file paths:
// "a/b" passes, while "a//b", "../a" and "/a" are refused.
bool UpdateProcess::IsSafeModuleName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
    size_t begin = 0;
    // The "<=" gives a trailing slash its empty last part: for "a/" the second round starts at 2,
    // equal to the size, and refuses the name. For "ab" begin becomes 3 and the loop ends.
    while (begin <= name.size()) {
        size_t end = name.find('/', begin);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(begin, end - begin);
        if (part.empty() || part == "." || part == "..") return false;
        begin = end + 1;
    }
    return true;
}

bool UpdateProcess::IsVcRuntimeInstalled() {
    return true;
}

void UpdateProcess::SetDownloadFolder(const std::string& folder) {
    mDownloadFolder = folder;
    mDecompressFolder = folder + "/decompress";
}

// Callable from the worker threads. The text is captured by value, and Qt drops the call if this
// object is destroyed before it is delivered.
void UpdateProcess::QueueInfo(int level, const QString& text) {
    QMetaObject::invokeMethod(
        this, [this, level, text]() { emit sig_update_info(level, text); }, Qt::QueuedConnection);
}

// The note is signalled at once but the end is queued, so the owner gets it only after
// RequestVersionInfo has returned.
void UpdateProcess::EndRefused(const std::string& note) {
    emit sig_update_info(2, Q(note));
    mErrors.push_back(note);
    // The owner waits for the end of the run whatever ended it.
    QMetaObject::invokeMethod(
        this, [this]() { emit sig_update_finished(true); }, Qt::QueuedConnection);
}

void UpdateProcess::RequestVersionInfo(const ModuleServers& moduleServers) {
    mErrors.clear();
    mErrorCodes.clear();
    mServerVersions.clear();
    if (mNoValidLocalVersion) {
        EndRefused(kNoValidLocalVersion);
        return;
    }
    if (moduleServers.empty()) {
        EndRefused(kNoValidServers);
        return;
    }
    if (mNetworkTestThread.joinable()) mNetworkTestThread.join();
    // Assigning to a joinable std::thread ends the program, so the caller waits here for the
    // former request. The new thread gets its own copy of the server map.
    if (mVersionThread.joinable()) mVersionThread.join();
    mVersionThread = std::thread([this, moduleServers]() { FetchVersionInfo(moduleServers); });
}

// Asks for one document per module and tries that module's servers until one is stored. The first
// module without a usable answer ends the walk, so success means that every module asked was
// served. When mStopping is seen, it returns without posting an end.
void UpdateProcess::FetchVersionInfo(ModuleServers moduleServers) {
    bool success = false;
    bool asked = false;
    for (const auto& [module, servers] : moduleServers) {
        // Skipped before asked is set, so a map holding nothing but "models" ends as having no
        // valid servers.
        if (module == "models") continue;
        if (!IsSafeModuleName(module)) {
            QueueInfo(2, QStringLiteral("Invalid module name skipped: %1").arg(Q(module)));
            continue;
        }
        asked = true;
        std::srand(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
        VersionAttempt attempt;
        attempt.module = module;
        std::vector<std::string> order;
        if (!servers.empty()) {
            const int direction = std::rand() % 2;
            const size_t n = servers.size();
            const size_t start = static_cast<size_t>(std::rand()) % n;
            // Walks the ring once from a random start, so each server is tried at most once. With
            // three servers and start 1, direction 0 gives 1, 2, 0 and direction 1 gives 1, 0, 2.
            // Adding n before subtracting keeps the unsigned value from wrapping.
            for (size_t step = 0; step < n; ++step)
                order.push_back(servers[direction == 0 ? (start + step) % n : (start + n - step) % n]);
        }
        QString reason;
        QNetworkReply::NetworkError lastError = QNetworkReply::NoError;
        for (const std::string& base : order) {
            if (mStopping) return;
            // Cleared for each server, so the error recorded after the loop describes the last
            // server tried.
            reason.clear();
            lastError = QNetworkReply::NoError;
            attempt.baseUrl = base;
            QueueInfo(0, QStringLiteral("Try to get new version module info on: %1").arg(Q(base)));
            auto request = std::make_unique<RequestNewVersionInfo>();
            request->SetTransferTimeout(mRequestTimeoutMs);
            request->SetLimits(mDocumentLimits);
            QEventLoop loop;
            // The handlers use this round's locals by reference. That holds because the thread
            // stays in loop.exec() until one of them or the stop poll quits the loop.
            connect(
                request.get(), &RequestNewVersionInfo::sig_updateinfo, request.get(),
                [this, &attempt, &loop](QByteArray data) {
                    StoreVersionInfo(attempt, data);
                    loop.quit();
                },
                Qt::DirectConnection);
            connect(
                request.get(), &RequestNewVersionInfo::sig_updateinfo_error, request.get(),
                [this, &reason, &lastError, &loop](QNetworkReply::NetworkError error, QString text) {
                    QueueInfo(2, QStringLiteral("Get version module info failed"));
                    lastError = error;
                    reason = text;
                    loop.quit();
                },
                Qt::DirectConnection);
            QTimer stopPoll;
            connect(&stopPoll, &QTimer::timeout, &loop, [this, &loop]() {
                if (mStopping) loop.quit();
            });
            stopPoll.start(kStopPollMs);
            attempt.success = false;
            // Queued, so the request starts only once the loop is running; a quit() issued before
            // exec() would be lost. No slash is inserted, so base must end with one: "pkg/" gives
            // "pkg/updateinfo.json".
            QMetaObject::invokeMethod(request.get(), "Request", Qt::QueuedConnection,
                                      Q_ARG(QString, Q(base + "updateinfo.json")));
            loop.exec();
            stopPoll.stop();
            // The loop was declared after the request and would be destroyed before it. Resetting
            // here ends the request while the loop its handlers refer to still exists.
            request.reset();
            if (mStopping) return;
            if (attempt.success) break;
        }
        success = attempt.success;
        if (!success) {
            // Qt reports an expired transfer time-out as a canceled operation, so both errors give
            // code 1. A document that arrived but could not be stored leaves NoError and gives
            // code 2.
            const bool timedOut = lastError == QNetworkReply::TimeoutError ||
                                  lastError == QNetworkReply::OperationCanceledError;
            mErrorCodes.push_back(timedOut ? 1 : 2);
            mErrors.push_back(
                FormatString("Can't get version info: because %s", reason.toStdString().c_str()));
            break;
        }
    }
    if (!asked) {
        // Nothing was asked: the run cannot go on, and its owner must learn why.
        mErrors.emplace_back(kNoValidServers);
        QueueInfo(2, QString::fromLatin1(kNoValidServers));
    }
    QMetaObject::invokeMethod(
        this, [this, success]() { emit sig_requestupdateinfo(success); }, Qt::QueuedConnection);
}

// Runs on the version thread and reports through attempt.success, which decides whether
// FetchVersionInfo tries the next server.
void UpdateProcess::StoreVersionInfo(VersionAttempt& attempt, const QByteArray& data) {
    VersionInfoList list;
    attempt.success = list.LoadData(std::vector<uint8_t>(data.begin(), data.end()));
    if (!attempt.success) return;
    for (const auto& [name, version] : list.mVersions) {
        if (!IsSafeModuleName(name)) {
            QueueInfo(2, QStringLiteral("Invalid module name skipped: %1").arg(Q(name)));
            continue;
        }
        // An entry already present is kept, so when two documents name the same module the first
        // one stored counts.
        mModuleServers.try_emplace(name, std::vector<std::string>{attempt.baseUrl});
        mServerVersions.try_emplace(name, version);
    }
    try {
        const std::string path = mDecompressFolder + "/" + attempt.module + ".json";
        // A module name may contain slashes: "a/b" is saved as a/b.json below the decompress
        // folder, so its parent folder has to exist first.
        diropt::CreateDirectories(diropt::ParentPath(path));
        list.SaveFile(path);
        QueueInfo(0, QStringLiteral("Get version module info success"));
    } catch (const std::exception& e) {
        LOG_ERROR("saving the version information of %s failed: %s", attempt.module.c_str(), e.what());
        QueueInfo(2, QStringLiteral("Save new updateinfo file error"));
        attempt.success = false;
    }
}

// On failure the cause is already in mErrors and only the end is signalled. With nothing to
// update, sig_noneed_update comes before the end, which then carries false.
void UpdateProcess::onRequestupdateinfo(bool success) {
    if (!success) {
        LOG_INFO("Errors occured when request updateinfo");
        emit sig_update_finished(true);
        return;
    }
    BuildUpdateList();
    if (mUpdateList.empty()) {
        LOG_INFO("Everything is the newest, no need update");
        emit sig_noneed_update();
        emit sig_update_finished(false);
        return;
    }
    QString names;
    for (const auto& entry : mUpdateList) names += Q(entry.first) + "\n";
    if (mUpdateAllModules) mInstallRuntime = !IsVcRuntimeInstalled();
    // A copy, so that the runtime installer is downloaded without entering mUpdateList, which the
    // install thread later passes to ModifyVersionFile.
    UpdateList downloads = mUpdateList;
    if (mInstallRuntime) downloads.emplace_back("vc_redist.x64.exe", "");
    emit sig_update_info(0, QStringLiteral("Modules need update below: %1").arg(names));
    DownloadUpdates(downloads);
}

// Versions are compared for inequality, not order. Local a=1, b=2 against server a=1, b=3, c=9
// gives b=3, then c=9. A module known only locally is left out, and mUpdateAllModules takes the
// whole server list.
void UpdateProcess::BuildUpdateList() {
    mUpdateList.clear();
    if (mUpdateAllModules) {
        for (const auto& entry : mServerVersions) mUpdateList.push_back(entry);
        return;
    }
    if (mServerVersions.empty()) return;
    for (const auto& [module, local] : mLocalVersions) {
        const auto server = mServerVersions.find(module);
        if (server != mServerVersions.end() && server->second != local)
            mUpdateList.emplace_back(module, server->second);
    }
    for (const auto& entry : mServerVersions) {
        if (mLocalVersions.count(entry.first) == 0) mUpdateList.push_back(entry);
    }
}

void UpdateProcess::DownloadUpdates(const UpdateList& list) {
    if (mNetworkTestThread.joinable()) mNetworkTestThread.join();
    // The downloader of an earlier run has ended; only the current one is kept.
    delete mDownloader;
    // The downloader reads each pair as file name and MD5 text, so a module's version string also
    // serves as the digest of its file.
    mDownloader = new UpdateDownloader(list, this);
    mDownloader->mSavePath = mDownloadFolder;
    mDownloader->mModuleUrls = mModuleServers;
    mDownloader->SetTransferTimeout(mRequestTimeoutMs);
    mDownloader->SetInfoLimits(mDocumentLimits);
    UpdateDownloader* downloader = mDownloader;
    // Connections are made before Start, which returns at once while jobs may already be
    // reporting. With this as the context, signals emitted on worker threads are delivered on this
    // object's thread.
    connect(downloader, &UpdateDownloader::sig_download_progress, this, [this](qint64 cur, qint64 total) {
        emit sig_download_process(static_cast<uint64_t>(cur), static_cast<uint64_t>(total));
    });
    connect(downloader, &UpdateDownloader::sig_single_process, this, &UpdateProcess::sig_single_process);
    connect(downloader, &UpdateDownloader::sig_download_finished, this, &UpdateProcess::onDownloadFinished);
    connect(downloader, &UpdateDownloader::sig_download_failed, this, &UpdateProcess::onDownloadFailed);
    connect(downloader, &UpdateDownloader::sig_requestfileinfo_failed, this,
            &UpdateProcess::onRequestFileFailed);
    connect(downloader, &UpdateDownloader::sig_download_info, this, &UpdateProcess::sig_update_info);
    connect(downloader, &UpdateDownloader::sig_single_speed, this, &UpdateProcess::sig_single_speed);
    connect(downloader, &UpdateDownloader::sig_download_log, this, &UpdateProcess::sig_download_log);
    downloader->mCanceled = false;
    downloader->Start();
}

void UpdateProcess::DisconnectDownloader() {
    // One end per run: whatever the downloader still reports after its end is not this run's.
    if (mDownloader) disconnect(mDownloader, nullptr, this, nullptr);
}

void UpdateProcess::onDownloadFinished() {
    DisconnectDownloader();
    if (mInstallThread.joinable()) mInstallThread.join();
    // Zeroed before the thread exists, so the new install cannot see values of an earlier run.
    mTotalPackageBytes = 0;
    mPackageBytesRead = 0;
    mInstallThread = std::thread([this]() { InstallDownloadedFiles(); });
}

void UpdateProcess::InstallDownloadedFiles() {
    // Starts as true and is recomputed only when both steps return, so an exception always ends
    // the run as failed. Exceptions are caught here because one leaving a thread function would
    // end the program.
    bool error = true;
    try {
        ModifyVersionFile(mUpdateList);
        CheckNewExcutableFiles();
        // A canceled install did not install what the run chose: it is no success.
        if (mCanceled && mErrors.empty()) mErrors.emplace_back("Decompress canceled");
        error = !mErrors.empty();
    } catch (const std::exception& e) {
        LOG_INFO("Errors occured while decompressing files");
        // An error already recorded is kept as the cause; the exception text is added only when
        // there is none.
        if (mErrors.empty()) mErrors.push_back(e.what());
    } catch (...) {
        LOG_INFO("Errors occured while decompressing files");
        if (mErrors.empty()) mErrors.push_back("Errors occured while decompressing files");
    }
    QMetaObject::invokeMethod(
        this, [this, error]() { emit sig_update_finished(error); }, Qt::QueuedConnection);
}

void UpdateProcess::onDownloadFailed(QString file) {
    DisconnectDownloader();
    mErrorCodes.push_back(3);
    mErrors.push_back(FormatString("Download file error:\"%s\"", file.toStdString().c_str()));
    LOG_INFO("Errors occured while downloading files %s", file.toStdString().c_str());
    emit sig_update_finished(true);
}

// Uses the same code 3 as onDownloadFailed, so only the text in mErrors tells a failed size
// request from a failed transfer.
void UpdateProcess::onRequestFileFailed(QString file) {
    DisconnectDownloader();
    mErrorCodes.push_back(3);
    mErrors.push_back(FormatString("Request file:\"%s\" info error", file.toStdString().c_str()));
    LOG_INFO("Errors occured while request file info %s", file.toStdString().c_str());
    emit sig_update_finished(true);
}
