/*
 * Runs a list of file downloads on a thread pool and reports the run through signals. Start
 * refuses a bad list, then reaches StartNow in one of two ways: directly queued when AddFiles gave
 * a total size, or after FetchFilesInfo has found a server for each file on its own thread.
 * StartNow hands the files to DownFile, whose pool jobs run RunDownloadJob with a DownloadTask and
 * a local event loop. Workers report with EmitDirect on their own thread or with Post on the
 * object's thread. They share mCanceled and mFailed, through which one failure stops the rest.
 */
#include "src/base/update/UpdateDownloader.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>

#include "src/base/update/DownloadTask.h"
#include "src/base/update/NetworkReply.h"
#include "src/base/update/TransferGuard.h"
#include "src/foundation/utils/Logging.h"

namespace {

const char* const kNoServerText = "No valid server address to download files, can't continue!!!";
// How often a waiting information request looks at the cancel flag.
constexpr int kCancelPollMs = 50;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

void SeedGenerator() {
    std::srand(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
}

// Drops the last four characters, the length of ".brp", whatever they are: "core.brp" becomes
// "core". A name shorter than four stays whole.
std::string ModuleName(const std::string& file) {
    return file.size() < 4 ? file : file.substr(0, file.size() - 4);
}

}  // namespace

template <typename F>
void UpdateDownloader::EmitDirect(F&& emitter) {
    // Workers share the lock and can emit at the same time. The destructor takes it alone to set
    // mDestroying, so it waits for emits under way, and later ones are dropped.
    std::shared_lock lock(mEmitMutex);
    if (!mDestroying) emitter();
}

template <typename F>
void UpdateDownloader::Post(F&& emitter) {
    // The emitter runs later on this object's thread, and Qt drops it if the object is gone by
    // then. It must own what it uses, so the callers capture their texts and numbers by value.
    QMetaObject::invokeMethod(this, std::forward<F>(emitter), Qt::QueuedConnection);
}

UpdateDownloader::UpdateDownloader(QObject* parent) : QObject(parent) {}

UpdateDownloader::UpdateDownloader(const FileList& files, QObject* parent) : QObject(parent) {
    for (const auto& [name, checksum] : files) {
        const std::pair<std::string, std::string> stored(name == "vc_redist.x64.exe" ? name : name + ".brp",
                                                         checksum);
        if (std::find(mFiles.begin(), mFiles.end(), stored) == mFiles.end()) mFiles.push_back(stored);
    }
}

UpdateDownloader::~UpdateDownloader() {
    {
        std::unique_lock lock(mEmitMutex);
        mDestroying = true;
    }
    // The flag ends the polled requests and the jobs not yet begun, and the signal stops the
    // running tasks. Both come before the waits, which would otherwise last as long as the
    // downloads. The information thread and the pool must end here, because they use this object's
    // members.
    mCanceled = true;
    emit sig_download_canceled();
    if (mInfoThread.joinable()) mInfoThread.join();
    if (mThreadPool) {
        mThreadPool->clear();
        mThreadPool->waitForDone();
        delete mThreadPool;
        mThreadPool = nullptr;
    }
}

void UpdateDownloader::AddFiles(const std::vector<DownloadFileEntry>& entries, bool addToTotal,
                                bool appendExtension) {
    mFiles.clear();
    mFileSizes.clear();
    mTotalSize = 0;
    for (const DownloadFileEntry& entry : entries) {
        const std::string key = appendExtension ? entry.name + ".brp" : entry.name;
        const std::pair<std::string, std::string> stored(key, entry.checksum);
        if (std::find(mFiles.begin(), mFiles.end(), stored) != mFiles.end()) continue;
        mFiles.push_back(stored);
        // A size of 0 gets no entry, so FetchFilesInfo has nothing to compare and takes the size
        // the server reports.
        if (entry.size != 0) mFileSizes.emplace(key, entry.size);
        // A total other than 0 is what makes Start skip FetchFilesInfo and leave the server check
        // to the jobs.
        if (addToTotal) mTotalSize += static_cast<uint64_t>(entry.size);
    }
}

// Rounds down to whole k and leaves out leading units that are 0: 3150848 bytes give "3 M 5 k",
// 1536 bytes give "1 k", and 1000 bytes give "1000 bytes".
QString UpdateDownloader::SizeText(uint64_t total) {
    const uint64_t g = total >> 30;
    const uint64_t m = (total >> 20) % 1024;
    const uint64_t k = (total >> 10) % 1024;
    if (total >= (uint64_t(1) << 30)) return QStringLiteral("%1 G %2 M %3 k").arg(g).arg(m).arg(k);
    if (m != 0) return QStringLiteral("%1 M %2 k").arg(m).arg(k);
    if (k != 0) return QStringLiteral("%1 k").arg(k);
    return QStringLiteral("%1 bytes").arg(total);
}

bool UpdateDownloader::IsSafeFileName(const std::string& name, const std::string& savePath,
                                      std::string* fullPath) {
    if (name.empty() || savePath.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
    // "C:x" is a drive path on the systems the catalogues are written on.
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t begin = 0;
    // The end itself is still visited, so a closing slash yields an empty part: "a/" gives "a" and
    // then "", and is refused. So are "a//b" and "../a".
    while (begin <= name.size()) {
        size_t end = name.find('/', begin);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(begin, end - begin);
        if (part.empty() || part == "." || part == "..") return false;
        begin = end + 1;
    }
    const std::string full = savePath + "/" + name;
    // Links already on the way count: the resolved path must stay below the resolved folder.
    std::error_code ec;
    // weakly_canonical resolves the part of a path that exists and keeps the rest, so a file not
    // yet downloaded can be checked as well.
    const std::filesystem::path base = std::filesystem::weakly_canonical(savePath, ec);
    if (ec) return false;
    const std::filesystem::path target = std::filesystem::weakly_canonical(full, ec);
    if (ec) return false;
    const std::string baseText = base.string();
    const std::string targetText = target.string();
    // With the closing slash, the folder /data/app does not match /data/app2/x, which merely
    // begins with the same letters.
    const std::string prefix = baseText.empty() || baseText.back() == '/' ? baseText : baseText + "/";
    if (targetText.size() <= prefix.size() || targetText.compare(0, prefix.size(), prefix) != 0) return false;
    // The joined path is handed out, not the resolved one: RunDownloadJob compares it with the
    // path that StartNow built in the same way.
    if (fullPath) *fullPath = full;
    return true;
}

QString UpdateDownloader::FindRefusedFile() const {
    for (const auto& [name, checksum] : mFiles) {
        if (!IsSafeFileName(name, mSavePath, nullptr))
            return QStringLiteral("Invalid file name %1").arg(Q(name));
        if (!DownloadTask::IsMd5Text(checksum)) {
            return QStringLiteral("No checksum for %1, download refused").arg(Q(name));
        }
    }
    return QString();
}

// Ends a run that Start refuses. The log and info signals go out before Start returns, while
// sig_download_failed is queued to the object's thread.
void UpdateDownloader::FailRun(const QString& text) {
    mFailed = true;
    emit sig_download_log(2, text);
    emit sig_download_info(2, text);
    Post([this, text]() { emit sig_download_failed(text); });
}

// Joins the module's own servers and the general ones without repeating a general one already
// listed, then walks them as a ring from a random start in a random direction, which spreads the
// files over the servers. With four servers and start 1 the order is 1, 2, 3, 0 or 1, 0, 3, 2.
std::vector<std::string> UpdateDownloader::ServerOrder(const std::string& file) const {
    std::vector<std::string> list;
    const auto module = mModuleUrls.find(ModuleName(file));
    if (module != mModuleUrls.end()) list = module->second;
    for (const std::string& server : mServers) {
        if (std::find(list.begin(), list.end(), server) == list.end()) list.push_back(server);
    }
    if (list.empty()) return list;
    const int direction = std::rand() % 2;
    const size_t n = list.size();
    const size_t start = static_cast<size_t>(std::rand()) % n;
    std::vector<std::string> order;
    order.reserve(n);
    for (size_t step = 0; step < n; ++step) {
        // Adding n before the subtraction keeps the unsigned index from wrapping: with n 4, start
        // 1 and step 2 it gives 3.
        const size_t index = direction == 0 ? (start + step) % n : (start + n - step) % n;
        order.push_back(list[index]);
    }
    return order;
}

void UpdateDownloader::Start() {
    // A run started again waits for the information thread of the one before.
    if (mInfoThread.joinable()) mInfoThread.join();
    if (mServers.empty() && mModuleUrls.empty()) {
        FailRun(QString::fromLatin1(kNoServerText));
        return;
    }
    const QString refused = FindRefusedFile();
    if (!refused.isEmpty()) {
        FailRun(refused);
        return;
    }
    if (mTotalSize != 0) {
        emit sig_download_log(
            0,
            QStringLiteral("Download file sizes already set, only need fetch one url to download all files"));
        SeedGenerator();
        // The order is drawn here because StartNow takes its servers from this map. The argument
        // true below tells the jobs to check their servers before they download.
        for (const auto& file : mFiles) mFileServers.emplace(file.first, ServerOrder(file.first));
        QMetaObject::invokeMethod(this, "StartNow", Qt::QueuedConnection, Q_ARG(bool, true));
        return;
    }
    mInfoThread = std::thread([this]() { FetchFilesInfo(); });
}

UpdateDownloader::FileInfo UpdateDownloader::RequestFileInfo(const std::string& url) {
    FileInfo info;
    // The loop first: on a thread that has never run one, it brings the event dispatcher that the
    // guard's and the reply's timers need (started before it, they would never fire).
    QEventLoop loop;
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.head(MakeEngineRequest(QUrl(Q(url)), mTransferTimeoutMs));
    // A server that drips its head byte by byte is given up at the deadline.
    new TransferGuard(reply, mInfoLimits);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Cancellation and destruction need not wait for a slow server.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, reply, [this, reply]() {
        if (mCanceled) reply->abort();
    });
    poll.start(kCancelPollMs);
    // A reply that has already finished does not signal again, and the loop would then never end.
    if (!reply->isFinished()) loop.exec();
    poll.stop();
    info.success = isNetworkReplyOk(reply);
    if (info.success) {
        // The size is used just when the server offers byte ranges. An answer that offers them
        // without a length, or with a length of 0, is treated as one without ranges, and the
        // callers compare nothing.
        info.ranges = reply->hasRawHeader("Accept-Ranges") && reply->rawHeader("Accept-Ranges") == "bytes";
        if (info.ranges) {
            info.size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (info.size == 0) info.ranges = false;
        }
    }
    delete reply;
    return info;
}

// Runs on mInfoThread and picks, for each file, the first server in the drawn order that passes.
// StartNow is queued after the last file, so the maps are filled before the jobs it starts read
// them. A file that no server confirms ends the run with sig_requestfileinfo_failed, and StartNow
// is not called.
void UpdateDownloader::FetchFilesInfo() {
    if (mCanceled) return;
    SeedGenerator();
    for (const auto& entry : mFiles) {
        // A plain reference, not a structured binding: the lambdas below capture it (clang before
        // 16 refuses to capture bindings).
        const std::string& name = entry.first;
        if (mCanceled) return;
        const std::vector<std::string> order = ServerOrder(name);
        QString reason;
        bool counted = false;
        for (const std::string& base : order) {
            if (mCanceled) return;
            EmitDirect([&]() {
                emit sig_download_log(0, QStringLiteral("Fetch file %1 info on %2").arg(Q(name), Q(base)));
            });
            const QString tryText = QStringLiteral("Try to get module %1 on %2").arg(Q(name), Q(base));
            Post([this, tryText]() { emit sig_download_info(0, tryText); });
            const FileInfo info = RequestFileInfo(base + name);
            bool ok = info.success;
            if (ok && info.ranges) {
                const auto expected = mFileSizes.find(name);
                if (expected != mFileSizes.end() && expected->second != info.size) {
                    reason = QStringLiteral("File size check failed. Need: %1, Fetched: %2")
                                 .arg(expected->second)
                                 .arg(info.size);
                    ok = false;
                }
            }
            if (!ok) {
                const QString failText = QStringLiteral("Get module %1 on %2 failed").arg(Q(name), Q(base));
                Post([this, failText]() { emit sig_download_info(2, failText); });
                continue;
            }
            EmitDirect([&]() {
                emit sig_download_log(3, QStringLiteral("Fetched file info and compare file size passed."));
            });
            const QString okText = QStringLiteral("Get module %1 on %2 success").arg(Q(name), Q(base));
            Post([this, okText]() { emit sig_download_info(0, okText); });
            // Without ranges the size is unknown and adds 0 to the total. The total can then be
            // less than what is really loaded, so the end of the run is found by counting files.
            const int64_t size = info.ranges ? info.size : 0;
            mFileRanges.emplace(name, info.ranges);
            // The download goes to the first server of the list: the one that confirmed the file
            // leads, the others follow in their drawn order.
            std::vector<std::string> servers = order;
            // With the order A, B, C and B confirmed, the list becomes B, C, A.
            std::rotate(servers.begin(), std::find(servers.begin(), servers.end(), base), servers.end());
            mFileServers.emplace(name, servers);
            mTotalSize += static_cast<uint64_t>(size);
            mFileSizes.emplace(name, size);
            counted = true;
            break;
        }
        // A cancel aborts the request, which looks like a failed server; it must not be reported
        // as a missing file.
        if (mCanceled) return;
        if (!counted) {
            EmitDirect([&]() {
                emit sig_download_log(2,
                                      QStringLiteral("Fetch file %1 info failed. %2").arg(Q(name), reason));
            });
            const QString file = Q(name);
            Post([this, file]() { emit sig_requestfileinfo_failed(file); });
            return;
        }
    }
    // False, because the servers were checked here and the jobs can download without asking again.
    QMetaObject::invokeMethod(this, "StartNow", Qt::QueuedConnection, Q_ARG(bool, false));
}

void UpdateDownloader::StartNow(bool checkSize) {
    emit sig_download_info(0, QStringLiteral("Start download files total size:%1").arg(SizeText(mTotalSize)));
    {
        std::lock_guard lock(mProgressMutex);
        mFileProgress.clear();
        mFilesDone = 0;
    }
    for (const auto& [name, checksum] : mFiles) {
        const int64_t size = mFileSizes.try_emplace(name, 0).first->second;
        const std::string saveto = mSavePath + "/" + name;
        SetFileProgress(name, 0);
        const auto servers = mFileServers.find(name);
        if (servers == mFileServers.end()) continue;
        if (servers->second.empty()) {
            LOG_ERROR("No valid url to download %s", name.c_str());
            const QString text = QString::fromLatin1(kNoServerText);
            Post([this, text]() { emit sig_download_failed(text); });
            return;
        }
        DownFile(QByteArray::fromStdString(servers->second.front()), QByteArray::fromStdString(name),
                 QByteArray::fromStdString(saveto), QByteArray::fromStdString(checksum),
                 static_cast<quint64>(size), checkSize);
    }
}

void UpdateDownloader::DownFile(QByteArray baseurl, QByteArray url, QByteArray saveto, QByteArray crc,
                                quint64 fileSize, bool checkFileSize) {
    // The pool is made for the first file, with at least one thread. mMaxThreads is read just
    // then, so a later change has no effect on an existing pool.
    if (mThreadPool == nullptr) {
        mThreadPool = new QThreadPool();
        mThreadPool->setMaxThreadCount(std::max(1, mMaxThreads));
    }
    DownloadJob job{baseurl.toStdString(), url.toStdString(), saveto.toStdString(),
                    crc.toStdString(),     fileSize,          checkFileSize};
    mThreadPool->start(QRunnable::create([this, job]() { RunDownloadJob(job); }), 0);
}

// Checks one server from inside a job, by the rules of FetchFilesInfo: the size is compared when
// the server offers ranges and the file has an entry. An empty reason in the log means that the
// request itself failed.
UpdateDownloader::CheckResult UpdateDownloader::CheckFileOnServer(const std::string& baseurl,
                                                                  const std::string& file) {
    CheckResult result;
    EmitDirect([&]() {
        emit sig_download_log(0, QStringLiteral("Fetch file %1 info on %2").arg(Q(file), Q(baseurl)));
    });
    const QString tryText = QStringLiteral("Try to get module %1 on %2").arg(Q(file), Q(baseurl));
    Post([this, tryText]() { emit sig_download_info(0, tryText); });
    const FileInfo info = RequestFileInfo(baseurl + file);
    QString reason;
    result.passed = info.success;
    if (info.success && info.ranges) {
        const auto expected = mFileSizes.find(file);
        if (expected != mFileSizes.end() && expected->second != info.size) {
            reason = QStringLiteral("File size check failed. Need: %1, Fetched: %2")
                         .arg(expected->second)
                         .arg(info.size);
            result.passed = false;
        }
    }
    result.ranges = info.ranges;
    if (result.passed) {
        EmitDirect([&]() {
            emit sig_download_log(3, QStringLiteral("Fetched file info and compare file size passed."));
        });
        const QString okText = QStringLiteral("Get module %1 on %2 success").arg(Q(file), Q(baseurl));
        Post([this, okText]() { emit sig_download_info(0, okText); });
    } else {
        EmitDirect([&]() {
            emit sig_download_log(2, QStringLiteral("Fetch file %1 info failed. %2").arg(Q(file), reason));
        });
        const QString failText = QStringLiteral("Get module %1 on %2 failed").arg(Q(file), Q(baseurl));
        Post([this, failText]() { emit sig_download_info(2, failText); });
    }
    return result;
}

// Summing all files anew lets a file go back as well as forward: files at 100 and 250 give 350,
// and after the second fails and is set to 0 the sum is 100.
void UpdateDownloader::SetFileProgress(const std::string& name, int64_t bytes) {
    std::lock_guard lock(mProgressMutex);
    mFileProgress[name] = bytes;
    int64_t sum = 0;
    for (const auto& entry : mFileProgress) sum += entry.second;
    mDownloadedSize = sum;
}

// Runs on a pool thread and blocks it until the task ends, so the pool's thread count bounds the
// downloads that run at once. The task and its loop live on this stack, and the handlers that
// capture locals by reference have the task as their context, so their connections end with it.
void UpdateDownloader::RunDownloadJob(const DownloadJob& job) {
    if (mCanceled || mFailed) return;
    const std::string& name = job.url;
    // A job may come straight from DownFile: its name gets the same checks as the list's.
    std::string checkedPath;
    if (!IsSafeFileName(name, mSavePath, &checkedPath) || checkedPath != job.saveto ||
        !DownloadTask::IsMd5Text(job.crc)) {
        // exchange tells whether another job failed first: of two jobs that fail together, one
        // gets false and reports, the other leaves silently.
        if (mFailed.exchange(true)) return;
        const QString text = !DownloadTask::IsMd5Text(job.crc) && IsSafeFileName(name, mSavePath, nullptr)
                                 ? QStringLiteral("No checksum for %1, download refused").arg(Q(name))
                                 : QStringLiteral("Invalid file name %1").arg(Q(name));
        EmitDirect([&]() {
            emit sig_download_log(2, text);
            emit sig_download_canceled();
        });
        Post([this, text]() { emit sig_download_failed(text); });
        return;
    }
    std::string base = job.baseurl;
    bool ranges = false;
    if (job.checkFileSize) {
        const auto servers = mFileServers.find(name);
        if (servers != mFileServers.end() && !servers->second.empty()) {
            bool passed = false;
            for (const std::string& server : servers->second) {
                if (mCanceled) return;
                const CheckResult check = CheckFileOnServer(server, name);
                if (check.passed) {
                    base = server;
                    ranges = check.ranges;
                    passed = true;
                    break;
                }
            }
            if (!passed) {
                // A cancel also makes the checks fail, and is not reported as a size error.
                if (mCanceled || mFailed.exchange(true)) return;
                EmitDirect([&]() {
                    emit sig_download_log(
                        2, QStringLiteral("Fetch file info failed. %1").arg("File size check error"));
                    // The first failed file ends the run: the other tasks stop too.
                    emit sig_download_canceled();
                });
                const QString file = Q(name);
                Post([this, file]() { emit sig_requestfileinfo_failed(file); });
                return;
            }
        }
    }
    // An answer stored by FetchFilesInfo has the last word; with neither that nor a check just
    // made, the task is told that there are no ranges.
    const auto rangeEntry = mFileRanges.find(name);
    if (rangeEntry != mFileRanges.end()) ranges = rangeEntry->second;
    const std::string downloadUrl = base + name;
    EmitDirect([&]() {
        emit sig_download_log(0, QStringLiteral("Downloading %1").arg(Q(name)));
        emit sig_download_log(0, QStringLiteral("from %1").arg(Q(base)));
    });

    DownloadTask task(downloadUrl, job.saveto, job.crc, static_cast<int64_t>(job.fileSize), ranges);
    task.SetTransferTimeout(mTransferTimeoutMs);
    // The task belongs to this thread, so a cancel emitted on another thread is queued and reaches
    // Stop through the loop below; one emitted on this thread calls Stop directly.
    connect(this, &UpdateDownloader::sig_download_canceled, &task, &DownloadTask::Stop);
    QEventLoop loop;
    const QString fileName = Q(name);
    Post(
        [this, fileName]() { emit sig_download_info(0, QStringLiteral("Start download %1").arg(fileName)); });
    connect(&task, &DownloadTask::sig_download_canceled, &loop, &QEventLoop::quit);
    connect(
        &task, &DownloadTask::sig_download_process, &task,
        [this, name, fileName](QString, uint64_t cur, uint64_t total) {
            if (mFailed) return;
            SetFileProgress(name, static_cast<int64_t>(cur));
            int64_t downloaded;
            {
                std::lock_guard lock(mProgressMutex);
                downloaded = mDownloadedSize;
            }
            const qint64 all = static_cast<qint64>(mTotalSize);
            Post([this, fileName, cur, total]() {
                emit sig_single_process(fileName, static_cast<qint64>(cur), static_cast<qint64>(total));
            });
            Post([this, downloaded, all]() { emit sig_download_progress(downloaded, all); });
        },
        Qt::DirectConnection);
    // A finished or failed task always ends its job's loop; after a failure elsewhere its result is
    // only not reported.
    connect(
        &task, &DownloadTask::sig_download_finish, &task,
        [this, name, fileName, &job, &loop](QString) {
            if (!mFailed) {
                // Posted before the count goes up, so when a job sees the full count,
                // sig_file_downloaded of the other counted files is already queued ahead of
                // sig_download_finished.
                Post([this, fileName]() {
                    emit sig_file_downloaded(fileName);
                    emit sig_download_info(0, QStringLiteral("Download file success %1").arg(fileName));
                });
                SetFileProgress(name, static_cast<int64_t>(job.fileSize));
                int64_t downloaded;
                size_t filesDone;
                {
                    std::lock_guard lock(mProgressMutex);
                    downloaded = mDownloadedSize;
                    // Counted under the lock, so each job gets its own number: with three files,
                    // the job that draws 3 posts the end of the run, and it is posted once.
                    filesDone = ++mFilesDone;
                }
                const qint64 all = static_cast<qint64>(mTotalSize);
                Post([this, downloaded, all]() { emit sig_download_progress(downloaded, all); });
                // Every file passed its digest check: the run is finished even where a
                // file's size was counted as 0 (a server without byte ranges), which would
                // otherwise keep the byte sum from ever meeting the total.
                if (filesDone == mFiles.size()) Post([this]() { emit sig_download_finished(); });
            }
            loop.quit();
        },
        Qt::DirectConnection);
    connect(
        &task, &DownloadTask::sig_download_fail, &task,
        [this, name, fileName, &loop](QString text) {
            // The first failure reports and stops the run: the cancel signal below reaches the
            // tasks of the other jobs, and failures that follow find mFailed set and just end
            // their loops.
            if (!mFailed.exchange(true)) {
                Post([this, fileName]() {
                    emit sig_download_info(2, QStringLiteral("Download file failed %1").arg(fileName));
                });
                SetFileProgress(name, 0);
                qDebug() << "download file" << text << "failed";
                EmitDirect([&]() { emit sig_download_canceled(); });
                Post([this, text]() { emit sig_download_failed(text); });
            }
            loop.quit();
        },
        Qt::DirectConnection);
    connect(
        &task, &DownloadTask::sig_download_log, &task,
        [this](int level, QString text) {
            if (!mFailed) Post([this, level, text]() { emit sig_download_log(level, text); });
        },
        Qt::DirectConnection);
    connect(
        &task, &DownloadTask::sig_download_speed, &task,
        [this](QString file, qlonglong realSpeed, qlonglong avgSpeed) {
            if (!mFailed)
                Post([this, file, realSpeed, avgSpeed]() {
                    emit sig_single_speed(file, realSpeed, avgSpeed);
                });
        },
        Qt::DirectConnection);
    task.LoadLastDownload();
    // Checked after the cancel connection exists: a cancel from now on reaches the task.
    if (mCanceled || mFailed) return;
    // Queued, so the download begins inside exec. Begun directly, a task that ended at once would
    // call quit before the loop ran, and exec would then wait without end.
    QMetaObject::invokeMethod(&task, "StartDownload", Qt::QueuedConnection);
    loop.exec();
}
