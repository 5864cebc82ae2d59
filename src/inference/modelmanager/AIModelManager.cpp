/*
 * Keeps a table of model managers by category and drives their downloads, helped by static
 * look-ups that turn a category and a device name into a platform id and a model folder.
 * createModelManagers fills the table, and initModelManagers replaces managers when the device
 * changes. Queries and cancels loop over the snapshot from getModelManagers, so tableMutex is not
 * held while a manager works. Bulk downloads run on bulkThread, one category after another, and
 * share cancelRequested and downloadFailed with the calling threads. Manager signals reach this
 * object through relays, which the destructor closes before it stops anything else.
 */
#include "src/inference/modelmanager/AIModelManager.h"

#include <chrono>

#include <QEventLoop>
#include <QMetaObject>

#include "src/inference/modelmanager/BulkModelDownloader.h"
#include "src/inference/modelmanager/EngineBulkModelDownloader.h"
#include "src/inference/modelmanager/IModelApplication.h"
#include "src/inference/modelmanager/LoadedModelCache.h"
#include "src/inference/modelmanager/ModelInfoJson.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/Logging.h"

std::atomic<bool> AIModelManager::logUrlsFetched{false};

namespace {
std::string Lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 0x7f become where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}
// A catalogue probe: reading checks the document and the file names.
class CatalogueProbe : public ModelInfoJson {
public:
    std::shared_ptr<ModelFile> requestModel(const std::string&) override { return nullptr; }
    // One bad name fails the whole catalogue; a catalogue without entries passes.
    bool namesArePlain() const {
        for (const auto& [key, entry] : models)
            if (!AIModelManager::isPlainFileName(entry.fileName)) return false;
        return true;
    }
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Tables

const std::map<std::string, int>& AIModelManager::categoryIds() {
    // The ids are the keys of categoryNames, so the two tables must change together. They also
    // appear as bare numbers in matchDeviceName and modelSubFolder.
    static const std::map<std::string, int> table{
        {"super_resolution", 1}, {"yolo", 2}, {"imagematting", 3}, {"faceenhancer", 4}};
    return table;
}

const std::map<int, std::string>& AIModelManager::categoryNames() {
    static const std::map<int, std::string> table{
        {1, "super_resolution"}, {2, "yolo"}, {3, "imagematting"}, {4, "faceenhancer"}};
    return table;
}

const std::map<int, std::string>& AIModelManager::platformNames() {
    static const std::map<int, std::string> table{
        {0, "ONNXRUNTIME"}, {1, "ONNXRUNTIME_CUDA"}, {2, "OpenVINO"}, {3, "TensorRT"}, {4, "CoreML"}};
    return table;
}

const std::map<std::string, std::string>& AIModelManager::platformAliases() {
    // Maps a device's model key to the folder that holds its packages. "default" and "openvino"
    // share the "onnx" folder, while "tensorrt861-8.6" leads to "tensorrt861-rt806".
    static const std::map<std::string, std::string> table{
        {"default", "onnx"},
        {"openvino", "onnx"},
        {"onnx", "onnx"},
        {"tensorrt861-6.1", "tensorrt861-rt601"},
        {"tensorrt861-7.5", "tensorrt861-rt705"},
        {"tensorrt861-8.6", "tensorrt861-rt806"},
        {"tensorrt861-8.9", "tensorrt861-rt809"}};
    return table;
}

// Gives the versioned folder, which differs from the category name for three of the four: "yolo"
// becomes "yolo_v2", while "imagematting" stays as it is. An unknown category gives an empty
// string.
std::string AIModelManager::categoryModelFolder(const std::string& category) {
    if (category == "yolo") return "yolo_v2";
    if (category == "super_resolution") return "super_resolution_v3";
    if (category == "imagematting") return "imagematting";
    if (category == "faceenhancer") return "faceenhance";
    return std::string();
}

// Chooses a platform by looking for lower-case fragments in the device name. The results are 0, 2
// or 3, which are all keys of platformNames, so the at() calls in the log lines find an entry. An
// unknown category, an unknown device or an unusable back end falls back to 0.
int AIModelManager::matchDeviceName(int categoryId, const QString& deviceName) {
    auto app = IModelApplication::Current();
    const std::string name = Lower(deviceName.toStdString());
    if (categoryId == 2 || categoryId == 4) return 0;
    // TensorRT needs both the usable flag and at least one detected device, since modelSubFolder
    // takes the model key from the first device.
    if (categoryId == 1 && Contains(name, "nvidia"))
        return app->TensorRtUsable() && !app->TensorRtDevices().empty() ? 3 : 0;
    if (categoryId == 1 || categoryId == 3) {
        // The order of these tests matters, because the names overlap. "Intel(R) AI Boost" would
        // also match the plain "intel" test, and so would an Intel name with "CPU" in it, so the
        // GPU case has to come last.
        if (Contains(name, "intel") && Contains(name, "ai boost")) return app->OpenVinoNpuUsable() ? 2 : 0;
        if (Contains(name, "cpu")) return app->OpenVinoCpuUsable() ? 2 : 0;
        if (Contains(name, "intel")) return app->OpenVinoGpuUsable() ? 2 : 0;
        return 0;
    }
    return 0;
}

int AIModelManager::platformForCategory(const std::string& category, const QString& deviceName) {
    auto found = categoryIds().find(category);
    // Id 0 is in no table and stands for an unknown category; matchDeviceName answers it with
    // platform 0.
    return matchDeviceName(found == categoryIds().end() ? 0 : found->second, deviceName);
}

// Builds the folder below a model root. With versioned set, "super_resolution" becomes
// "super_resolution_v3/onnx" on a machine without a usable TensorRT device, and
// "super_resolution/onnx" without it. Category 3 gets "/common" and categories 2 and 4 get no
// subfolder. An unknown id gives an empty string, which locateCatalogue checks for.
QString AIModelManager::modelSubFolder(int categoryId, bool versioned) {
    auto name = categoryNames().find(categoryId);
    if (name == categoryNames().end()) return QString();
    std::string folder = versioned ? categoryModelFolder(name->second) : name->second;
    if (categoryId == 1) {
        auto app = IModelApplication::Current();
        std::string key = "default";
        const auto devices = app->TensorRtDevices();
        // The hardware name decides here, not the device chosen in createModelManagers, so
        // switching the device does not move the folder. The list is copied once, so the emptiness
        // test and front() look at the same devices.
        if (Contains(Lower(app->HardwareName()), "nvidia") && app->TensorRtUsable() && !devices.empty())
            key = devices.front().modelKey;
        auto alias = platformAliases().find(key);
        folder += "/" + (alias == platformAliases().end() ? std::string() : alias->second);
    } else if (categoryId == 3) {
        folder += "/common";
    }
    return QString::fromStdString(folder);
}

QString AIModelManager::modelSubFolderByName(const std::string& category, bool versioned) {
    auto found = categoryIds().find(category);
    return found == categoryIds().end() ? QString() : modelSubFolder(found->second, versioned);
}

// A bulk run without base addresses polls this flag, so the call ends its wait at the next check,
// even if the address list stayed empty.
void AIModelManager::onLogUrlsFetched() {
    logUrlsFetched = true;
}

bool AIModelManager::isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Reading the bytes as unsigned keeps UTF-8 names valid: a byte such as 0xc3 would be negative
    // as a signed char and fail the test against 0x20.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

// Starts from the shipped folder for all three paths and moves to the downloaded copy only once
// its catalogue has been read and checked. Every early return therefore leaves a complete
// location.
AIModelManager::CatalogueLocation AIModelManager::locateCatalogue(int categoryId) {
    auto app = IModelApplication::Current();
    const std::string sub = modelSubFolder(categoryId, true).toStdString();
    CatalogueLocation location;
    location.shippedFolder = app->ProgramFolder() + "/model/" + sub;
    location.configFolder = location.shippedFolder;
    location.recordsFolder = location.shippedFolder;
    const std::string modelPath = app->ModelPath();
    if (modelPath.empty() || sub.empty()) return location;
    const std::string copy = modelPath + "/" + sub;
    if (!diropt::Exists(copy + "/config.json")) return location;
    CatalogueProbe probe;
    bool usable = false;
    // This text is logged when loading succeeds but a name fails the check; an exception replaces
    // it with its own message.
    std::string reason = "file names that are not plain names";
    try {
        probe.Load(copy + "/config.json");
        usable = probe.namesArePlain();
    } catch (const std::exception& error) {
        probe.CloseFile();
        reason = error.what();
    }
    if (!usable) {
        LOG_WARN("[ModelManager]Downloaded catalogue %s refused (%s), the shipped one is used",
                 (copy + "/config.json").c_str(), reason.c_str());
        return location;
    }
    location.configFolder = copy;
    // The records move on their own: a downloaded config.json without an updateinfo.json beside it
    // is paired with the shipped records.
    if (diropt::Exists(copy + "/updateinfo.json")) location.recordsFolder = copy;
    return location;
}

// ---------------------------------------------------------------------------------------------
// Registry

AIModelManager::AIModelManager()
    : QObject(nullptr),
      bulkFactory([]() -> std::unique_ptr<BulkModelDownloader> { return std::make_unique<EngineBulkModelDownloader>(); }) {}

// Shuts down in a fixed order: the relays close, the managers' downloads are cancelled and their
// loading stopped, the bulk thread is cancelled and joined, and the table is emptied last.
AIModelManager::~AIModelManager() {
    {
        // The exclusive lock waits for relays that are forwarding right now, since they hold it
        // shared. Relays that start later see the flag and return before they touch this object.
        std::unique_lock<std::shared_mutex> lock(*relayMutex);
        *registryClosing = true;
    }
    for (auto& [name, entry] : getModelManagers())
        if (auto manager = std::dynamic_pointer_cast<ModelManager>(entry.manager)) manager->requestCancelDownload(false);
    stopManagers();
    // A bulk run that waits on its engine ends only when cancelled.
    cancelRequested = true;
    // The flag stops the run between steps and the signal ends an event loop that is already
    // waiting, so both are needed before the join below.
    emit cancel_download_allmodels();
    {
        std::lock_guard<std::mutex> lock(bulkMutex);
        if (bulkThread.joinable()) {
            // A thread that joins itself gets an exception, and destroying a joinable std::thread
            // ends the program, so the handle is detached in this case.
            if (bulkThread.get_id() == std::this_thread::get_id()) {
                LOG_ERROR("[ModelManager]Bulk download thread cannot join itself");
                bulkThread.detach();
            } else {
                bulkThread.join();
            }
        }
    }
    std::unique_lock<std::shared_mutex> lock(tableMutex);
    categories.clear();
}

// Forwards each manager signal to the signal of the same name here. The manager is also the
// context object, so the connections go away with it.
void AIModelManager::relay(ModelManager* manager) {
    // The lambdas hold their own references to the flag and the mutex, because a manager can
    // outlive the registry and still emit.
    auto closing = registryClosing;
    auto guard = relayMutex;
    auto forward = [this, closing, guard](auto emitter) {
        return [this, closing, guard, emitter](auto... args) {
            // The lock is held during the emit, so the destructor cannot go on while a signal is
            // being delivered. A directly connected slot must therefore not destroy the registry,
            // as that would wait for its own lock.
            std::shared_lock<std::shared_mutex> lock(*guard);
            if (closing->load()) return;
            (this->*emitter)(args...);
        };
    };
    // Direct connections run on the thread that emits, so slots connected directly to the
    // registry's signals run there too.
    const auto direct = Qt::DirectConnection;
    connect(manager, &ModelManager::sig_modelkey_not_correct, manager, forward(&AIModelManager::sig_modelkey_not_correct), direct);
    connect(manager, &ModelManager::sig_model_loaded, manager, forward(&AIModelManager::sig_model_loaded), direct);
    connect(manager, &ModelManager::sig_model_downloaded, manager, forward(&AIModelManager::sig_model_downloaded), direct);
    connect(manager, &ModelManager::sig_model_download_process, manager, forward(&AIModelManager::sig_model_download_process), direct);
    connect(manager, &ModelManager::sig_model_download_error, manager, forward(&AIModelManager::sig_model_download_error), direct);
    connect(manager, &ModelManager::sig_model_all_downloaded, manager, forward(&AIModelManager::sig_model_all_downloaded), direct);
    connect(manager, &ModelManager::download_process_finished, manager, forward(&AIModelManager::download_process_finished), direct);
    connect(manager, &ModelManager::sig_singlefile_process, manager, forward(&AIModelManager::sig_singlefile_process), direct);
    connect(manager, &ModelManager::sig_download_speed, manager, forward(&AIModelManager::sig_download_speed), direct);
    connect(manager, &ModelManager::sig_download_finished, manager, forward(&AIModelManager::sig_download_finished), direct);
    connect(manager, &ModelManager::sig_download_log, manager, forward(&AIModelManager::sig_download_log), direct);
}

// Connects the relays before configureManager runs, so signals emitted during configuration are
// already forwarded. Without an owner the manager is neither relayed nor configured.
std::shared_ptr<ModelManager> ModelManager::create(AIModelManager* owner, const std::string& category) {
    auto manager = std::make_shared<ModelManager>(category, true, nullptr);
    if (owner) {
        owner->relay(manager.get());
        if (owner->configureManager) owner->configureManager(*manager);
    }
    return manager;
}

// Turns an exception from construction or configuration into a log line and a null pointer, so one
// broken category does not stop the others.
std::shared_ptr<ModelManager> AIModelManager::makeManager(const std::string& category) {
    try {
        return ModelManager::create(this, category);
    } catch (const std::exception& error) {
        LOG_ERROR("[ModelManager]Init model manager %s failed: %s", category.c_str(), error.what());
        return nullptr;
    }
}

// The function runs inside createModelManagers and initModelManagers while tableMutex is held
// exclusively. It must not call registry methods that lock the table, such as getModelManager,
// because the mutex is not recursive.
void AIModelManager::setDownloadTaskFactory(std::function<void(ModelManager&)> configure) {
    configureManager = std::move(configure);
}

void AIModelManager::createModelManagers(const QString& device, const std::vector<std::string>& list) {
    if (list.empty()) {
        CLogLog1(LOGLEVEL_FAIL, __FILE_NAME__, __LINE__, "AI model functions is empty, can't continue!!!");
        return;
    }
    std::unique_lock<std::shared_mutex> lock(tableMutex);
    // The device name starts out empty, so an empty device counts as unchanged and creates
    // nothing.
    if (device == deviceName) return;
    deviceName = device;
    for (const std::string& category : list) {
        auto manager = makeManager(category);
        if (!manager) {
            LOG_ERROR("[ModelManager]Init model manager %s failed", category.c_str());
            // A category that fails here gets no new entry in the table, unlike in
            // initModelManagers, where the entry stays with a null manager.
            continue;
        }
        const int platform = platformForCategory(category, device);
        if (category.empty())
            CLogLog1(LOGLEVEL_FAIL, __FILE_NAME__, __LINE__, "can't get model catgory for function: %s", category.c_str());
        categories[category] = ManagerEntry{category, platform, manager};
        LOG_INFO("[ModelManager]Create model manager on platform %s for (function %s, device %s)",
                 platformNames().at(platform).c_str(), category.c_str(), device.toUtf8().constData());
    }
}

// Re-targets the existing categories to another device and returns whether any entry was renewed.
// An unchanged device returns false at once, even with force.
bool AIModelManager::initModelManagers(const QString& device, bool force) {
    {
        std::shared_lock<std::shared_mutex> lock(tableMutex);
        if (device == deviceName) return false;
    }
    // Must run between the two locks: stopManagers takes tableMutex shared through
    // getModelManagers and would block against an exclusive lock held by this thread.
    stopManagers();
    if (force) LoadedModelCache::Instance().Clear();
    std::unique_lock<std::shared_mutex> lock(tableMutex);
    deviceName = device;
    // The copy keeps the replaced managers alive until the loop is over, even if nobody else holds
    // them.
    const auto old = categories;
    bool changed = false;
    for (auto& [category, entry] : categories) {
        const int platform = platformForCategory(category, device);
        // Without force only a changed platform costs a new manager. Going from a usable Intel GPU
        // to a usable NVIDIA device moves super_resolution from 2 to 3, while yolo stays on 0 and
        // keeps its manager.
        if (force || platform != entry.platform) {
            auto manager = makeManager(category);
            if (!manager) LOG_ERROR("[ModelManager]Init model manager %s failed", category.c_str());
            entry.platform = platform;
            entry.manager = manager;
            LOG_INFO("[ModelManager]Create model manager on platform %s for (function %s, device %s)",
                     platformNames().at(platform).c_str(), category.c_str(), device.toUtf8().constData());
            changed = true;
        } else {
            LOG_INFO("[ModelManager]%s model manager for %s don't need update.", category.c_str(),
                     device.toUtf8().constData());
        }
    }
    return changed;
}

// Returns null both for an unknown category and for an entry whose manager could not be made.
std::shared_ptr<ModelManager> AIModelManager::getModelManager(const std::string& category) {
    std::shared_lock<std::shared_mutex> lock(tableMutex);
    auto found = categories.find(category);
    return found == categories.end() ? nullptr : std::dynamic_pointer_cast<ModelManager>(found->second.manager);
}

// Returns a copy whose shared pointers keep the managers alive, so callers can loop without the
// lock while initModelManagers swaps entries.
std::map<std::string, AIModelManager::ManagerEntry> AIModelManager::getModelManagers() {
    std::shared_lock<std::shared_mutex> lock(tableMutex);
    return categories;
}

// Stops at the first manager with a gap. Entries without a manager are skipped, so an empty table
// counts as complete.
bool AIModelManager::hasAllLocalModels() {
    for (auto& [name, entry] : getModelManagers()) {
        auto manager = std::dynamic_pointer_cast<ModelManager>(entry.manager);
        std::vector<std::string> missing;
        if (manager && !manager->checkLocalCoverage(missing)) return false;
    }
    return true;
}

// One key for which checkModelKey returns true is enough; the remaining keys are not looked at.
bool AIModelManager::managerNeedsDownload(ModelManager& manager) {
    for (const std::string& key : manager.allModelKeys())
        if (manager.checkModelKey(key, true)) return true;
    return false;
}

bool AIModelManager::needDownloadModels() {
    IModelApplication::Current()->ApplyNetworkProxy();
    // The check looks at the files on this computer only: the network step (1) is the download's.
    for (auto& [name, entry] : getModelManagers()) {
        auto manager = std::dynamic_pointer_cast<ModelManager>(entry.manager);
        if (manager && managerNeedsDownload(*manager)) {
            // The step is reported exactly once, here on the first hit or below when nothing is
            // needed.
            emit download_process_finished(2);
            return true;
        }
    }
    emit download_process_finished(2);
    return false;
}

// Joins the managers' answers in the alphabetical order of the categories. A key that two managers
// both return appears twice.
std::vector<std::string> AIModelManager::filterValidModelKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> result;
    for (auto& [name, entry] : getModelManagers()) {
        auto manager = std::dynamic_pointer_cast<ModelManager>(entry.manager);
        if (!manager) continue;
        for (const std::string& key : manager->listModelsToDownload(keys)) result.push_back(key);
    }
    return result;
}

