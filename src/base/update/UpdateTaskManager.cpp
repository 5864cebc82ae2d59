/*
 * Runs a chain of update steps read from JSON, a version check and file copy through one shared
 * process object, and a separate download of model packages on its own thread. In the chain,
 * Unserialize builds and connects the tasks, Start picks the one marked first, and each success
 * signal brings StartNext the name of the step to run next. Folders and the file server are
 * process-wide settings copied into the tasks as they are built, so they have to be set before
 * Unserialize. The download and copy threads post their reports to the manager's thread, and the
 * destructor stops and joins them.
 */
#include "src/base/update/UpdateTaskManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include <mutex>

#include <QCoreApplication>
#include <QDebug>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

#include "src/base/update/CopyFileTask.h"
#include "src/base/update/DecompressTask.h"
#include "src/base/update/DownloadAllModelArgs.h"
#include "src/base/update/FileDownloadTask.h"
#include "src/base/update/HardwareCheckTask.h"
#include "src/base/update/ModelSizeInfo.h"
#include "src/base/update/ModelUpdateInfo.h"
#include "src/base/update/UpdateDownloader.h"
#include "src/base/update/UpdateProcess.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The model run reports its start and its errors under this name. Errors of its copy step use it
// too, since they pass through PostModelError.
const char* const kModelTaskName = "Download Model";

// The lower-case MD5 of a whole file; empty when it cannot be read.
QByteArray FileMd5(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The device overload reads in pieces up to the end of the file, so a large package need not
    // fit in memory.
    if (!hash.addData(&file)) return {};
    return hash.result().toHex();
}

// A real folder (no link) owned by this user; created 0700 when missing.
bool EnsureOwnFolder(const std::string& path, bool create, QString* error) {
    struct stat info {};
    // lstat describes the path itself. With stat a link to a folder would look like a folder, and
    // the link test below could not catch it.
    if (::lstat(path.c_str(), &info) != 0) {
        // The second lstat fills info for the folder just made, so a new folder goes through the
        // same type and owner tests as an old one. mkdir also fails when something took the name
        // after the first lstat, and that ends in the error as well.
        if (!create || ::mkdir(path.c_str(), 0700) != 0 || ::lstat(path.c_str(), &info) != 0) {
            *error = QString("Cannot create folder %1").arg(QString::fromStdString(path));
            return false;
        }
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        *error = QString("%1 is not a folder").arg(QString::fromStdString(path));
        return false;
    }
    if (info.st_uid != ::getuid()) {
        *error = QString("%1 belongs to another user").arg(QString::fromStdString(path));
        return false;
    }
    return true;
}

// Process-wide settings of the task lists.
struct TaskListSettings {
    // Guards all the fields below. Readers copy the values out under the lock, so no reference to
    // a setting outlives it.
    std::mutex mutex;
    std::string downloadFolder, decompressFolder, targetFolder, fileServer;
    bool processOption = false;
};
TaskListSettings& Settings() {
    // A function-local static is built on first use, and the language makes that first use
    // thread-safe.
    static TaskListSettings settings;
    return settings;
}

// Module name that every download and decompress step gets in front of the modules listed in its
// JSON.
const char* const kBundledRuntime = "runtime/onnxruntime/onnxruntime";

// Removes from the staging folder whatever an earlier run left that is not this run's download
// state (`keep`: paths relative to the folder), then the folders that end up empty. Links were
// refused before; nothing here follows one.
void ClearStagingLeftovers(const std::string& staging, const std::set<std::string>& keep) {
    namespace fs = std::filesystem;
    // Paths are gathered first and removed after the walk, because deleting entries under a
    // running directory iterator leaves it unspecified what the iterator still visits.
    std::vector<fs::path> files, folders;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(staging, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Kept apart from ec so that one entry of unreadable type does not end the walk; such an
        // entry is handled as a file. is_directory follows links, hence the extra link test. Files
        // are compared by their path below staging: with staging "/s", the file "/s/det/a.brp.tmp"
        // is looked up as "det/a.brp.tmp".
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->is_symlink(typeError))
            folders.push_back(it->path());
        else if (keep.count(it->path().lexically_relative(staging).generic_string()) == 0)
            files.push_back(it->path());
    }
    for (const fs::path& file : files) {
        std::error_code removeError;
        // remove returns false without an error when the file is already gone, and that case
        // deserves no warning.
        if (!fs::remove(file, removeError) && removeError)
            LOG_WARN("staging left-over \"%s\" not removed: %s", file.c_str(), removeError.message().c_str());
    }
    // Deepest first; a folder that still holds something stays.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        // The walk lists a parent before its children, so going backwards reaches "a/b" before
        // "a". remove refuses a folder that is not empty; that is an expected outcome here, so the
        // error is dropped.
        std::error_code removeError;
        fs::remove(*it, removeError);
    }
}

}  // namespace

