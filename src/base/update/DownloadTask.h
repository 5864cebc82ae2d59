#pragma once
// The download of one file over HTTP in byte ranges ("perids") into "<target>.tmp", with its
// progress recorded in the side file "<target>.json" so that a later task continues an orderly
// stopped one. One download per target at a time, across processes too: the task holds the lock
// file "<target>.lock" from before it touches any of these files until it ends, and a second one
// is refused. The temporary is opened once, without following links (a continued one must be a
// regular file of this user with a single name), and kept open by its descriptor until the rename
// that gives it the target's name, which happens only after its MD5 digest matched and replaces
// the old file in one step; a failed attempt removes only the temporary and side files, so the
// target is never deleted or truncated. Every answer must fit the range it was asked for (an
// announced "Content-Length" too, before its body is read). A connection that ends before its
// range did keeps its bytes: with ranges the next attempt asks for the rest with "If-Range" (the
// first answer's ETag or "Last-Modified"), and starts again only when the file changed on the
// server. A period that brings less than the lowest rate over a window is restarted, and after
// kMaxStallRestarts fails the attempt. The whole download must keep the lowest rate over every
// download window too (restarts and splits do not reset it); one that does not fails at once,
// keeping its complete bytes for a later task, and so does an answer of unknown size past its
// limit (without the bytes). Each answer is read by an HttpBodyReader that holds at most
// kReadBufferBytes of its body, and blocks are written as they come, so memory stays bounded
// whatever a server announces or sends. Lives on one thread with an event loop; five attempts in
// all.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>

#include "src/base/update/DownloadPerid.h"
#include "src/base/update/TransferLimits.h"
#include "src/foundation/utils/Serialization.h"

class QCryptographicHash;
class QLockFile;
class HttpBodyReader;

class DownloadTask : public QObject, public SerializationBase {
    Q_OBJECT
public:
    static constexpr int kDefaultTickMs = 1000;
    static constexpr int kDefaultSplitCheckTicks = 6;
    // The per-period check's window is the lowest-rate window of file downloads.
    static constexpr int kDefaultPeridCheckTicks = kFileRateWindowMs / kDefaultTickMs;
    // Restarts of a stalled period before the attempt fails.
    static constexpr int kMaxStallRestarts = 2;
    // The side record is rewritten when a period completes, or once this many bytes or this much
    // time have passed since the last record (and when the task ends).
    static constexpr uint64_t kSideRecordBytes = 8ull << 20;
    static constexpr qint64 kSideRecordMs = 5000;
    // The largest body of a download of unknown size (the largest file a package may unpack).
    static constexpr uint64_t kMaxUnknownSizeBytes = 16ull << 30;
    // The largest block taken from an answer at once (its reader holds kReadBufferBytes).
    static constexpr qint64 kReadBlockBytes = 256 * 1024;
    // The window over which the whole download must bring the lowest rate: longer than a
    // period's, so a stalled period is first restarted.
    static constexpr int kDownloadRateWindowMs = 60000;

    // `md5`: the expected digest, 32 hexadecimal digits in either case; without one the task
    // refuses to download. `size` 0 means unknown: one whole request, no ranges.
    DownloadTask(const std::string& url, const std::string& file, const std::string& md5, int64_t size,
                 bool ranges, QObject* parent = nullptr);
    ~DownloadTask() override;

    // Reads the side file of an earlier task for the same target.
    void LoadLastDownload();

    rapidjson::Value Serialize(rapidjson::Document& document) override;
    bool Unserialize(const rapidjson::Value& value) override;

    // Timing of the speed checks; the defaults are a 1000 ms tick, the split check every 6 ticks,
    // the per-period check every 20 ticks and a 30000 ms transfer time-out. Set before starting.
    void SetTickInterval(int milliseconds) { mTickMs = milliseconds; }
    void SetHealthCheckTicks(int splitTicks, int peridTicks) {
        mSplitCheckTicks = splitTicks;
        mPeridCheckTicks = peridTicks;
    }
    void SetTransferTimeout(int milliseconds) { mTransferTimeoutMs = milliseconds; }
    // The lowest rate of a period over the per-period check's window (default
    // kFileMinBytesPerSecond; 0: no rate check), and the largest body of a download of unknown
    // size (default kMaxUnknownSizeBytes).
    void SetMinimumRate(qint64 bytesPerSecond) { mMinBytesPerSecond = bytesPerSecond; }
    void SetMaxUnknownSize(uint64_t bytes) { mMaxUnknownBytes = bytes; }
    // The whole download's window for the lowest rate (default kDownloadRateWindowMs; 0: none).
    void SetDownloadRateWindow(int milliseconds) { mDownloadWindowMs = milliseconds; }

    const std::vector<DownloadPerid>& Perids() const { return mPerids; }
    uint64_t DownloadedBytes() const { return mDownloadedBytes; }
    int Retries() const { return mRetries; }
    const QString& ErrorText() const { return mErrorText; }