// Reaches the managers' own downloads only; a bulk run is cancelled by cancelAllDownloads.
void AIModelManager::cancelDownload(bool log) {
    for (auto& [name, entry] : getModelManagers())
        if (auto manager = std::dynamic_pointer_cast<ModelManager>(entry.manager)) manager->requestCancelDownload(log);
}

void AIModelManager::cancelAllDownloads() {
    // Set before the signal, so a worker that has not yet entered its event loop finds the flag,
    // and one that is already waiting gets the quit.
    cancelRequested = true;
    emit cancel_download_allmodels();
}

void AIModelManager::stopManagers() {
    for (auto& [name, entry] : getModelManagers())
        if (auto manager = std::dynamic_pointer_cast<ModelManager>(entry.manager)) manager->stopLoading();
}

// To be set before a run starts, as the worker reads it without a lock. An empty factory makes the
// run end with "no download engine".
void AIModelManager::setBulkDownloaderFactory(BulkFactory factory) {
    bulkFactory = std::move(factory);
}

// ---------------------------------------------------------------------------------------------
// Bulk download

void AIModelManager::downloadDeviceModels(int downloadThreadsCount) {
    IModelApplication::Current()->ApplyNetworkProxy();
    std::lock_guard<std::mutex> lock(bulkMutex);
    // A second call blocks until the earlier run has ended. Called on the worker itself, for
    // example from a slot connected directly to one of its signals, it throws instead of waiting
    // for itself.
    if (bulkThread.joinable()) {
        if (bulkThread.get_id() == std::this_thread::get_id())
            throw std::runtime_error("downloadDeviceModels: a run cannot join itself");
        bulkThread.join();
    }
    // The sum over all categories is taken before the thread starts, so progress has one fixed
    // total for the whole run.
    int64_t grandTotal = 0;
    for (auto& [name, entry] : getModelManagers()) {
        if (cancelRequested || downloadFailed) break;
        auto manager = std::dynamic_pointer_cast<ModelManager>(entry.manager);
        if (!manager) continue;
        for (const std::string& key : manager->listModelsToDownload(manager->allModelKeys()))
            grandTotal += static_cast<int64_t>(manager->recordedSize(key));
    }
    auto task = std::make_unique<DeviceDownloadTask>();
    task->downloadThreadsCount = downloadThreadsCount;
    task->grandTotal = grandTotal;
    task->registry = this;
    // The lambda is mutable because the task is moved out of its capture.
    bulkThread = std::thread([this, t = std::move(task)]() mutable { downloadAllModels(std::move(t)); });
}

