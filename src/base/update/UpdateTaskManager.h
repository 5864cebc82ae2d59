#pragma once
// Runs update tasks and the bulk model download of one model category. DownloadAllModel brings a
// category's packages in a destination folder up to date on a thread of its own: it reads the
// installed catalogue, downloads the missing or damaged packages into a per-user staging folder
// (checked against the catalogue's MD5), copies them into place and removes the staging folder.
// Results reach the owner only through the signals, every one of them emitted on the manager's own
// thread in the order the run sent them, so a receiver connected directly never runs on the run's
// threads or on two threads at once; request_cancel (also sent by the destructor, which joins the
// run) ends a run without a result signal.

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "src/base/update/CPUInfo.h"
#include "src/base/update/GPUInfo.h"
#include "src/base/update/TensorRTInfo.h"
#include "src/foundation/utils/Serialization.h"

struct DownloadAllModelArgs;
class UpdateTask;
class UpdateProcess;

class UpdateTaskManager : public QObject, public SerializationBase {
    Q_OBJECT
public:
    // (config.json path, updateinfo.json path) of a category's installed catalogue, given its
    // versioned folder name on the servers.
    using CatalogueLocator = std::function<std::pair<std::string, std::string>(const QString& subUrl)>;

    explicit UpdateTaskManager(QObject* parent = nullptr);
    ~UpdateTaskManager() override;

    // Default: the program's folder + "/model/" + subUrl.
    void SetCatalogueLocator(CatalogueLocator locator) { mCatalogueLocator = std::move(locator); }
    // The per-user staging folder of a category: the cache folder + "/Pixelmend/modelsDownload/"
    // + subPath. Created 0700; a folder of another owner or a link on the way is refused (false).
    static bool PrepareStagingFolder(const QString& subPath, std::string* folder, QString* error);

    // The task list: an array of {"name", "next", "first", "Operation", "modules"[, "NeedConfirm"]}.
    // A member missing throws BvException "Unserialize task info file failed"; earlier tasks stay.
    bool Unserialize(const rapidjson::Value& value) override;
    rapidjson::Value Serialize(rapidjson::Document& document) override;  // {}

    // Folders and the file server the tasks of a task list use (process-wide).
    static void SetDownloadFolder(const std::string& folder);
    static std::string GetDownloadFolder();
    static void SetDecompressFolder(const std::string& folder);
    static void SetTargetFolder(const std::string& folder);
    static std::string GetTargetFolder();
    static void SetFileServer(const std::string& server);
    static void SetProcessOption(bool option);

    const std::vector<UpdateTask*>& Tasks() const { return mTasks; }

    // Module update: the modules to bring up to date and their servers (module -> base URLs).
    void SetModuleList(const std::vector<QByteArray>& modules) { mModuleNames = modules; }
    std::map<std::string, std::vector<std::string>> mModuleServerLists;
    // The process of the module update; null before the first StartModules.
    UpdateProcess* Process() const { return mProcess; }
    // Copies the unpacked files of the module update into place on a thread of the manager:
    // sig_task_start("FileCopy"), then sig_task_all_done or sig_task_error("FileCopy", text).
    void StartFileCopyThread();

public slots:
    // Asks the servers for the modules' versions, downloads and unpacks what is newer; ends with
    // sig_requestprograme_closeinfo, sig_noneed_update or sig_task_error("", text).
    void StartModules();
    // Starts the current task, or the first task marked first.
    void Start();
    void Restart();
    // The current task is done; goes on with the task named `next`.
    void StartNext(QString next);
    void Taskfailed();
    void TaskCanceled();
    void TaskError(QString errorString);
    void DownloadAllModel(QStringList baseUrls, QString subUrl, QString subPath, QString downloadPath,
                          int downloadThreadsCount, QString exceptVersionString);
    void DownloadAllModel(QStringList baseUrls, QString subUrl, QString subPath, QString downloadPath,
                          int downloadThreadsCount);
    void DownloadAllModel(QStringList baseUrls, QString subUrl, QString subPath, QString downloadPath);

signals:
    void sig_task_start(QString taskName);
    void sig_task_done(QString taskName);
    void sig_task_all_done();
    void sig_task_error(QString taskName, QString errorString);
    void sig_task_process(QString taskName, int operation, qlonglong cur, qlonglong total);
    void sig_get_cpuinfo(CPUInfo info);
    void sig_get_gpuinfo(GPUInfo info);
    void sig_get_trtinfo(TensorRTInfo info);
    void sig_sendconfirminfo(QString taskName, int operation, QString confirmInfo);
    void request_cancel();
    void sig_noneed_update();
    void sig_requestprograme_closeinfo();
    void sig_file_copy_progress(qlonglong cur, qlonglong total);
    void sig_singlefile_process(QString file, qlonglong cur, qlonglong total);
    void sig_single_speed(QString file, qlonglong realSpeed, qlonglong avgSpeed);
    void sig_download_log(int level, QString log);

private:
    void RunDownloadAllModel(const DownloadAllModelArgs& args);
    // Posts a log line of the bulk run to the manager's thread.
    void PostLog(int level, const QString& text);
    // Posts a bulk-run error under the task name "Download Model".
    void PostModelError(const QString& text);

    std::vector<UpdateTask*> mTasks;
    std::vector<QByteArray> mModuleNames;
    UpdateProcess* mProcess = nullptr;
    std::thread mFileCopyThread;
    std::atomic<bool> mNoNeedUpdate{false};
    UpdateTask* mCurrentTask = nullptr;
    std::thread mDownloadAllModelThread;
    std::atomic<bool> mCancelRequested{false};
    CatalogueLocator mCatalogueLocator;
};