void UpdateTaskManager::SetDownloadFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(Settings().mutex);
    Settings().downloadFolder = folder;
}
std::string UpdateTaskManager::GetDownloadFolder() {
    std::lock_guard<std::mutex> lock(Settings().mutex);
    return Settings().downloadFolder;
}
void UpdateTaskManager::SetDecompressFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(Settings().mutex);
    Settings().decompressFolder = folder;
}
void UpdateTaskManager::SetTargetFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(Settings().mutex);
    Settings().targetFolder = folder;
}
std::string UpdateTaskManager::GetTargetFolder() {
    std::lock_guard<std::mutex> lock(Settings().mutex);
    return Settings().targetFolder;
}
void UpdateTaskManager::SetFileServer(const std::string& server) {
    std::lock_guard<std::mutex> lock(Settings().mutex);
    Settings().fileServer = server;
}
void UpdateTaskManager::SetProcessOption(bool option) {
    std::lock_guard<std::mutex> lock(Settings().mutex);
    Settings().processOption = option;
}

rapidjson::Value UpdateTaskManager::Serialize(rapidjson::Document&) {
    return rapidjson::Value(rapidjson::kObjectType);
}

bool UpdateTaskManager::Unserialize(const rapidjson::Value& root) {
    // A value that is no array, or an empty one, counts as success with no tasks added; Start then
    // finds no first task and does nothing.
    if (!root.IsArray() || root.Empty()) return true;
    for (const rapidjson::Value& element : root.GetArray()) {
        // Gives null both for a missing member and for an element that is no object, so the single
        // test below rejects either. The pointers lead into root and are used only within this
        // iteration.
        const auto member = [&element](const char* name) -> const rapidjson::Value* {
            if (!element.IsObject()) return nullptr;
            const auto found = element.FindMember(name);
            return found == element.MemberEnd() ? nullptr : &found->value;
        };
        const rapidjson::Value* name = member("name");
        const rapidjson::Value* next = member("next");
        const rapidjson::Value* first = member("first");
        const rapidjson::Value* operation = member("Operation");
        const rapidjson::Value* modules = member("modules");
        // "first" must be present but may have any type; anything other than true reads as false.
        // The throw can come in the middle of the list, and tasks built from earlier elements stay
        // in mTasks.
        if (!name || !next || !first || !operation || !modules || !name->IsString() || !next->IsString() ||
            !operation->IsInt() || !modules->IsArray())
            throw BvException("Unserialize task info file failed", BV_ORIGIN("UpdateTaskManager::Unserialize"));
        const QString taskName = QString::fromUtf8(name->GetString(), static_cast<int>(name->GetStringLength()));
        const QString taskNext = QString::fromUtf8(next->GetString(), static_cast<int>(next->GetStringLength()));
        const bool isFirst = first->IsBool() && first->GetBool();
        const int op = operation->GetInt();
        std::string downloadFolder, decompressFolder, targetFolder, fileServer;
        {
            // The settings are copied so that the lock is not held while tasks are built and
            // connected.
            std::lock_guard<std::mutex> lock(Settings().mutex);
            downloadFolder = Settings().downloadFolder;
            decompressFolder = Settings().decompressFolder;
            targetFolder = Settings().targetFolder;
            fileServer = Settings().fileServer;
        }
        UpdateTask* task = nullptr;
        if (taskName == "download") {
            // The 8 stands where the model run passes its downloadThreadsCount. The manager is
            // handed over as the parent of this task, as it is for the other kinds.
            auto* download = new FileDownloadTask(taskName, taskNext, op, isFirst, 8, this);
            download->SetSavePath(QString::fromStdString(downloadFolder));
            download->SetServers({QByteArray::fromStdString(fileServer)});
            download->mModules.push_back(kBundledRuntime);
            task = download;
        } else if (taskName == "decompress") {
            auto* decompress = new DecompressTask(taskName, taskNext, op, isFirst, nullptr, this);
            // The task and its process need each other: the process takes the task as its parent,
            // so the task is built with a null process first and given the real one here.
            decompress->mProcess = new UpdateProcess(decompress);
            decompress->mProcess->SetDownloadFolder(downloadFolder);
            decompress->mProcess->mDecompressFolder = decompressFolder;
            decompress->mModules.push_back(kBundledRuntime);
            task = decompress;
        } else if (taskName == "replacefile") {
            auto* process = new UpdateProcess();
            process->mUpdateAllModules = true;
            auto* copy = new CopyFileTask(taskName, taskNext, op, isFirst, process, this);
            // Here the process exists before the task, so it is parented afterwards. Children are
            // deleted in the QObject destructor, which runs after the task's destructor has joined
            // the worker, so the process outlives its use by that worker.
            process->setParent(copy);
            copy->SetSourceFolder(QString::fromStdString(downloadFolder));
            copy->SetTargetFolder(QString::fromStdString(targetFolder));
            task = copy;
        } else if (taskName == "checkhardware") {
            task = new HardwareCheckTask(taskName, taskNext, op, isFirst, this);
        } else {
            // Any other name gives the base task. Its Run is empty and mFinished starts as true,
            // so it succeeds at once and the chain moves on to its next name.
            task = new UpdateTask(taskName, taskNext, op, isFirst, this);
        }
        // Optional, unlike the members tested above; when it is absent the task keeps its default
        // of false.
        if (const rapidjson::Value* confirm = member("NeedConfirm")) task->mNeedConfirm = confirm->IsBool() && confirm->GetBool();
        for (const rapidjson::Value& module : modules->GetArray())
            if (module.IsString()) task->mModules.emplace_back(module.GetString(), static_cast<int>(module.GetStringLength()));
        connect(task, &UpdateTask::sig_task_start, this, [task]() { qDebug() << task->mName << "start"; },
                Qt::DirectConnection);
        // Queued, so StartNext runs from the event loop after the emission has returned, and the
        // next step is not started from inside the previous step's signal.
        connect(task, &UpdateTask::sig_task_success, this, &UpdateTaskManager::StartNext, Qt::QueuedConnection);
        connect(task, &UpdateTask::sig_task_failed, this, &UpdateTaskManager::Taskfailed, Qt::QueuedConnection);
        connect(task, &UpdateTask::sig_task_canceled, this, &UpdateTaskManager::TaskCanceled, Qt::QueuedConnection);
        connect(task, &UpdateTask::sig_task_error, this, &UpdateTaskManager::TaskError, Qt::QueuedConnection);
        connect(task, &UpdateTask::sig_task_process, this, &UpdateTaskManager::sig_task_process, Qt::QueuedConnection);
        connect(task, &UpdateTask::sig_get_cpuinfo, this, &UpdateTaskManager::sig_get_cpuinfo, Qt::QueuedConnection);
        connect(task, &UpdateTask::sig_get_gpuinfo, this, &UpdateTaskManager::sig_get_gpuinfo, Qt::QueuedConnection);
        connect(task, &UpdateTask::sig_get_trtinfo, this, &UpdateTaskManager::sig_get_trtinfo, Qt::QueuedConnection);
        mTasks.push_back(task);
    }
    return true;
}

