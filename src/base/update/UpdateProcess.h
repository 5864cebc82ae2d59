#pragma once
// One update run of a set of named modules: reads the local version files, asks each module's
// servers for their "updateinfo.json", downloads the packages whose versions differ, unpacks them
// into the decompress folder and checks them; the copy step installs them with their version
// files. Also sets the application-wide network proxy and tests it. Every run started with
// RequestVersionInfo ends with exactly one sig_update_finished; a failed run has a first text in
// mErrors. Workers reach the process only through queued signals; the destructor joins them.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QNetworkProxy>
#include <QObject>
#include <QString>

#include "src/base/update/TransferLimits.h"

class CConfigurations;
class LzmaThread;
class UpdateDownloader;

class UpdateProcess : public QObject {
    Q_OBJECT
public:
    using ModuleServers = std::map<std::string, std::vector<std::string>>;
    using UpdateList = std::vector<std::pair<std::string, std::string>>;

    explicit UpdateProcess(QObject* parent = nullptr);
    // Joins the install, version-request and network-test workers (a version request still
    // waiting on a server is abandoned first).
    ~UpdateProcess() override;

    void SetDownloadFolder(const std::string& folder);
    void LoadLocalVersions(const std::string& folder, const std::vector<std::string>& modules);
    void LoadLocalVersion(const std::string& folder, const std::string& name);
    bool LoadLocalVersionFile(const std::string& path);
    void RequestVersionInfo(const ModuleServers& moduleServers);

    // Unpacks "<download folder>/<name>.brp" of each pair into mDecompressFolder. Throws BvException
    // (code 5 and its text recorded first). Runs on a worker thread.
    void ModifyVersionFile(const UpdateList& list);
    // Every ".exe" and ".dll" below mDecompressFolder (any letter case, hidden ones too) must pass
    // VerifyFileSignature. Throws BvException (code 5 and its text recorded first).
    void CheckNewExcutableFiles();
    // Installs the unpacked files into mTargetFolder, the top-level version files last and only
    // once every other file is in place; waits for process `processId` to end first (-1: no wait).
    // A target inside the program's folder, or one that holds it, is refused.
    bool CopyFiles(int32_t processId);
    // Stops the unpacking under way (whichever process runs it) and skips what is left.
    void Cancel();

    void SetNetworkProxy(QNetworkProxy::ProxyType type, const QString& hostAddress, quint16 port,
                         const QString& user, const QString& password);
    void UseSystemProxy();
    void DisableProxy();
    void StartNetworkTest(const QString& url);

    // The update server's root address the network test asks (application-wide; empty by
    // default, which fails every test).
    static void SetUpdateServerRoot(const QString& url);
    static QString UpdateServerRoot();
    // The runtime installer does not exist here: always true.
    static bool IsVcRuntimeInstalled();
    // A module name becomes file and folder names: a relative path of plain components.
    static bool IsSafeModuleName(const std::string& name);

    // Transfer time-out of the version requests and downloads (default 30000 ms).
    void SetRequestTimeout(int milliseconds) { mRequestTimeoutMs = milliseconds; }
    // Limits of the version requests and of the downloads' information requests (default
    // TransferLimits::Document()).
    void SetDocumentLimits(const TransferLimits& limits) { mDocumentLimits = limits; }
    // The settings store with the package wrapping key (none: the default key).
    void SetPackageSettings(std::shared_ptr<CConfigurations> settings) {
        mPackageSettings = std::move(settings);
    }

    std::map<std::string, std::string> mLocalVersions;
    std::map<std::string, std::string> mServerVersions;
    std::string mTargetFolder;
    std::string mDecompressFolder;
    UpdateList mUpdateList;
    std::thread mInstallThread;
    std::vector<std::string> mErrors;
    std::vector<int32_t> mErrorCodes;
    std::string mDownloadFolder;
    std::thread mVersionThread;
    std::thread mNetworkTestThread;
    bool mNoValidLocalVersion = false;
    bool mUpdateAllModules = false;
    // The copy step leaves out ".tmp" and ".brp.json" files (a bulk model download's staging).
    bool mSkipDownloadLeftovers = false;
    // When set, the copy step installs exactly these files (path relative to mDecompressFolder ->
    // expected MD5, any letter case) and nothing else; a file missing or with other content fails
    // the copy before it replaces anything.
    std::optional<std::map<std::string, std::string>> mInstallOnly;
    int64_t mTotalPackageBytes = 0;
    std::atomic<uint64_t> mPackageBytesRead{0};
    bool mInstallRuntime = false;
    std::atomic<bool> mCanceled{false};
    ModuleServers mModuleServers;

signals:
    void sig_download_process(uint64_t cur, uint64_t total);
    void sig_single_process(QString file, qlonglong cur, qlonglong total);
    void sig_update_finished(bool error);
    void sig_requestupdateinfo(bool success);
    void sig_noneed_update();
    void sig_update_info(int level, QString info);
    void sig_decompress_started();
    void sig_networktest_done(bool rst);
    void sig_single_speed(QString file, qlonglong realSpeed, qlonglong avgSpeed);
    void sig_download_log(int level, QString log);
    void sig_file_copy_progress(qlonglong cur, qlonglong total);

public slots:
    void onRequestupdateinfo(bool success);
    void onDownloadFinished();
    void onDownloadFailed(QString file);
    void onRequestFileFailed(QString file);

private:
    // State of one module's version request on the worker thread.
    struct VersionAttempt {
        std::string module;
        std::string baseUrl;
        bool success = false;
    };

    void FetchVersionInfo(ModuleServers moduleServers);
    void StoreVersionInfo(VersionAttempt& attempt, const QByteArray& data);
    void BuildUpdateList();
    void DownloadUpdates(const UpdateList& list);
    void InstallDownloadedFiles();
    void NetworkTest(QString url);
    void EndRefused(const std::string& note);
    void QueueInfo(int level, const QString& text);
    void QueueNetworkTestDone(bool result);
    void DisconnectDownloader();
    // Unpacks one package with up to five attempts; the error text of the last one (empty on
    // success or when canceled by this process).
    std::string UnpackPackage(const std::string& path, const std::shared_ptr<class LzmaTask>& task);

    UpdateDownloader* mDownloader = nullptr;
    int mRequestTimeoutMs = 30000;
    TransferLimits mDocumentLimits = TransferLimits::Document();
    std::shared_ptr<CConfigurations> mPackageSettings;
    std::atomic<bool> mStopping{false};

    // The package job unpacking at the moment, for Cancel; one for the whole application.
    static std::mutex sPackageHelperMutex;
    static LzmaThread* sPackageHelper;
};
