#pragma once
// Downloads a list of files from a set of HTTP servers into one folder: asks the servers which of
// them hold each file and how large it is, then runs one DownloadTask per file on a pool of at
// most mMaxThreads threads, and turns the tasks' reports into its own signals. The first failed
// file ends the run. File names are checked before any request: a name that could land outside
// mSavePath, or a file without an MD5 digest, fails the run.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "src/base/update/DownloadFileEntry.h"
#include "src/base/update/TransferLimits.h"

class QThreadPool;

class UpdateDownloader : public QObject {
    Q_OBJECT
public:
    using FileList = std::vector<std::pair<std::string, std::string>>;  // (file name, MD5 text)

    explicit UpdateDownloader(QObject* parent = nullptr);
    // Stores each name with ".brp" appended ("vc_redist.x64.exe" as it is); repeated pairs once.
    UpdateDownloader(const FileList& files, QObject* parent = nullptr);
    // Cancels, stops the information thread and every job, and returns once they have ended;
    // nothing is signalled afterwards.
    ~UpdateDownloader() override;

    // Replaces the file list (and the known sizes and total).
    void AddFiles(const std::vector<DownloadFileEntry>& entries, bool addToTotal, bool appendExtension);
    // Begins a run; returns at once.
    void Start();

    // "1 G 512 M 0 k", "3 M 5 k", "1 k", "1023 bytes".
    static QString SizeText(uint64_t total);
    // Whether `name` is a relative file name that stays inside `savePath`; `fullPath` gets
    // savePath + "/" + name.
    static bool IsSafeFileName(const std::string& name, const std::string& savePath, std::string* fullPath);

    // Transfer time-out of every request (default 30000 ms).
    void SetTransferTimeout(int milliseconds) { mTransferTimeoutMs = milliseconds; }
    // Limits of the information (HEAD) requests: their deadline (default TransferLimits::Document()).
    void SetInfoLimits(const TransferLimits& limits) { mInfoLimits = limits; }

    uint64_t TotalSize() const { return mTotalSize; }
    std::map<std::string, int64_t> FileSizes() const { return mFileSizes; }
    bool Failed() const { return mFailed; }

    // Set by the owner before Start.
    FileList mFiles;
    std::string mSavePath;
    std::vector<std::string> mServers;
    std::map<std::string, std::vector<std::string>> mModuleUrls;
    int32_t mMaxThreads = 8;
    std::atomic<bool> mCanceled{false};

signals:
    void sig_download_failed(QString file);
    void sig_requestfileinfo_failed(QString file);
    void sig_download_progress(qint64 process, qint64 total);
    void sig_download_finished();
    void sig_download_info(int level, QString info);
    void sig_download_canceled();
    void sig_file_downloaded(QString file);
    void sig_single_process(QString file, qint64 cur, qint64 total);
    void sig_single_speed(QString file, qint64 realSpeed, qint64 avgSpeed);
    void sig_download_log(int level, QString infomation);

public slots:
    void DownFile(QByteArray baseurl, QByteArray url, QByteArray saveto, QByteArray crc, quint64 fileSize,
                  bool checkFileSize = false);
    void StartNow(bool checkSize);

private:
    struct DownloadJob {
        std::string baseurl;
        std::string url;
        std::string saveto;
        std::string crc;
        uint64_t fileSize = 0;
        bool checkFileSize = false;
    };
    struct FileInfo {
        bool success = false;
        int64_t size = 0;
        bool ranges = false;
    };
    struct CheckResult {
        bool passed = false;
        bool ranges = false;
    };

    void FetchFilesInfo();
    void RunDownloadJob(const DownloadJob& job);
    FileInfo RequestFileInfo(const std::string& url);
    CheckResult CheckFileOnServer(const std::string& baseurl, const std::string& file);
    std::vector<std::string> ServerOrder(const std::string& file) const;
    // The first file whose name or digest cannot be used, with the failure text; empty when all can.
    QString FindRefusedFile() const;
    void FailRun(const QString& text);
    void SetFileProgress(const std::string& name, int64_t bytes);

    // Emits on the calling worker thread unless the downloader is being destroyed.
    template <typename F>
    void EmitDirect(F&& emitter);
    // Emits on the downloader's own thread later; dropped when the downloader is gone by then.
    template <typename F>
    void Post(F&& emitter);

    std::map<std::string, int64_t> mFileProgress;
    uint64_t mTotalSize = 0;
    int64_t mDownloadedSize = 0;
    std::atomic<bool> mFailed{false};
    std::thread mInfoThread;
    std::map<std::string, std::vector<std::string>> mFileServers;
    std::map<std::string, bool> mFileRanges;
    std::map<std::string, int64_t> mFileSizes;
    QThreadPool* mThreadPool = nullptr;

    std::mutex mProgressMutex;
    size_t mFilesDone = 0;  // files finished in this run
    // Held shared by worker threads while they emit, taken exclusively once by the destructor.
    std::shared_mutex mEmitMutex;
    bool mDestroying = false;
    int mTransferTimeoutMs = 30000;
    TransferLimits mInfoLimits = TransferLimits::Document();
};