void UpdateTaskManager::StartModules() {
    // Created and connected only on the first call. Connecting again on a later call would make
    // each of these signals arrive twice.
    if (!mProcess) {
        mProcess = new UpdateProcess(this);
        const auto direct = Qt::DirectConnection;
        connect(mProcess, &UpdateProcess::sig_download_process, this, [this](uint64_t cur, uint64_t total) {
            emit sig_task_process("Download", 1, static_cast<qlonglong>(cur), static_cast<qlonglong>(total));
        }, direct);
        connect(mProcess, &UpdateProcess::sig_single_process, this, &UpdateTaskManager::sig_singlefile_process);
        // Only sets a flag, which the handler of sig_update_finished reads. It has an effect only
        // if this signal is emitted before that one.
        connect(mProcess, &UpdateProcess::sig_noneed_update, this, [this]() { mNoNeedUpdate = true; }, direct);
        // An error takes precedence over the flag. Only the first recorded error is passed on,
        // with an empty task name, and the text is empty when the process recorded none.
        connect(mProcess, &UpdateProcess::sig_update_finished, this, [this](bool error) {
            if (error) {
                const QString text = mProcess->mErrors.empty() ? QString() : QString::fromStdString(mProcess->mErrors.front());
                emit sig_task_error(QString(), text);
            } else if (mNoNeedUpdate) {
                emit sig_noneed_update();
            } else {
                emit sig_requestprograme_closeinfo();
            }
        }, direct);
        connect(mProcess, &UpdateProcess::sig_file_copy_progress, this, &UpdateTaskManager::sig_file_copy_progress);
        connect(mProcess, &UpdateProcess::sig_decompress_started, this, [this]() { emit sig_task_start("Decompress"); },
                direct);
        connect(mProcess, &UpdateProcess::sig_update_info, this, [](int, QString info) { qDebug() << info; }, direct);
    }
    std::string downloadFolder, targetFolder;
    bool option = false;
    {
        // The process is kept between calls, so the current settings are read and applied anew
        // each time.
        std::lock_guard<std::mutex> lock(Settings().mutex);
        downloadFolder = Settings().downloadFolder;
        targetFolder = Settings().targetFolder;
        option = Settings().processOption;
    }
    mProcess->mUpdateAllModules = option;
    mProcess->SetDownloadFolder(downloadFolder);
    std::vector<std::string> modules;
    for (const QByteArray& name : mModuleNames) modules.push_back(name.toStdString());
    mProcess->LoadLocalVersions(targetFolder, modules);
    UpdateProcess::ModuleServers servers;
    for (const std::string& name : modules) {
        const auto found = mModuleServerLists.find(name);
        // A module without an entry in mModuleServerLists is left out of the request, though its
        // local version was still loaded above.
        if (found != mModuleServerLists.end()) servers.emplace(name, found->second);
    }
    mProcess->RequestVersionInfo(servers);
}

