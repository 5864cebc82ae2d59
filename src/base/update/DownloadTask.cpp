#include "src/base/update/DownloadTask.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <limits>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QLockFile>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QTimerEvent>

#include "src/base/update/HttpBodyReader.h"
#include "src/base/update/NetworkReply.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"

namespace {

constexpr double kSplitSpeed = 5242880.0;     // bytes per second below which a download is split
constexpr uint64_t kSplitMissing = 0x500000;  // a period is cut only with more bytes than this missing
// A side record holds a few periods; anything larger is no record of this task.
constexpr off_t kMaxSideRecordBytes = 1 << 20;

// The MD5 of a file as lower-case hexadecimal text; an unreadable file counts as empty.
QString FileMd5(const std::string& path) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    QFile file(QString::fromStdString(path));
    if (file.open(QIODevice::ReadOnly)) hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// An HTTP date ("Tue, 14 Nov 2023 22:13:20 GMT") of a time in milliseconds since the epoch.
QByteArray HttpDate(int64_t msecs) {
    return QLocale::c()
        .toString(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC),
                  QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString HttpErrorDescription(HttpBodyReader* reply) {
    if (reply == nullptr) return QStringLiteral("Http reply is an empty pointer");
    const int status = reply->Status();
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->Error());
    return QStringLiteral("Http error string: %1, Http error code: %2, Error type: %3")
        .arg(reply->ErrorString())
        .arg(status)
        .arg(QString::fromLatin1(name ? name : "UnknownError"));
}

}  // namespace

DownloadTask::DownloadTask(const std::string& url, const std::string& file, const std::string& md5,
                           int64_t size, bool ranges, QObject* parent)
    : QObject(parent),
      mDownUrl(url),
      mDownFile(file),
      mDownMd5(md5),
      mFileSize(size > 0 ? static_cast<uint64_t>(size) : 0),
      // A file of unknown size cannot be cut into ranges.
      mRanges(ranges && size > 0) {
    mContinueLast = mRanges;
    mMd5Hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5);
    mTmpFile.setFileName(QString::fromStdString(TmpPath()));
}

DownloadTask::~DownloadTask() {
    mExiting = true;
    StopTimer();
    for (DownloadPerid& perid : mPerids) {
        if (perid.reply) perid.reply->disconnect(this);
    }
    // The files are this task's only while it holds the lock.
    if (HoldsLock() && mStarted && !mGaveUp && !mRetrying) {
        try {
            if (mRanges) {
                // The record a later task continues from: the bytes it claims are on the disk first.
                RecordProgress(true);
            } else {
                // Without ranges no later task can continue these bytes (of a file of unknown size
                // they may be several GB): they go with the task.
                mTmpFile.close();
                FileOperations::Remove(TmpPath());
                FileOperations::Remove(SidePath());
            }
        } catch (const std::exception& e) {
            LOG_WARN("Saving the download record of %s failed: %s", mDownFile.c_str(), e.what());
        }
    }
    mTmpFile.close();
    ReleaseLock();
    mPerids.clear();
    mMd5Hash.reset();
}