    // "12MB/s", "512KB/s", "100Bytes/s": the largest non-zero whole unit.
    static QString SpeedText(double bytesPerSecond);
    // Whether a period is restarted for slowness (speeds in KiB/s); `reason` gets the log text.
    static bool PeridNeedsRestart(uint64_t realSpeed, uint64_t avgSpeed, uint64_t windowSpeed,
                                  double totalavgSpeed, QString* reason);
    // 32 hexadecimal digits.
    static bool IsMd5Text(const std::string& text);

signals:
    void sig_download_process(QString file, uint64_t cur, uint64_t total);
    void sig_download_finish(QString file);
    void sig_download_fail(QString file);
    void sig_download_again();
    void sig_download_canceled();
    void sig_download_speed(QString file, qlonglong realSpeed, qlonglong avgSpeed);
    void sig_download_log(int level, QString infomation);

public slots:
    void StartDownload();
    void DownloadAgain();
    void TestDownloadHealth(double speed);
    void TestEveryPeridHealth(double totalavgSpeed);
    void Stop();
    void StartPerid(int i);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // Handlers of period i's reply; false when the block failed the attempt.
    bool OnPeridData(int i, HttpBodyReader* reply);
    void OnPeridFinished(int i, HttpBodyReader* reply);
    // Checks the first answer of a request against what it asked for; empty when it fits.
    // `lasting`: the failure would come again on every attempt.
    QString CheckAnswer(const DownloadPerid& perid, HttpBodyReader* reply, bool* lasting) const;
    // Empty while the answer is of the version whose bytes the task holds; else why it is not.
    QString ChangedOnServer(const DownloadPerid& perid, HttpBodyReader* reply);
    void FailWithReply(HttpBodyReader* reply);
    // Whether a reply ended by the transport (a closed connection, a time-out) rather than by
    // what the server answered: the bytes it brought are good.
    static bool EndedByTransport(const HttpBodyReader* reply);
    // The next attempt after a transfer that ended short: with ranges every period continues from
    // the bytes it has (after the last attempt they stay for a later task); without, DownloadAgain.
    void RetryKeepingBytes(const QString& text);
    // The value of "If-Range" for a ranged request: the strong ETag, else the "Last-Modified"
    // date of the bytes held; empty when neither is known.
    QByteArray IfRangeValue() const;
    // Takes "<target>.lock" (its folder made first); false when the task failed without it.
    bool TakeLock();
    bool HoldsLock() const;
    void ReleaseLock();
    // Opens "<target>.tmp" for this task: the recorded one when it may be continued (a regular file
    // of this user with one name, holding at least `needed` bytes), else a new file made here in
    // place of whatever held the name. Empty, or why it could not be opened.
    QString OpenTemporary(uint64_t needed);
    // The end of a finished task: the record says so (with ranges) and the lock goes.
    void EndFinished();
    void CompleteFile();
    void SaveSideFile();
    // Records the bytes written so far. A record written while running says "exitsuccess" false
    // and is never continued from; the task's last record (`durable`) follows an fdatasync of the
    // temporary file, so it never claims bytes the disk may not hold.
    void RecordProgress(bool durable);
    // Whether period i brought less than the lowest rate over the last whole window.
    bool PeridStalled(const DownloadPerid& perid) const;
    // Aborts and forgets the reply of one period.
    void DropReply(DownloadPerid& perid);
    void StopTimer();
    // Whether the whole download brought less than the lowest rate over its last whole window.
    bool DownloadStalled();
    // Ends the task without another attempt: the replies go, and with ranges the bytes written so
    // far stay recorded for a later task to continue from.
    void GiveUp(const QString& text);
    // Writes one block of period i at its offset; false when it failed the attempt.
    bool WriteBlock(DownloadPerid& perid, const QByteArray& block);
    QString Path() const { return QString::fromStdString(mDownFile); }
    std::string TmpPath() const { return mDownFile + ".tmp"; }
    std::string SidePath() const { return mDownFile + ".json"; }
    bool SizeKnown() const { return mFileSize > 0; }

    std::string mDownUrl;
    std::string mDownFile;
    std::string mDownMd5;
    uint64_t mDownloadedBytes = 0;
    uint64_t mFileSize = 0;
    bool mContinueLast = false;
    bool mReplying = false;
    bool mStopped = false;
    bool mDone = false;
    std::vector<DownloadPerid> mPerids;
    QFile mTmpFile;
    uint64_t mSecondBytes = 0;
    uint64_t mSixSecondBytes = 0;
    uint64_t mRunBytes = 0;
    uint64_t mTicks = 0;
    int mSpeedTimer = -1;
    bool mExiting = false;
    std::unique_ptr<QCryptographicHash> mMd5Hash;
    int32_t mRetries = 0;
    QString mErrorText;
    bool mGaveUp = false;
    bool mRetrying = false;
    int64_t mFileDate = 0;
    QByteArray mEtag;  // the strong ETag of the version whose bytes the temporary holds
    bool mRanges = false;
    std::unique_ptr<QLockFile> mLock;  // "<target>.lock", held from the first start to the end

    bool mStarted = false;
    uint64_t mHashedBytes = 0;  // the digest covers the temporary file's bytes before this offset
    int mTickMs = kDefaultTickMs;
    int mSplitCheckTicks = kDefaultSplitCheckTicks;
    int mPeridCheckTicks = kDefaultPeridCheckTicks;
    int mTransferTimeoutMs = 30000;
    qint64 mMinBytesPerSecond = kFileMinBytesPerSecond;
    uint64_t mMaxUnknownBytes = kMaxUnknownSizeBytes;
    uint64_t mUnrecordedBytes = 0;  // bytes written since the side record was last saved
    QElapsedTimer mRecordClock;
    int mDownloadWindowMs = kDownloadRateWindowMs;
    QElapsedTimer mDownloadClock;       // runs from the first start, across restarts and attempts
    uint64_t mLifetimeBytes = 0;        // body bytes written by every request of this task
    qint64 mWindowStartMs = 0;
    uint64_t mWindowStartBytes = 0;
};