void UpdateTaskManager::StartFileCopyThread() {
    // The process is created by StartModules; before that call there is nothing to copy and this
    // returns without a signal.
    if (!mProcess) return;
    if (mFileCopyThread.joinable()) {
        if (mFileCopyThread.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                    "StartFileCopyThread from the copy thread");
        // The old thread must be joined even when its work is long done: assigning to a
        // std::thread that is still joinable ends the program. This blocks the caller until a
        // running copy has finished.
        mFileCopyThread.join();
    }
    mFileCopyThread = std::thread([this]() {
        QMetaObject::invokeMethod(this, [this]() { emit sig_task_start("FileCopy"); }, Qt::QueuedConnection);
        if (mProcess->CopyFiles(-1)) {
            QMetaObject::invokeMethod(this, [this]() { emit sig_task_all_done(); }, Qt::QueuedConnection);
        } else {
            // The text is taken on the copy thread and captured by value, so the posted lambda
            // does not touch mErrors on the manager's thread.
            const QString text = mProcess->mErrors.empty() ? QString() : QString::fromStdString(mProcess->mErrors.front());
            QMetaObject::invokeMethod(this, [this, text]() { emit sig_task_error("FileCopy", text); },
                                      Qt::QueuedConnection);
        }
    });
}

void UpdateTaskManager::Start() {
    // A task that is already current is run again instead of the first one. That is how a step
    // waiting for confirmation gets started, and how a step that ended in an error is repeated: if
    // the second step of three fails, Restart runs the second, not the first. After the last step
    // the pointer is null and the chain begins anew.
    if (!mCurrentTask) {
        for (UpdateTask* task : mTasks) {
            if (task->mFirst) {
                mCurrentTask = task;
                break;
            }
        }
        if (!mCurrentTask) return;
    }
    emit sig_task_start(mCurrentTask->mName);
    mCurrentTask->Start();
}

void UpdateTaskManager::Restart() {
    Start();
}