// Body of the bulk thread. Each category that needs files gets its own engine and event loop, and
// the next one starts only after that loop has ended. A failure or a cancel skips the remaining
// categories.
void AIModelManager::downloadAllModels(std::unique_ptr<DeviceDownloadTask> task) {
    std::atomic<int64_t> doneBytes{0};
    auto app = IModelApplication::Current();
    for (auto& [category, entry] : getModelManagers()) {
        if (cancelRequested || downloadFailed) break;
        auto manager = std::dynamic_pointer_cast<ModelManager>(entry.manager);
        if (!manager || !managerNeedsDownload(*manager)) continue;
        // Loop and engine are both created on this thread, so the queued DownloadAllModel call is
        // carried out inside loop.exec(). The cancel signal is connected before the flag is
        // checked below, so a cancel in between is not lost.
        QEventLoop loop;
        connect(this, &AIModelManager::cancel_download_allmodels, &loop, &QEventLoop::quit);
        std::unique_ptr<BulkModelDownloader> engine = bulkFactory ? bulkFactory() : nullptr;
        if (!engine) {
            LOG_ERROR("[ModelManager]Download all models error, because %s", "no download engine");
            emit sig_model_download_error("no download engine");
            downloadFailed = true;
            break;
        }
        std::atomic<int64_t> categoryBytes{0};
        // Queued, so that quit runs on the thread that owns the loop, whichever thread the
        // engine's signal comes from.
        auto quit = [&loop]() { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); };
        const int64_t grandTotal = task->grandTotal;
        const auto direct = Qt::DirectConnection;
        connect(engine.get(), &BulkModelDownloader::sig_task_all_done, engine.get(), [&, quit]() {
            doneBytes += categoryBytes.load();
            quit();
        }, direct);
        connect(engine.get(), &BulkModelDownloader::sig_task_error, engine.get(), [&, quit](QString, QString error) {
            LOG_ERROR("[ModelManager]Download all models error, because %s", error.toUtf8().constData());
            emit sig_model_download_error(error);
            downloadFailed = true;
            quit();
        }, direct);
        connect(engine.get(), &BulkModelDownloader::sig_task_process, engine.get(),
                [&, grandTotal](QString, int, qint64 cur, qint64 total) {
                    // Adds the finished categories to the current one. After a first category of
                    // 300 bytes, 50 bytes of the second are reported as 350 of the grand total.
                    emit sig_model_download_process(doneBytes.load() + cur, grandTotal);
                    // Remembers the category's latest total, which sig_task_all_done then adds to
                    // doneBytes.
                    categoryBytes = total;
                }, direct);
        connect(engine.get(), &BulkModelDownloader::sig_singlefile_process, this, &AIModelManager::sig_singlefile_process, direct);
        connect(engine.get(), &BulkModelDownloader::sig_single_speed, this, &AIModelManager::sig_download_speed, direct);
        connect(engine.get(), &BulkModelDownloader::sig_download_log, this, &AIModelManager::sig_download_log, direct);
        // Polls every 100 ms until addresses are there, the fetch has ended or the run is
        // cancelled. If the fetch found nothing, the engine is started with an empty list.
        while (app->ModelsBaseUrls().empty() && !logUrlsFetched && !cancelRequested)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QStringList baseUrls;
        for (const std::string& url : app->ModelsBaseUrls()) baseUrls << QString::fromStdString(url);
        // The versioned folder is used for the server side and the plain one for the local side,
        // for example "yolo_v2" and "yolo".
        const QString subUrl = modelSubFolderByName(category, true);
        const QString subPath = modelSubFolderByName(category, false);
        const QString except = app->ShowV2Model() ? QString() : QString("v2");
        if (!cancelRequested) {
            QMetaObject::invokeMethod(engine.get(), "DownloadAllModel", Qt::QueuedConnection, Q_ARG(QStringList, baseUrls),
                                      Q_ARG(QString, subUrl), Q_ARG(QString, subPath),
                                      Q_ARG(QString, QString::fromStdString(app->ModelPath())),
                                      Q_ARG(int, task->downloadThreadsCount), Q_ARG(QString, except));
            if (!cancelRequested) loop.exec();
        }
        // The handlers refer to locals of this loop pass, so they are cut off before the engine is
        // destroyed.
        engine->disconnect();
        engine.reset();
    }
    // A cancelled or failed run is no completed one.
    if (!downloadFailed && !cancelRequested) emit sig_model_all_downloaded();
    emit sig_download_finished();
    // Reset at the end and not at the start, so a cancel that arrives before the thread gets going
    // still counts for this run.
    cancelRequested = false;
    downloadFailed = false;
}