bool DownloadTask::IsMd5Text(const std::string& text) {
    if (text.size() != 32) return false;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

void DownloadTask::LoadLastDownload() {
    try {
        if (!FileOperations::Exists(TmpPath()) && !FileOperations::Exists(mDownFile)) return;
        // Opened without waiting and without following a link: a pipe or device planted under
        // the record's name would otherwise block here for good. Only a small regular file is read.
        const int fd = ::open(SidePath().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            mContinueLast = false;
            return;
        }
        std::string text;
        struct stat info {};
        bool readable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxSideRecordBytes;
        if (readable) {
            text.resize(static_cast<size_t>(info.st_size));
            size_t done = 0;
            while (done < text.size()) {
                const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            text.resize(done);
        }
        ::close(fd);
        if (!readable) {
            LOG_WARN("Download record %s is no regular file; not continued", SidePath().c_str());
            mContinueLast = false;
            return;
        }
        Parse(text);
    } catch (...) {
        mContinueLast = false;
    }
}

rapidjson::Value DownloadTask::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value root(rapidjson::kObjectType);
    root.AddMember("filedate", rapidjson::Value(static_cast<int64_t>(mFileDate)), allocator);
    if (!mEtag.isEmpty()) root.AddMember("etag", rapidjson::Value(mEtag.constData(), allocator), allocator);
    root.AddMember("path", rapidjson::Value(mDownFile.c_str(), allocator), allocator);
    root.AddMember("crc", rapidjson::Value(mDownMd5.c_str(), allocator), allocator);
    root.AddMember("start", rapidjson::Value(static_cast<uint64_t>(mDownloadedBytes)), allocator);
    root.AddMember("end", rapidjson::Value(static_cast<uint64_t>(mFileSize)), allocator);
    root.AddMember("exitsuccess", rapidjson::Value(mExiting), allocator);
    rapidjson::Value perids(rapidjson::kArrayType);
    for (const DownloadPerid& perid : mPerids) {
        rapidjson::Value item(rapidjson::kObjectType);
        item.AddMember("id", rapidjson::Value(perid.id), allocator);
        item.AddMember("start", rapidjson::Value(static_cast<uint64_t>(perid.start)), allocator);
        item.AddMember("end", rapidjson::Value(static_cast<uint64_t>(perid.end)), allocator);
        item.AddMember("downloaded", rapidjson::Value(static_cast<uint64_t>(perid.downloaded)), allocator);
        perids.PushBack(item, allocator);
    }
    root.AddMember("perids", perids, allocator);
    return root;
}

bool DownloadTask::Unserialize(const rapidjson::Value& value) {
    const char* keys[] = {"path", "crc", "start", "end", "perids", "exitsuccess", "filedate"};
    if (!value.IsObject()) {
        mContinueLast = false;
        return false;
    }
    for (const char* key : keys) {
        if (!value.HasMember(key)) {
            mContinueLast = false;
            return false;
        }
    }
    const rapidjson::Value& fileDate = value["filedate"];
    const rapidjson::Value& path = value["path"];
    const rapidjson::Value& crc = value["crc"];
    const rapidjson::Value& start = value["start"];
    const rapidjson::Value& end = value["end"];
    const rapidjson::Value& exitSuccess = value["exitsuccess"];
    mFileDate = fileDate.IsInt64() ? fileDate.GetInt64() : 0;
    mEtag.clear();
    // The version of the recorded bytes (an older record has none but the date).
    if (value.HasMember("etag") && value["etag"].IsString()) mEtag = QByteArray(value["etag"].GetString());
    mContinueLast = exitSuccess.IsBool() && exitSuccess.GetBool() && mRanges;
    if (!path.IsString() || mDownFile != path.GetString()) mContinueLast = false;
    // Digests compare ignoring letter case: catalogues hand theirs on as written.
    if (!crc.IsString() ||
        QString::fromUtf8(crc.GetString()).compare(QString::fromStdString(mDownMd5), Qt::CaseInsensitive) !=
            0) {
        mContinueLast = false;
    }
    if (!end.IsUint64() || end.GetUint64() != mFileSize || !start.IsUint64() || !mContinueLast) {
        mPerids.clear();
        mDownloadedBytes = 0;
        mFileDate = 0;
        mEtag.clear();
        mContinueLast = false;
        return true;
    }
    mDownloadedBytes = start.GetUint64();
    const rapidjson::Value& perids = value["perids"];
    if (perids.IsArray()) {
        for (const rapidjson::Value& item : perids.GetArray()) {
            if (!item.IsObject() || !item.HasMember("id") || !item.HasMember("start") ||
                !item.HasMember("end") || !item.HasMember("downloaded")) {
                continue;
            }
            const rapidjson::Value& id = item["id"];
            const rapidjson::Value& s = item["start"];
            const rapidjson::Value& e = item["end"];
            const rapidjson::Value& d = item["downloaded"];
            if (!id.IsInt() || !s.IsUint64() || !e.IsUint64() || !d.IsUint64()) continue;
            DownloadPerid perid;
            perid.id = id.GetInt();
            perid.start = s.GetUint64();
            perid.end = e.GetUint64();
            perid.downloaded = d.GetUint64();
            mPerids.push_back(perid);
        }
    }
    // A record only continues when its periods tile the file and account for the bytes it claims;
    // anything else would write at wrong offsets. Periods made by a split follow in id order, not
    // in file order.
    std::vector<DownloadPerid> ordered = mPerids;
    std::sort(ordered.begin(), ordered.end(),
              [](const DownloadPerid& a, const DownloadPerid& b) { return a.start < b.start; });
    uint64_t next = 0;
    uint64_t written = 0;
    bool consistent = !mPerids.empty();
    for (size_t i = 0; consistent && i < mPerids.size(); ++i) {
        consistent = mPerids[i].id == static_cast<int>(i);
    }
    for (size_t i = 0; consistent && i < ordered.size(); ++i) {
        const DownloadPerid& p = ordered[i];
        consistent =
            p.start == next && p.end >= p.start && p.end < mFileSize && p.downloaded <= p.end - p.start + 1;
        next = p.end + 1;
        written += p.downloaded;
    }
    if (!consistent || next != mFileSize || written != mDownloadedBytes) {
        mPerids.clear();
        mDownloadedBytes = 0;
        mFileDate = 0;
        mEtag.clear();
        mContinueLast = false;
    }
    return true;
}

void DownloadTask::SaveSideFile() {
    Save(SidePath());
}

void DownloadTask::RecordProgress(bool durable) {
    if (mTmpFile.isOpen()) {
        mTmpFile.flush();
        if (durable) ::fdatasync(mTmpFile.handle());
    }
    SaveSideFile();
    mUnrecordedBytes = 0;
    mRecordClock.restart();
}

void DownloadTask::StopTimer() {
    if (mSpeedTimer != -1) {
        killTimer(mSpeedTimer);
        mSpeedTimer = -1;
    }
}

bool DownloadTask::DownloadStalled() {
    if (mDownloadWindowMs <= 0 || mMinBytesPerSecond <= 0 || !mDownloadClock.isValid()) return false;
    if (mStopped || mDone || mRetrying || mGaveUp) return false;
    const qint64 now = mDownloadClock.elapsed();
    if (now - mWindowStartMs < mDownloadWindowMs) return false;
    const uint64_t arrived = mLifetimeBytes - mWindowStartBytes;
    if (arrived * 1000 < static_cast<uint64_t>(mMinBytesPerSecond) * static_cast<uint64_t>(mDownloadWindowMs))
        return true;
    mWindowStartMs = now;
    mWindowStartBytes = mLifetimeBytes;
    return false;
}

void DownloadTask::GiveUp(const QString& text) {
    mErrorText = text;
    StopTimer();
    for (DownloadPerid& perid : mPerids) DropReply(perid);
    mReplying = false;
    mGaveUp = true;
    bool kept = false;
    // With ranges a later task continues from the bytes on the disk; without, nothing can.
    if (mRanges && mTmpFile.isOpen() && mDownloadedBytes > 0) {
        try {
            mExiting = true;
            RecordProgress(true);
            kept = true;
        } catch (const std::exception& e) {
            LOG_WARN("Saving the download record of %s failed: %s", mDownFile.c_str(), e.what());
        }
    }
    mTmpFile.close();
    if (!kept && HoldsLock()) {
        FileOperations::Remove(SidePath());
        FileOperations::Remove(TmpPath());
    }
    ReleaseLock();
    LOG_WARN("Download file failed: %s", mErrorText.toUtf8().constData());
    emit sig_download_log(2, QStringLiteral("Errors occured: %1").arg(mErrorText));
    emit sig_download_process(Path(), 0, mFileSize);
    emit sig_download_fail(mErrorText);
}

void DownloadTask::DropReply(DownloadPerid& perid) {
    if (perid.reply == nullptr) return;
    HttpBodyReader* reply = perid.reply;
    perid.reply = nullptr;
    reply->disconnect(this);
    reply->Abort();
    reply->deleteLater();
}

bool DownloadTask::HoldsLock() const {
    return mLock && mLock->isLocked();
}

void DownloadTask::ReleaseLock() {
    if (!mLock) return;
    mLock->unlock();
    mLock.reset();
}

bool DownloadTask::TakeLock() {
    QString failure;
    const std::string folder = diropt::ParentPath(mDownFile);
    try {
        if (!folder.empty() && !diropt::Exists(folder)) diropt::CreateDirectories(folder);
    } catch (const BvException& e) {
        failure = QStringLiteral("Can't create directory \"%1\",%2")
                      .arg(QString::fromStdString(folder), QString::fromUtf8(e.what()));
    } catch (...) {
        failure = QStringLiteral("Can't create directory \"%1\", Unknown error")
                      .arg(QString::fromStdString(folder));
    }
    if (failure.isEmpty()) {
        // Beside the target, so another program writing the same folder sees it too; a lock left
        // by a killed process is taken over (QLockFile checks its process), never one by its age.
        mLock = std::make_unique<QLockFile>(Path() + QStringLiteral(".lock"));
        mLock->setStaleLockTime(0);
        if (mLock->tryLock(0)) return true;
        failure = mLock->error() == QLockFile::LockFailedError
                      ? QStringLiteral("Another download of %1 is running").arg(Path())
                      : QStringLiteral("Can't lock %1: %2")
                            .arg(Path(), mLock->error() == QLockFile::PermissionError
                                             ? QStringLiteral("no permission")
                                             : QStringLiteral("unknown error"));
        mLock.reset();
    }
    // Nothing of the target's was touched: the other download's files stay as they are.
    mErrorText = failure;
    mGaveUp = true;
    LOG_WARN("Download file failed: %s", mErrorText.toUtf8().constData());
    emit sig_download_log(2, QStringLiteral("Errors occured: %1").arg(mErrorText));
    emit sig_download_fail(mErrorText);
    return false;
}

QString DownloadTask::OpenTemporary(uint64_t needed) {
    const std::string path = TmpPath();
    if (mContinueLast) {
        // A link is never followed and a second name of another file never written: what the
        // bytes go into is a file of this task's own.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        QString refusal;
        struct stat info {};
        if (fd < 0) {
            refusal = errno == ELOOP ? QStringLiteral("a link") : SystemError(errno);
        } else if (::fstat(fd, &info) != 0) {
            refusal = SystemError(errno);
        } else if (!S_ISREG(info.st_mode)) {
            refusal = QStringLiteral("no regular file");
        } else if (info.st_uid != ::geteuid()) {
            refusal = QStringLiteral("a file of another user");
        } else if (info.st_nlink != 1) {
            refusal = QStringLiteral("a file with another name");
        } else if (static_cast<uint64_t>(info.st_size) < needed) {
            refusal = QStringLiteral("shorter than its record");
        }
        if (refusal.isEmpty() && mTmpFile.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
            return QString();
        if (fd >= 0 && !mTmpFile.isOpen()) ::close(fd);
        if (refusal.isEmpty()) refusal = mTmpFile.errorString();
        const QString text = QStringLiteral("Download temporary %1 is %2: not continued")
                                 .arg(QString::fromStdString(path), refusal);
        LOG_WARN("%s", text.toUtf8().constData());
        emit sig_download_log(1, text);
        mContinueLast = false;
        mPerids.clear();
        mDownloadedBytes = 0;
        mFileDate = 0;
        mEtag.clear();
    }
    // A new file made here: whatever held the name goes (a link itself, never what it leads to).
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return QStringLiteral("Can't remove %1: %2").arg(QString::fromStdString(path), SystemError(errno));
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return QStringLiteral("Can't open file %1: %2").arg(QString::fromStdString(path), SystemError(errno));
    if (!mTmpFile.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QStringLiteral("Can't open file ") + mTmpFile.errorString();
    }
    return QString();
}

void DownloadTask::StartDownload() {
    mStarted = true;
    if (!mDownloadClock.isValid()) {
        mDownloadClock.start();
        mWindowStartMs = 0;
        mWindowStartBytes = mLifetimeBytes;
    }
    // Nothing unverified may ever take the target's name.
    if (!IsMd5Text(mDownMd5)) {
        mErrorText = QStringLiteral("No checksum for %1, download refused").arg(Path());
        mGaveUp = true;
        LOG_WARN("Download file failed: %s", mErrorText.toUtf8().constData());
        emit sig_download_log(2, mErrorText);
        emit sig_download_fail(mErrorText);
        return;
    }
    // Every file of the target (the temporary, the record, the target itself) is touched only
    // under the lock; a new attempt of this task holds it already.
    if (!HoldsLock() && !TakeLock()) return;
    if (mContinueLast && mDownloadedBytes >= mFileSize) {
        if (FileMd5(mDownFile).compare(QString::fromStdString(mDownMd5), Qt::CaseInsensitive) != 0) {
            mContinueLast = false;
            mPerids.clear();
            mDownloadedBytes = 0;
            mFileDate = 0;
            mEtag.clear();
        }
    }
    // The recorded bytes must still be in the temporary file.
    uint64_t needed = 0;
    if (mContinueLast && mDownloadedBytes < mFileSize) {
        for (const DownloadPerid& p : mPerids) needed = std::max(needed, p.start + p.downloaded);
        if (mPerids.empty()) {
            mContinueLast = false;
            mDownloadedBytes = 0;
            mFileDate = 0;
            mEtag.clear();
        }
    }
    LOG_INFO("Download realy sarted");
    if (mContinueLast && mDownloadedBytes >= mFileSize) {
        LOG_INFO("Download finished");
        mDone = true;
        emit sig_download_log(3, QStringLiteral("File %1 is already downloaded").arg(Path()));
        EndFinished();
        emit sig_download_process(Path(), mDownloadedBytes, mFileSize);
        emit sig_download_finish(Path());
        return;
    }
    mTmpFile.close();
    const QString unopened = OpenTemporary(needed);
    if (!unopened.isEmpty()) {
        mErrorText = unopened;
        DownloadAgain();
        return;
    }
    if (mContinueLast) {
        emit sig_download_log(0, QStringLiteral("Continue last download"));
    } else {
        emit sig_download_log(0, QStringLiteral("File need fresh download, clear cached files "));
        // The target stays: it may be a working file that this download is meant to replace.
        FileOperations::Remove(SidePath());
        mPerids.clear();
        mDownloadedBytes = 0;
    }

    if (mPerids.empty()) {
        DownloadPerid perid;
        perid.id = 0;
        perid.start = 0;
        perid.end = SizeKnown() ? mFileSize - 1 : std::numeric_limits<uint64_t>::max();
        mPerids.push_back(perid);
        try {
            SaveSideFile();
        } catch (const std::exception& e) {
            mErrorText = QStringLiteral("Error occured when save download file config, %1")
                             .arg(QString::fromUtf8(e.what()));
            DownloadAgain();
            return;
        } catch (...) {
            mErrorText =
                QStringLiteral("Error occured when save download file config, %1").arg("Unknown error");
            DownloadAgain();
            return;
        }
    }
    mTicks = 0;
    mRunBytes = 0;
    mSecondBytes = 0;
    mSixSecondBytes = 0;
    mMd5Hash->reset();
    mHashedBytes = 0;
    mUnrecordedBytes = 0;
    mRecordClock.start();
    for (size_t i = 0; i < mPerids.size(); ++i) StartPerid(static_cast<int>(i));
    StopTimer();
    mSpeedTimer = startTimer(mTickMs);
}

void DownloadTask::StartPerid(int i) {
    if (i < 0 || static_cast<size_t>(i) >= mPerids.size()) return;
    DownloadPerid& perid = mPerids[i];
    if (perid.Complete()) {
        emit sig_download_log(
            0, QStringLiteral("Download perid %1 to %2 is finished").arg(perid.start).arg(perid.end));
        return;
    }
    DropReply(perid);
    perid.secondBytes = 0;
    // The lowest-rate check judges a request only over whole windows of its own.
    perid.windowBytes = 0;
    perid.startTick = mTicks;
    auto* reply = new HttpBodyReader(this);
    ApplyEngineHeaders(*reply, mTransferTimeoutMs);
    perid.askedFrom = mRanges ? perid.start + perid.downloaded : 0;
    perid.askedIfRange.clear();
    if (mRanges) {
        reply->SetRawHeader("Range",
                            QStringLiteral("bytes=%1-%2").arg(perid.askedFrom).arg(perid.end).toLatin1());
        // The range only of the version whose bytes are held: a server whose file changed
        // answers with the whole new file instead.
        perid.askedIfRange = IfRangeValue();
        if (!perid.askedIfRange.isEmpty()) reply->SetRawHeader("If-Range", perid.askedIfRange);
    }
    // The reader keeps at most this much of the body until it is taken; the socket waits meanwhile.
    reply->SetBufferBytes(kReadBufferBytes);
    perid.reply = reply;
    mReplying = true;
    // The head alone is judged too: a body announced too long is refused before it is read.
    connect(reply, &HttpBodyReader::headReceived, this, [this, i, reply]() { OnPeridData(i, reply); });
    connect(reply, &HttpBodyReader::readyRead, this, [this, i, reply]() { OnPeridData(i, reply); });
    connect(reply, &HttpBodyReader::finished, this, [this, i, reply]() { OnPeridFinished(i, reply); });
    reply->Get(QUrl(QString::fromStdString(mDownUrl)));
}

QByteArray DownloadTask::IfRangeValue() const {
    if (!mEtag.isEmpty()) return mEtag;
    if (mFileDate > 0) return HttpDate(mFileDate);
    return QByteArray();
}

QString DownloadTask::ChangedOnServer(const DownloadPerid& perid, HttpBodyReader* reply) {
    // Asked with "If-Range", a server answers with the whole file when its version changed.
    if (mRanges && reply->Status() == 200 && !perid.askedIfRange.isEmpty())
        return QStringLiteral(
                   "File %1 changed on the server since its first bytes came (If-Range %2 not met)")
            .arg(Path(), QString::fromLatin1(perid.askedIfRange));
    // A weak tag says nothing about the bytes; a server may leave the tag out of some answers.
    const QByteArray etag = reply->RawHeader("ETag").trimmed();
    if (etag.isEmpty() || etag.startsWith("W/")) return QString();
    if (mEtag.isEmpty()) {
        mEtag = etag;
        return QString();
    }
    if (etag == mEtag) return QString();
    return QStringLiteral("File %1 changed on the server since its first bytes came (ETag %2, now %3)")
        .arg(Path(), QString::fromLatin1(mEtag), QString::fromLatin1(etag));
}

QString DownloadTask::CheckAnswer(const DownloadPerid& perid, HttpBodyReader* reply, bool* lasting) const {
    *lasting = false;
    const int status = reply->Status();
    const QByteArray contentRange = reply->RawHeader("Content-Range");
    const int64_t rangeStart = HttpBodyReader::ContentRangeStart(contentRange);
    bool fits;
    if (mRanges) {
        // A ranged request needs the range it asked for; a whole file at a middle offset would
        // write wrong bytes.
        fits = status == 206 && rangeStart == static_cast<int64_t>(perid.askedFrom);
    } else {
        fits = status == 200 || (status == 206 && rangeStart == 0);
    }
    if (!fits)
        return QStringLiteral(
                   "Answer does not fit the request: status %1, Content-Range \"%2\", asked from byte %3")
            .arg(status)
            .arg(QString::fromLatin1(contentRange))
            .arg(perid.askedFrom);
    // A body announced longer than what may still come is refused before it is read.
    const qint64 announced = reply->ContentLength();
    const bool known = announced >= 0;
    const uint64_t room = SizeKnown() ? perid.end - perid.askedFrom + 1 : mMaxUnknownBytes;
    if (known && announced >= 0 && static_cast<uint64_t>(announced) > room) {
        // Past the limit of a file of unknown size the next answer is no smaller.
        *lasting = !SizeKnown();
        return QStringLiteral("Answer announces %1 bytes, more than the %2 the request can take")
            .arg(announced)
            .arg(room);
    }
    return QString();
}

void DownloadTask::FailWithReply(HttpBodyReader* reply) {
    mErrorText = QStringLiteral("Download file error %1").arg(HttpErrorDescription(reply));
    DownloadAgain();
}

bool DownloadTask::EndedByTransport(const HttpBodyReader* reply) {
    if (reply == nullptr) return false;
    const QNetworkReply::NetworkError error = reply->Error();
    if (error == QNetworkReply::NoError || error == QNetworkReply::ProtocolFailure) return false;
    // An error status is the server's answer, not a lost connection.
    const int status = reply->Status();
    return !reply->HeadReceived() || status == 200 || status == 206;
}

void DownloadTask::RetryKeepingBytes(const QString& text) {
    if (!mRanges) {
        mErrorText = text;
        DownloadAgain();
        return;
    }
    mErrorText = text;
    for (DownloadPerid& perid : mPerids) DropReply(perid);
    mReplying = false;
    ++mRetries;
    if (mRetries >= 5) {
        emit sig_download_log(2, QStringLiteral("Retry over 5 times, end download"));
        // The bytes stay recorded: a later task asks only for the rest.
        GiveUp(text);
        return;
    }
    LOG_WARN("Download file failed: %s", mErrorText.toUtf8().constData());
    emit sig_download_log(2, QStringLiteral("Errors occured: %1").arg(mErrorText));
    emit sig_download_log(
        0, QStringLiteral("Download failed, and try again from the %1 bytes here, this is %2 times try")
               .arg(mDownloadedBytes)
               .arg(mRetries + 1));
    mErrorText.clear();
    for (size_t i = 0; i < mPerids.size(); ++i) StartPerid(static_cast<int>(i));
}

bool DownloadTask::OnPeridData(int i, HttpBodyReader* reply) {
    if (mStopped || mRetrying || static_cast<size_t>(i) >= mPerids.size()) return false;
    DownloadPerid* perid = &mPerids[i];
    if (perid->restarting || perid->reply != reply) return false;
    // What came before a lost connection is kept; its end is handled when the reply finishes.
    if (!isReaderAnswerOk(reply) && !(EndedByTransport(reply) && reply->HeadReceived())) {
        FailWithReply(reply);
        return false;
    }
    if (!reply->HeadReceived()) return true;
    const QString changed = ChangedOnServer(*perid, reply);
    if (!changed.isEmpty()) {
        mErrorText = changed + QStringLiteral("; download started again");
        DownloadAgain();
        return false;
    }
    bool lasting = false;
    const QString breach = CheckAnswer(*perid, reply, &lasting);
    if (!breach.isEmpty()) {
        if (lasting) {
            GiveUp(QStringLiteral("Download file error %1").arg(breach));
        } else {
            mErrorText = QStringLiteral("Download file error %1").arg(breach);
            DownloadAgain();
        }
        return false;
    }
    const QDateTime modified = reply->LastModified();
    if (modified.isValid()) {
        const int64_t date = modified.toMSecsSinceEpoch();
        if (mFileDate == 0) {
            mFileDate = date;
        } else if (mFileDate < date) {
            mErrorText = QStringLiteral("Tmp file is too old, need fresh download");
            DownloadAgain();
            return false;
        }
    }
    const std::string folder = diropt::ParentPath(mDownFile);
    try {
        if (!folder.empty() && !diropt::Exists(folder)) diropt::CreateDirectories(folder);
    } catch (...) {
    }
    const qint64 available = reply->BytesAvailable();
    if (available <= 0) return true;
    if (!SizeKnown() &&
        static_cast<uint64_t>(available) > mMaxUnknownBytes - std::min(mMaxUnknownBytes, perid->downloaded)) {
        // The same answer would come again: no further attempt.
        GiveUp(QStringLiteral("Download file error %1")
                   .arg(QStringLiteral("Answer larger than %1 bytes").arg(mMaxUnknownBytes)));
        return false;
    }
    if (SizeKnown() && static_cast<uint64_t>(available) > perid->Missing()) {
        mErrorText = QStringLiteral("Download file error %1")
                         .arg(QStringLiteral("Answer runs past perid %1 to %2: %3 bytes for %4 missing")
                                  .arg(perid->start)
                                  .arg(perid->end)
                                  .arg(available)
                                  .arg(perid->Missing()));
        DownloadAgain();
        return false;
    }
    // Taken in bounded blocks and written at once: nothing of the answer piles up here.
    while (reply->BytesAvailable() > 0) {
        const QByteArray block = reply->Read(std::min(reply->BytesAvailable(), kReadBlockBytes));
        if (block.isEmpty()) break;
        if (!WriteBlock(mPerids[i], block)) return false;
    }
    if (mDownloadedBytes < mFileSize) emit sig_download_process(Path(), mDownloadedBytes, mFileSize);
    return true;
}

bool DownloadTask::WriteBlock(DownloadPerid& perid, const QByteArray& block) {
    const uint64_t n = static_cast<uint64_t>(block.size());
    const uint64_t offset = perid.start + perid.downloaded;
    if (!mTmpFile.isOpen()) {
        mErrorText = QStringLiteral("Error occured when save download file, %1").arg(mTmpFile.errorString());
        DownloadAgain();
        return false;
    }
    QString reason;
    try {
        if (!mTmpFile.seek(static_cast<qint64>(offset))) {
            reason = QStringLiteral("Seek file error.");
        } else {
            mSecondBytes += n;
            mSixSecondBytes += n;
            mDownloadedBytes += n;
            mRunBytes += n;
            perid.downloaded += n;
            perid.secondBytes += n;
            perid.avgBytes += n;
            perid.windowBytes += n;
            const qint64 written = mTmpFile.write(block);
            mTmpFile.flush();
            if (written <= 0 || static_cast<uint64_t>(written) != n) {
                reason = QStringLiteral("Can not write date to file, please check your disk size.");
            } else {
                // The record follows the bytes it claims, now and then rather than per block.
                mUnrecordedBytes += n;
                if ((SizeKnown() && perid.Complete()) || mUnrecordedBytes >= kSideRecordBytes ||
                    mRecordClock.elapsed() >= kSideRecordMs)
                    RecordProgress(false);
            }
        }
    } catch (const BvException& e) {
        mErrorText =
            QStringLiteral("Error occured when save download file, %1").arg(QString::fromUtf8(e.what())) +
            QStringLiteral(". %1").arg(mTmpFile.errorString());
        DownloadAgain();
        return false;
    } catch (...) {
        mErrorText = QStringLiteral("Error occured when save download file") +
                     QStringLiteral(". %1").arg(mTmpFile.errorString());
        DownloadAgain();
        return false;
    }
    if (!reason.isEmpty()) {
        mErrorText = QStringLiteral("Error occured when save download file, %1").arg(reason);
        DownloadAgain();
        return false;
    }
    // Blocks that continue the file from its start are digested as they arrive, so completion
    // reads back only what came out of order.
    if (offset == mHashedBytes) {
        mMd5Hash->addData(block);
        mHashedBytes += n;
    }
    mLifetimeBytes += n;
    return true;
}

void DownloadTask::OnPeridFinished(int i, HttpBodyReader* reply) {
    LOG_INFO("download perid finished, %d", i);
    if (mStopped || mDone || mRetrying || static_cast<size_t>(i) >= mPerids.size()) return;
    if (mPerids[i].restarting || mPerids[i].reply != reply) return;
    // Bytes that arrived with the end of the reply.
    if (reply->BytesAvailable() > 0 && !OnPeridData(i, reply)) return;
    if (mStopped || mRetrying || mDone) return;
    DownloadPerid& perid = mPerids[i];
    emit sig_download_log(
        0, QStringLiteral("Download perid %1 to %2 is finished").arg(perid.start).arg(perid.end));
    mReplying = false;
    if (!isReaderAnswerOk(reply)) {
        if (EndedByTransport(reply)) {
            RetryKeepingBytes(QStringLiteral("Download file error %1").arg(HttpErrorDescription(reply)));
        } else {
            FailWithReply(reply);
        }
        return;
    }
    // A body shorter than its range leaves bytes nobody will ask for again: the attempt fails
    // rather than waiting for ever.
    QString shortBody;
    if (SizeKnown() && !perid.Complete()) {
        shortBody = QStringLiteral("Download perid %1 to %2 ended with %3 bytes missing")
                        .arg(perid.start)
                        .arg(perid.end)
                        .arg(perid.Missing());
    } else if (!SizeKnown()) {
        const qint64 announced = reply->ContentLength();
        if (announced >= 0 && static_cast<uint64_t>(announced) > perid.downloaded) {
            shortBody = QStringLiteral("Download ended with %1 bytes missing")
                            .arg(announced - static_cast<qlonglong>(perid.downloaded));
        }
    }
    perid.reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    if (!shortBody.isEmpty()) {
        // What came is good; with ranges the rest is asked for.
        RetryKeepingBytes(shortBody);
        return;
    }
    if (mDownloadedBytes >= mFileSize) CompleteFile();
}

void DownloadTask::CompleteFile() {
    mDone = true;
    if (mTmpFile.isOpen()) {
        mTmpFile.flush();
        // The bytes reach the disk before the rename makes them the target.
        ::fsync(mTmpFile.handle());
        // The rest of the digest is read through the descriptor written to, never by the name.
        if (mTmpFile.seek(static_cast<qint64>(mHashedBytes))) mMd5Hash->addData(&mTmpFile);
        const QString computed = QString::fromLatin1(mMd5Hash->result().toHex());
        const QString expected = QString::fromStdString(mDownMd5);
        emit sig_download_log(
            0, QStringLiteral("File downloaded, check file MD5. Download file MD5: %1, need: %2")
                   .arg(computed, expected));
        if (computed.compare(expected, Qt::CaseInsensitive) != 0) {
            mErrorText = QStringLiteral("Download file check md5 failed, need: %1, download file: %2")
                             .arg(expected, computed);
            DownloadAgain();
            return;
        }
        // The name renamed below must still be the file checked above.
        struct stat own {};
        struct stat named {};
        if (::fstat(mTmpFile.handle(), &own) != 0 || ::lstat(TmpPath().c_str(), &named) != 0 ||
            own.st_dev != named.st_dev || own.st_ino != named.st_ino) {
            mErrorText = QStringLiteral("Download temporary %1 was replaced while downloading")
                             .arg(QString::fromStdString(TmpPath()));
            DownloadAgain();
            return;
        }
        // The rename below replaces the old file in one step; it is never removed beforehand.
        emit sig_download_log(0, QStringLiteral("Remove old model file exist"));
        emit sig_download_log(0, QStringLiteral("Rename download file to correct file name"));
        bool renamed = false;
        for (int attempt = 0; attempt < 4 && !renamed; ++attempt) {
            try {
                renamed = FileOperations::Move(TmpPath(), mDownFile, true);
            } catch (const std::exception& e) {
                LOG_WARN("Renaming %s failed: %s", TmpPath().c_str(), e.what());
            }
        }
        if (!renamed) {
            mErrorText = QStringLiteral("Rename file failed");
            DownloadAgain();
            return;
        }
        mTmpFile.close();
    }
    StopTimer();
    EndFinished();
    emit sig_download_log(3, QStringLiteral("File %1 download finished").arg(Path()));
    emit sig_download_process(Path(), mDownloadedBytes, mFileSize);
    emit sig_download_finish(Path());
}

void DownloadTask::EndFinished() {
    if (!HoldsLock()) return;
    try {
        if (mRanges) {
            // A later task with the same record finishes without a request.
            mExiting = true;
            RecordProgress(true);
        } else {
            // Without ranges no record is ever continued from.
            FileOperations::Remove(SidePath());
        }
    } catch (const std::exception& e) {
        LOG_WARN("Saving the download record of %s failed: %s", mDownFile.c_str(), e.what());
    }
    ReleaseLock();
}

void DownloadTask::DownloadAgain() {
    mTmpFile.close();
    // Only this download's own files go (it holds their lock); the target stays as it was.
    if (HoldsLock()) {
        FileOperations::Remove(SidePath());
        FileOperations::Remove(TmpPath());
    }
    StopTimer();
    mContinueLast = false;
    mDownloadedBytes = 0;
    mMd5Hash->reset();
    mHashedBytes = 0;
    qInfo().noquote() << "Download file " << Path() << "failed, because: " << mErrorText;
    LOG_WARN("Download file failed: %s", mErrorText.toUtf8().constData());
    emit sig_download_log(2, QStringLiteral("Errors occured: %1").arg(mErrorText));
    mRetrying = true;
    for (DownloadPerid& perid : mPerids) {
        LOG_INFO("stop download perid %d", perid.id);
        DropReply(perid);
    }
    ++mRetries;
    if (mRetries >= 5) {
        mGaveUp = true;
        ReleaseLock();
        emit sig_download_log(2, QStringLiteral("Retry over 5 times, end download"));
        emit sig_download_process(Path(), 0, mFileSize);
        emit sig_download_fail(mErrorText);
        return;
    }
    emit sig_download_log(
        0, QStringLiteral("Download failed, and try again, this is %1 times try").arg(mRetries + 1));
    mPerids.clear();
    mReplying = false;
    mStopped = false;
    mRetrying = false;
    mDone = false;
    mRunBytes = 0;
    mFileDate = 0;
    mEtag.clear();
    mErrorText.clear();
    StartDownload();
}

void DownloadTask::Stop() {
    LOG_INFO("User cancel download");
    mStopped = true;
    mRetrying = false;
    if (mReplying) {
        for (DownloadPerid& perid : mPerids) {
            LOG_INFO("stop download perid %d", perid.id);
            DropReply(perid);
        }
    }
    emit sig_download_canceled();
}

void DownloadTask::timerEvent(QTimerEvent* event) {
    if (event->timerId() == mSpeedTimer && mSpeedTimer != -1 && DownloadStalled()) {
        const qint64 rate = mMinBytesPerSecond;
        GiveUp(QStringLiteral("Download of %1 too slow: %2 bytes in %3 ms, below %4 bytes/s")
                   .arg(Path())
                   .arg(mLifetimeBytes - mWindowStartBytes)
                   .arg(mDownloadWindowMs)
                   .arg(rate));
        QObject::timerEvent(event);
        return;
    }
    if (event->timerId() == mSpeedTimer && mSpeedTimer != -1) {
        mTicks += 1;
        emit sig_download_speed(Path(), static_cast<qlonglong>(mSecondBytes),
                                static_cast<qlonglong>(mRunBytes / mTicks));
        for (DownloadPerid& perid : mPerids) {
            if (perid.Complete()) continue;
            perid.realSpeed = perid.secondBytes / 1024;
            perid.secondBytes = 0;
            perid.avgSpeed = (perid.avgBytes / 1024) / mTicks;
        }
        if (mPeridCheckTicks > 0 && mTicks % mPeridCheckTicks == 0) {
            TestEveryPeridHealth(static_cast<double>((mRunBytes / 1024) / mTicks));
        }
        if (mSplitCheckTicks > 0 && mTicks % mSplitCheckTicks == 0 && mSpeedTimer != -1) {
            const double average = mSixSecondBytes / static_cast<double>(mSplitCheckTicks);
            qDebug() << "last 5 seconds download speed:" << average;
            TestDownloadHealth(average);
            mSixSecondBytes = 0;
        }
        mSecondBytes = 0;
    }
    QObject::timerEvent(event);
}

QString DownloadTask::SpeedText(double bytesPerSecond) {
    const uint64_t bytes = bytesPerSecond > 0 ? static_cast<uint64_t>(bytesPerSecond) : 0;
    if (bytes / 1024 / 1024 != 0) return QStringLiteral("%1%2").arg(bytes / 1024 / 1024).arg("MB/s");
    if (bytes / 1024 != 0) return QStringLiteral("%1%2").arg(bytes / 1024).arg("KB/s");
    return QStringLiteral("%1%2").arg(bytes).arg("Bytes/s");
}

void DownloadTask::TestDownloadHealth(double speed) {
    emit sig_download_log(0, QStringLiteral("The avgspeed in last 5 seconds is %1").arg(SpeedText(speed)));
    if (speed > kSplitSpeed) return;
    emit sig_download_log(1, QStringLiteral("Speed is lower than 5MB/s download the file seprate"));
    int alive = 0;
    for (const DownloadPerid& perid : mPerids) {
        if (!perid.Complete()) ++alive;
    }
    emit sig_download_log(
        1, QStringLiteral("Already has %1 threads downloading, Server support range downloading: %2")
               .arg(alive)
               .arg(mRanges ? "true" : "false"));
    // Without ranges there is one period: cutting or restarting it would fetch the file from byte
    // 0 into a middle offset.
    if (alive >= 2 || !mRanges || mStopped || mDone || mRetrying) return;
    std::vector<DownloadPerid> added;
    for (DownloadPerid& perid : mPerids) {
        if (perid.Complete()) continue;
        const uint64_t missing = perid.Missing();
        if (missing > kSplitMissing) {
            emit sig_download_log(
                1, QStringLiteral("Cut download perid %1 to %2 into two, perid already download %3")
                       .arg(perid.start)
                       .arg(perid.end)
                       .arg(perid.downloaded));
            const uint64_t oldEnd = perid.end;
            perid.end = perid.start + perid.downloaded + missing / 2;
            perid.secondBytes = 0;
            perid.avgBytes = 0;
            perid.windowBytes = 0;
            DownloadPerid next;
            next.id = static_cast<int>(mPerids.size() + added.size());
            next.start = perid.end + 1;
            next.end = oldEnd;
            emit sig_download_log(1,
                                  QStringLiteral("New perid is from %1 to %2").arg(next.start).arg(next.end));
            added.push_back(next);
            if (++alive >= 2) break;
        } else {
            emit sig_download_log(
                1, QStringLiteral("Perid left download size is less than %1MB, do not cut it").arg(5));
        }
    }
    mPerids.insert(mPerids.end(), added.begin(), added.end());
    emit sig_download_log(1, QStringLiteral("Seprate this download into %1 perids, and has %2 alive threads")
                                 .arg(mPerids.size())
                                 .arg(alive));
    for (size_t i = 0; i < mPerids.size(); ++i) {
        DownloadPerid& perid = mPerids[i];
        perid.restarting = true;
        DropReply(perid);
        perid.restarting = false;
        StartPerid(static_cast<int>(i));
    }
}

bool DownloadTask::PeridNeedsRestart(uint64_t realSpeed, uint64_t avgSpeed, uint64_t windowSpeed,
                                     double totalavgSpeed, QString* reason) {
    if (realSpeed >= 1024) return false;
    const bool a = totalavgSpeed * 0.25 > static_cast<double>(avgSpeed);
    const bool b = avgSpeed < windowSpeed / 2 && windowSpeed < 200;
    if (!a && !b) return false;
    if (reason) {
        *reason = a ? QStringLiteral("perid avg speed is less than 25% of total avg speed")
                    : QStringLiteral(
                          "perid avg speed is less than 50% of perid avg speed in last 20 seconds and perid "
                          "avg speed in last 20 seconds is less than 200 kb/s");
    }
    return true;
}

bool DownloadTask::PeridStalled(const DownloadPerid& perid) const {
    if (mMinBytesPerSecond <= 0 || mPeridCheckTicks <= 0 || mTickMs <= 0) return false;
    // A request younger than a window is not judged yet.
    if (mTicks < perid.startTick + static_cast<uint64_t>(mPeridCheckTicks)) return false;
    const uint64_t windowMs = static_cast<uint64_t>(mPeridCheckTicks) * static_cast<uint64_t>(mTickMs);
    return perid.windowBytes * 1000 < static_cast<uint64_t>(mMinBytesPerSecond) * windowMs;
}

void DownloadTask::TestEveryPeridHealth(double totalavgSpeed) {
    for (size_t i = 0; i < mPerids.size(); ++i) {
        DownloadPerid& perid = mPerids[i];
        if (perid.Complete()) continue;
        // The speed rule below never restarts a period that brings nothing (0 is not below 0):
        // a period under the lowest rate over the whole window is restarted, and fails the
        // attempt once restarting did not help.
        if (PeridStalled(perid) && !mStopped && !mDone && !mRetrying) {
            const uint64_t windowMs =
                static_cast<uint64_t>(mPeridCheckTicks) * static_cast<uint64_t>(mTickMs);
            const QString stall =
                QStringLiteral("Perid %1 to %2 stalled: %3 bytes in %4 ms, below %5 bytes/s")
                    .arg(perid.start)
                    .arg(perid.end)
                    .arg(perid.windowBytes)
                    .arg(windowMs)
                    .arg(mMinBytesPerSecond);
            emit sig_download_log(1, stall);
            // Without ranges a restart would write the file's head at a middle offset.
            if (mRanges && perid.stallRestarts < kMaxStallRestarts) {
                ++perid.stallRestarts;
                emit sig_download_log(1, QStringLiteral("Restart perid %1 to %2 because it stalled")
                                             .arg(perid.start)
                                             .arg(perid.end));
                perid.restarting = true;
                perid.avgBytes = 0;
                DropReply(perid);
                perid.restarting = false;
                StartPerid(static_cast<int>(i));
                continue;
            }
            mErrorText = QStringLiteral("Download file error %1").arg(stall);
            DownloadAgain();
            return;
        }
        if (PeridStalled(perid)) continue;
        if (mPeridCheckTicks > 0 && mTicks >= perid.startTick + static_cast<uint64_t>(mPeridCheckTicks))
            perid.stallRestarts = 0;
        perid.windowSpeed = (perid.windowBytes / 1024) / 20;
        emit sig_download_log(
            1,
            QStringLiteral("Perid %1 to %2 realspeed: %3 kb/s, avgspeed: %4 kb/s, last 20s avgspeed: %5 kb/s")
                .arg(perid.start)
                .arg(perid.end)
                .arg(perid.realSpeed)
                .arg(perid.avgSpeed)
                .arg(perid.windowSpeed));
        perid.windowBytes = 0;
        QString reason;
        if (!PeridNeedsRestart(perid.realSpeed, perid.avgSpeed, perid.windowSpeed, totalavgSpeed, &reason))
            continue;
        emit sig_download_log(
            1,
            QStringLiteral("Restart perid %1 to %2 because: %3").arg(perid.start).arg(perid.end).arg(reason));
        // A request without a range always starts at byte 0: restarting it mid-file would write
        // the file's head at the wrong offset.
        if (!mRanges || mStopped || mDone || mRetrying) continue;
        perid.restarting = true;
        perid.avgBytes = 0;
        DropReply(perid);
        perid.restarting = false;
        StartPerid(static_cast<int>(i));
    }
}