void UpdateTaskManager::StartNext(QString next) {
    if (mCurrentTask) {
        qDebug() << mCurrentTask->mName << "done";
        emit sig_task_done(mCurrentTask->mName);
    }
    mCurrentTask = nullptr;
    // The first task bearing the name wins if several do. A name that matches no task ends the
    // chain: the loop falls through, mCurrentTask stays null and sig_task_all_done is emitted.
    for (UpdateTask* task : mTasks) {
        if (task->mName != next) continue;
        mCurrentTask = task;
        // The step is made current but not started. The chain rests here until the owner calls
        // Start, which finds mCurrentTask set and runs it.
        if (task->mNeedConfirm) {
            emit sig_sendconfirminfo(task->mName, task->mOperation, QString());
            return;
        }
        emit sig_task_start(task->mName);
        task->Start();
        return;
    }
    qDebug() << "task all done";
    emit sig_task_all_done();
}

// Only logs, as TaskCanceled does: no signal goes on to the owner, and mCurrentTask stays set so
// that Start can run the same step again.
void UpdateTaskManager::Taskfailed() {
    if (mCurrentTask) qDebug() << "Task" << mCurrentTask->mName << "failed";
}

void UpdateTaskManager::TaskCanceled() {
    if (mCurrentTask) qDebug() << "Task" << mCurrentTask->mName << "canceled";
}

void UpdateTaskManager::TaskError(QString errorString) {
    if (!mCurrentTask) return;
    qDebug() << "Task" << mCurrentTask->mName << "error" << errorString;
    emit sig_task_error(mCurrentTask->mName, errorString);
}

UpdateTaskManager::UpdateTaskManager(QObject* parent) : QObject(parent) {
    // The hardware signals reach the manager through queued connections, which store copies of
    // their arguments; for that the types have to be known to Qt's meta-type system.
    qRegisterMetaType<CPUInfo>("CPUInfo");
    qRegisterMetaType<GPUInfo>("GPUInfo");
    qRegisterMetaType<TensorRTInfo>("TensorRTInfo");
    // Direct, so the flag is set on the emitting thread before the emission returns.
    // RunDownloadAllModel tests it just before it enters its loop.
    connect(this, &UpdateTaskManager::request_cancel, this, [this]() { mCancelRequested = true; },
            Qt::DirectConnection);
}

UpdateTaskManager::~UpdateTaskManager() {
    mCancelRequested = true;
    // Stop only ends a task's wait and joins nothing, so all the tasks can wind down side by side.
    // Each worker is joined later, when its task is destroyed.
    for (UpdateTask* task : mTasks) task->Stop();
    emit request_cancel();
    // The copy and download threads use members of this object, so they have to end while those
    // members still exist.
    if (mFileCopyThread.joinable()) {
        if (mFileCopyThread.get_id() == std::this_thread::get_id())
            mFileCopyThread.detach();
        else
            mFileCopyThread.join();
    }
    if (mDownloadAllModelThread.joinable()) {
        if (mDownloadAllModelThread.get_id() == std::this_thread::get_id())
            mDownloadAllModelThread.detach();
        else
            mDownloadAllModelThread.join();
    }
}

// Builds the path from the user's cache folder, two fixed names and the parts of subPath, creating
// and testing one level at a time. On failure it sets *error and leaves *folder untouched. Empty
// parts are dropped, so "face//v2" gives the same folder as "face/v2".
bool UpdateTaskManager::PrepareStagingFolder(const QString& subPath, std::string* folder, QString* error) {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) {
        *error = QStringLiteral("No cache folder");
        return false;
    }
    diropt::CreateDirectories(cache.toStdString());
    std::string path = cache.toStdString();
    QStringList parts = QStringList{"Pixelmend", "modelsDownload"};
    for (const QString& part : subPath.split('/', Qt::SkipEmptyParts)) {
        // A ".." would let subPath climb out of the staging area, as "a/../../x" does, so the
        // whole path is refused rather than shortened.
        if (part == "." || part == "..") {
            *error = QString("Invalid folder %1").arg(subPath);
            return false;
        }
        parts << part;
    }
    for (const QString& part : parts) {
        path += '/';
        path += part.toStdString();
        // mkdir makes a single level, so parents come first. Testing each level before going
        // deeper also means that no folder is created through a link found higher up.
        if (!EnsureOwnFolder(path, true, error)) return false;
    }
    // Nothing planted inside may redirect a write.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink(ec)) {
            *error = QString("Link %1 in the staging folder refused").arg(QString::fromStdString(it->path().string()));
            return false;
        }
    }
    *folder = path;
    return true;
}

