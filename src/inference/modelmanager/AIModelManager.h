#pragma once
// The registry of the model managers: one ModelManager per category with the platform that runs
// the category on the chosen device. It relays the managers' signals, answers whether the local
// packages are complete, cancels downloads, re-targets the managers when the device changes and
// runs the bulk download of a device's models. Its static part names categories, platforms and
// model folders and picks the catalogue folder every reader uses.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>

#include "src/inference/modelmanager/ModelCategoryInfo.h"

class ModelManager;
class BulkModelDownloader;

// The record handed to the bulk-download thread.
struct DeviceDownloadTask {
    int downloadThreadsCount = 1;
    int64_t grandTotal = 0;
    class AIModelManager* registry = nullptr;
};

class AIModelManager : public QObject {
    Q_OBJECT
public:
    using ManagerEntry = ModelCategoryInfo;

    AIModelManager();
    ~AIModelManager() override;

    // ---- Categories, platforms and folders ----
    static const std::map<std::string, int>& categoryIds();
    static const std::map<int, std::string>& categoryNames();
    static const std::map<int, std::string>& platformNames();
    static const std::map<std::string, std::string>& platformAliases();
    static std::string categoryModelFolder(const std::string& category);
    static int matchDeviceName(int categoryId, const QString& deviceName);
    static int platformForCategory(const std::string& category, const QString& deviceName);
    static QString modelSubFolder(int categoryId, bool versioned);
    static QString modelSubFolderByName(const std::string& category, bool versioned);
    // Set when the application's server-address fetch ended (whatever it found).
    static std::atomic<bool> logUrlsFetched;
    static void onLogUrlsFetched();

    // A catalogue file name must be one plain name: not empty, ".", "..", no "/", "\\" or control
    // character.
    static bool isPlainFileName(const std::string& name);
    // The folders config.json and updateinfo.json are read from: MODEL_PATH + "/" + the versioned
    // folder when a config.json there reads as a catalogue passing the name check (WARN naming it
    // otherwise), else the program's "model/" folder; updateinfo.json from the chosen folder when
    // one lies there, else from the program's.
    struct CatalogueLocation {
        std::string configFolder;
        std::string recordsFolder;
        std::string shippedFolder;
    };
    static CatalogueLocation locateCatalogue(int categoryId);

    // ---- The registry ----
    void createModelManagers(const QString& device, const std::vector<std::string>& categories);
    bool initModelManagers(const QString& device, bool force);
    std::shared_ptr<ModelManager> getModelManager(const std::string& category);
    std::map<std::string, ManagerEntry> getModelManagers();
    bool hasAllLocalModels();
    bool needDownloadModels();
    std::vector<std::string> filterValidModelKeys(const std::vector<std::string>& keys);
    void cancelDownload(bool log);
    void cancelAllDownloads();
    void stopManagers();
    // Fetches every missing or outdated model of every category on a worker thread.
    void downloadDeviceModels(int downloadThreadsCount);
    void downloadAllModels(std::unique_ptr<DeviceDownloadTask> task);
    // Where the bulk downloads of one category come from (the update engine's task manager).
    using BulkFactory = std::function<std::unique_ptr<BulkModelDownloader>()>;
    void setBulkDownloaderFactory(BulkFactory factory);
    // Replaces the factory used for managers made from now on (tests: scripted tasks).
    void setDownloadTaskFactory(std::function<void(ModelManager&)> configure);
    bool isClosing() const { return registryClosing->load(); }

signals:
    void cancel_download_allmodels();
    void sig_modelkey_not_correct(QString key);
    void sig_model_loaded(QString key);
    void sig_model_downloaded(QString key);
    void sig_model_download_process(qint64 cur, qint64 total);
    void sig_model_download_error(QString error);
    void sig_model_all_downloaded();
    void download_process_finished(int process);
    void sig_singlefile_process(QString file, qint64 cur, qint64 total);
    void sig_download_speed(QString file, qint64 realSpeed, qint64 avgSpeed);
    void sig_download_finished();
    void sig_download_log(int level, QString log);

private:
    friend class ModelManager;
    // Connects the manager's signals to this registry's, stopping once destruction began.
    void relay(ModelManager* manager);
    std::shared_ptr<ModelManager> makeManager(const std::string& category);
    bool managerNeedsDownload(ModelManager& manager);

    std::shared_mutex tableMutex;
    std::map<std::string, ManagerEntry> categories;
    QString deviceName;
    std::mutex bulkMutex;
    std::thread bulkThread;
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> downloadFailed{false};
    // Shared with the relays, which may still run on manager threads while the registry goes.
    std::shared_ptr<std::atomic<bool>> registryClosing = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::shared_mutex> relayMutex = std::make_shared<std::shared_mutex>();
    BulkFactory bulkFactory;
    std::function<void(ModelManager&)> configureManager;
};