void UpdateTaskManager::DownloadAllModel(QStringList baseUrls, QString subUrl, QString subPath,
                                         QString downloadPath, int downloadThreadsCount) {
    DownloadAllModel(baseUrls, subUrl, subPath, downloadPath, downloadThreadsCount, QString());
}

void UpdateTaskManager::DownloadAllModel(QStringList baseUrls, QString subUrl, QString subPath,
                                         QString downloadPath) {
    DownloadAllModel(baseUrls, subUrl, subPath, downloadPath, 1, QString());
}

void UpdateTaskManager::DownloadAllModel(QStringList baseUrls, QString subUrl, QString subPath,
                                         QString downloadPath, int downloadThreadsCount,
                                         QString exceptVersionString) {
    if (mDownloadAllModelThread.joinable()) {
        if (mDownloadAllModelThread.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                    "DownloadAllModel from its own run");
        // A second call does not cancel the run in progress but blocks until it has ended.
        mDownloadAllModelThread.join();
    }
    // The thread outlives this call, so it gets its own copy of the arguments; the unique_ptr is
    // moved into the lambda, which owns them until the thread ends.
    auto args = std::make_unique<DownloadAllModelArgs>();
    args->baseUrls = baseUrls;
    args->subUrl = subUrl;
    args->subPath = subPath;
    args->downloadPath = downloadPath;
    args->downloadThreadsCount = downloadThreadsCount;
    args->exceptVersionString = exceptVersionString;
    args->manager = this;
    mDownloadAllModelThread = std::thread([this, a = std::move(args)]() {
        // A file-system failure is the run's error, never the end of the program.
        try {
            RunDownloadAllModel(*a);
        } catch (const std::exception& error) {
            LOG_ERROR("download of all model files failed: %s", error.what());
            PostModelError(QString::fromUtf8(error.what()));
        }
    });
}

void UpdateTaskManager::PostLog(int level, const QString& text) {
    // Lets the download thread report without emitting there: the signal is emitted on the
    // manager's thread. A call still pending when the manager is destroyed is dropped by Qt.
    QMetaObject::invokeMethod(
        this, [this, level, text]() { emit sig_download_log(level, text); }, Qt::QueuedConnection);
}

void UpdateTaskManager::PostModelError(const QString& text) {
    QMetaObject::invokeMethod(this, [this, text]() { emit sig_task_error(kModelTaskName, text); },
                              Qt::QueuedConnection);
}

// The whole run takes place on the download thread. The tasks made here belong to that thread, so
// their posted signals are delivered by the local loop, and the lambdas may use the locals by
// reference as long as the loop runs. The order is catalogue, staging folder, lock, choice of
// packages, clean-up, download, copy, removal of the staging folder. Each early return posts an
// error first, so the owner hears of it.
void UpdateTaskManager::RunDownloadAllModel(const DownloadAllModelArgs& args) {
    PostLog(0, QString("Start download all model files for %1").arg(args.subPath));
    QMetaObject::invokeMethod(this, [this]() { emit sig_task_start(kModelTaskName); }, Qt::QueuedConnection);
    QEventLoop loop;
    // Connected before the slow steps below. The loop lives on this thread, so a cancel emitted
    // from another one is queued and takes effect once the loop runs.
    connect(this, &UpdateTaskManager::request_cancel, &loop, &QEventLoop::quit);

    std::pair<std::string, std::string> catalogue;
    // A locator, when set, names both catalogue files. Otherwise they are looked for beside the
    // program: for subUrl "face" these are model/face/config.json and model/face/updateinfo.json.
    if (mCatalogueLocator) {
        catalogue = mCatalogueLocator(args.subUrl);
    } else {
        const std::string folder =
            QCoreApplication::applicationDirPath().toStdString() + "/model/" + args.subUrl.toStdString();
        catalogue = {folder + "/config.json", folder + "/updateinfo.json"};
    }
    ModelUpdateInfo models;
    ModelSizeInfo sizes;
    try {
        models.Load(catalogue.first);
        sizes.Load(catalogue.second);
    } catch (const std::exception&) {
        models.CloseFile();
        sizes.CloseFile();
        PostLog(2, "Download all model files failed");
        LOG_ERROR("model config file \"%s\" or updateinfo file \"%s\" read error", catalogue.first.c_str(),
                  catalogue.second.c_str());
        PostModelError("errors occured when get models info");
        return;
    }

    std::string staging;
    QString stagingError;
    if (!PrepareStagingFolder(args.subPath, &staging, &stagingError)) {
        PostLog(2, "Download all model files failed");
        LOG_ERROR("model staging folder refused: %s", stagingError.toUtf8().constData());
        PostModelError(stagingError);
        return;
    }
    // One install per staging folder, across processes too: another run would clear this run's
    // downloads or remove the folder under its copy. The lock lies beside the folder, which is
    // removed at the end; a lock left by a killed process is taken over.
    QLockFile stagingLock(QString::fromStdString(staging + ".lock"));
    // Zero switches off staleness by age, so a download that takes hours keeps its lock; a lock
    // whose process is gone can still be replaced. tryLock(0) does not wait, so a second run fails
    // at once.
    stagingLock.setStaleLockTime(0);
    if (!stagingLock.tryLock(0)) {
        const QString busy = QStringLiteral("Another model install into %1 is running").arg(args.subPath);
        PostLog(2, busy);
        LOG_WARN("%s", busy.toUtf8().constData());
        PostModelError(busy);
        return;
    }
    const std::string destination = args.downloadPath.toStdString() + "/" + args.subPath.toStdString();

    std::vector<QByteArray> servers;
    // One "/" between a base address and the folder, whether or not the base ends with one.
    for (const QString& base : args.baseUrls)
        servers.push_back((base + (base.endsWith('/') ? "" : "/") + args.subUrl + "/").toUtf8());

    auto download = std::make_unique<FileDownloadTask>(kModelTaskName, QString(), 1, true,
                                                       args.downloadThreadsCount);
    download->SetSavePath(QString::fromStdString(staging));
    download->SetServers(servers);

    std::vector<DownloadFileEntry> entries;
    for (const auto& [key, package] : models.mModels) {
        if (!args.exceptVersionString.isEmpty()) {
            // Only the part of the key before the first underscore is compared, and a substring is
            // enough: with "v1" excluded, the key "v1_face" is skipped, while "face_v1" is kept
            // because its head is "face".
            const QString head = QString::fromStdString(key).section('_', 0, 0);
            if (head.contains(args.exceptVersionString)) continue;
        }
        const auto found = sizes.mSizes.find(key);
        // A package without a known size gets 0, which rules out the skip below, so it is always
        // put on the download list.
        const uint64_t size = found == sizes.mSizes.end() ? 0 : found->second;
        const std::string present = destination + "/" + package.first + ".brp";
        // The cheap tests come first, and the MD5 of the whole file is computed only when the size
        // already matches. The catalogue's digest is lowered because FileMd5 gives lower-case
        // digits.
        if (size != 0 && FileOperations::Exists(present) && FileOperations::Size(present) == size &&
            FileMd5(QString::fromStdString(present)) == QByteArray::fromStdString(package.second).toLower())
            continue;
        entries.push_back({package.first, package.second, static_cast<int64_t>(size)});
    }
    download->AddFiles(entries, true, true);
    // What a failed run left is never installed: only this run's downloads stay (their records let
    // a download continue; each is checked against its digest anyway).
    std::set<std::string> keep;
    std::map<std::string, std::string> install;
    for (const DownloadFileEntry& entry : entries) {
        const std::string package = entry.name + ".brp";
        // For an entry "det" these are "det.brp", "det.brp.tmp" and "det.brp.json".
        keep.insert({package, package + ".tmp", package + ".json"});
        install[package] = entry.checksum;
    }
    // This deletes every file not on the list, so it must come after the lock is held and links
    // are refused, and before the download starts to write.
    ClearStagingLeftovers(staging, keep);

    auto process = std::make_unique<UpdateProcess>();
    process->mUpdateAllModules = true;
    process->mSkipDownloadLeftovers = true;
    // Exactly this run's packages, each checked against the catalogue's digest as it is copied.
    process->mInstallOnly = install;
    // The copy task gets a bare pointer to process, which therefore has to outlive it.
    auto copy = std::make_unique<CopyFileTask>("Copy File", QString(), 0, false, process.get());
    copy->SetSourceFolder(QString::fromStdString(staging));
    copy->SetTargetFolder(QString::fromStdString(destination));

    // Shared by the download and the copy, so that either failure is reported under the model
    // task's name and ends the loop.
    const auto onError = [this, &loop](QString text) {
        PostModelError(text);
        loop.quit();
    };
    // With the loop as context the lambda runs on this thread. Success of the download does not
    // quit the loop, because the copy started at the end still needs it to deliver its own result.
    connect(download.get(), &UpdateTask::sig_task_success, &loop, [&, staging, destination](QString) {
        // A folder that cannot be made (a file holds its name, no permission, a full disk) ends the
        // run with its error; an exception must not cross the event loop.
        try {
            for (const DownloadFileEntry& entry : entries) {
                const std::string side = staging + "/" + entry.name + ".brp.json";
                // The download records are removed before the copy starts, so the source folder no
                // longer holds them.
                if (FileOperations::Exists(side)) FileOperations::Remove(side);
            }
            PostLog(0, QString("Model files all downloaded, copy them from: %1 to: %2")
                           .arg(QString::fromStdString(staging), QString::fromStdString(destination)));
            diropt::CreateDirectories(destination);
        } catch (const std::exception& error) {
            LOG_ERROR("model files cannot be copied to \"%s\": %s", destination.c_str(), error.what());
            onError(QString::fromUtf8(error.what()));
            return;
        }
        copy->Start();
    });
    // A failed download leaves the staging folder in place, so the next run can continue from the
    // partial files. Only the end of the copy, good or bad, removes it.
    connect(download.get(), &UpdateTask::sig_task_error, &loop, onError);
    connect(download.get(), &UpdateTask::sig_single_speed, this, &UpdateTaskManager::sig_single_speed,
            Qt::QueuedConnection);
    connect(download.get(), &UpdateTask::sig_download_log, this, &UpdateTaskManager::sig_download_log,
            Qt::QueuedConnection);
    connect(download.get(), &UpdateTask::sig_task_process, this, &UpdateTaskManager::sig_task_process,
            Qt::QueuedConnection);
    connect(download.get(), &UpdateTask::sig_module_process, this, &UpdateTaskManager::sig_singlefile_process,
            Qt::QueuedConnection);
    connect(copy.get(), &UpdateTask::sig_task_success, &loop, [&, staging](QString) {
        PostLog(3, "Downloading model files finished");
        // Gone before the owner hears of the end. The models are in place by now: a staging folder
        // that will not go (removed underneath, no permission) is left for the next run's clean-up.
        try {
            diropt::RemoveDirectories(staging);
        } catch (const std::exception& error) {
            LOG_WARN("model staging folder \"%s\" not removed: %s", staging.c_str(), error.what());
        }
        QMetaObject::invokeMethod(this, [this]() { emit sig_task_all_done(); }, Qt::QueuedConnection);
        loop.quit();
    });
    // The packages were complete, but a copy that failed leaves nothing to continue: the staging
    // folder goes rather than keeping its bytes for ever.
    connect(copy.get(), &UpdateTask::sig_task_error, &loop, [&, staging](QString text) {
        try {
            diropt::RemoveDirectories(staging);
        } catch (const std::exception& error) {
            LOG_WARN("model staging folder \"%s\" not removed: %s", staging.c_str(), error.what());
        }
        onError(text);
    });

    // Queued, so the download starts only once the loop runs. If the run is already cancelled the
    // loop is never entered, and the pending call is discarded together with the task.
    QMetaObject::invokeMethod(download.get(), "Start", Qt::QueuedConnection);
    // The flag catches a cancel emitted before the loop was connected, which no queued quit would
    // report. After a cancel neither an error nor sig_task_all_done is posted from here.
    if (!mCancelRequested) loop.exec();
    // The copy task goes first, since its destructor joins the worker that uses process.
    // Destroying the download task likewise ends its wait and joins its worker, which matters when
    // a cancel left the loop early.
    copy.reset();
    process.reset();
    download.reset();
}
