#pragma once
// The manager of one model category on the platform chosen for the current device: reads the
// category's catalogue and CRC records, tells which packages in the model folder are present and
// current, and answers a model request with an unpacked model from the cache, the local package
// or a download. Requests run on model-loading threads and block them; cancels come from the UI
// thread. Failures are log lines plus `lastError`, never exceptions.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QMetaType>
#include <QObject>
#include <QString>

#include "src/inference/modelmanager/ModelCrcCheck.h"
#include "src/inference/modelmanager/ModelDownloadTask.h"
#include "src/inference/modelmanager/CustomModelSource.h"
#include "src/inference/modelmanager/ModelInfoJson.h"

class RealModelFile;

enum ModelError { None = 0, DownloadFailed = 1, LoadFailed = 2, InvalidKey = 3 };
// Model errors cross threads in queued signals.
Q_DECLARE_METATYPE(ModelError)

class ModelManager : public QObject, public ModelInfoJson, public CustomModelSource {
    Q_OBJECT
public:
    ModelManager(const std::string& category, bool load, QObject* parent = nullptr);
    ~ModelManager() override;

    // The registry's factory: a loaded manager whose signals are relayed by `owner`.
    static std::shared_ptr<ModelManager> create(class AIModelManager* owner, const std::string& category);

    bool init(int categoryId);
    // Reads config.json and updateinfo.json of `folder`.
    bool reload(const QString& folder);

    std::vector<std::string> getOptions() override;
    std::vector<std::string> getOptionValues(const std::string& name) override;
    std::vector<std::string> getModels() override;
    std::shared_ptr<ModelFile> requestModel(const std::string& key) override;
    std::string getModelFile(const std::string& key) override;
    std::string getDefaultValue(const std::string& option) override;
    // The key's package is in the model folder (whatever its records say).
    bool isModelPresent(const std::string& key) override;
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // A custom style's title is the name its user gave it.
    std::string getTitle(const std::string& name, const std::string& prefix, const std::string& variant) override;

    // The user's own models beside the catalogue: `custom` lists custom keys only (and tells their
    // facts as a CustomModelSource); its keys join the styles, scales and keys, and answer requests
    // and presence checks, never a download. A custom style named as a catalogue style is left out.
    // Null removes them.
    void setCustomModels(std::shared_ptr<ModelInfo> custom);
    bool customEntry(const std::string& key, CustomModelEntry& entry) const override;
    std::vector<CustomModelEntry> customEntries() const override;
    std::string lastRefusal() const override;

    bool isValid() const { return valid; }
    int getLastError() const { return lastError; }
    int getCategoryId() const { return categoryId; }
    bool isKnownKey(const std::string& key);
    bool checkModelKey(const std::string& key, bool compareRecords);
    std::vector<std::string> listLocalModels(bool compareRecords);
    std::vector<std::string> listModelsToDownload(const std::vector<std::string>& keys);
    std::vector<std::string> listScales(const std::string& name);
    bool checkLocalCoverage(std::vector<std::string>& missing);
    void deleteModelFiles(const std::string& text);
    bool hasModelFiles(const std::string& text);
    // Every catalogue key, whatever the visibility settings say.
    std::vector<std::string> allModelKeys();
    // The package path of a key; empty for an unknown key.
    std::string packagePath(const std::string& key);
    // The recorded size and CRC text of a key (0 / empty without a record).
    uint64_t recordedSize(const std::string& key);
    std::string recordedCrc(const std::string& key);

    void requestCancelDownload(bool log);
    // Cancels an unpack in progress, like a user's cancel of it.
    void stopLoading();

    static bool LoadModelFile(RealModelFile& file, const std::string& path);
    static bool ReadModelFile(RealModelFile& file, const std::string& path);
    std::shared_ptr<ModelFile> getCachedModel(const std::string& key);
    void cacheModel(const std::string& key, std::shared_ptr<ModelFile> model);

    // Where download tasks come from (default: the update engine's single-file task).
    void setDownloadTaskFactory(ModelDownloadTask::Factory factory);
    static ModelDownloadTask::Factory defaultDownloadTaskFactory();

signals:
    void sig_modelkey_not_correct(QString key);
    void sig_model_loaded(QString key);
    void sig_model_downloaded(QString key);
    void sig_model_download_process(qint64 cur, qint64 total);
    void cancel_download();
    void sig_model_download_error(QString error);
    void sig_model_all_downloaded();
    void download_process_finished(int process);
    void sig_singlefile_process(QString file, qint64 cur, qint64 total);
    void sig_download_speed(QString file, qint64 realSpeed, qint64 avgSpeed);
    void sig_download_finished();
    void sig_download_log(int level, QString log);

private:
    bool reloadFrom(const std::string& configFolder, const std::string& recordsFolder);
    void copyShippedPackages(const std::string& sourceFolder);
    void download(const std::string& key, const std::string& crc, int64_t size);
    bool hiddenV2(const std::string& key);
    std::string packagePathLocked(const std::string& key);
    std::vector<std::string> selectedStyleKeys(const std::string& text);
    void setLoadingFile(std::shared_ptr<RealModelFile> file);
    bool unpackInto(const std::shared_ptr<RealModelFile>& file, const std::string& path);

    // The custom catalogue when `key` is one of its keys (not shadowed by a catalogue style).
    std::shared_ptr<ModelInfo> customFor(const std::string& key) const;
    std::vector<CustomModelEntry> usableCustomEntries() const;

    std::recursive_mutex mutex;
    // Guards the two below; taken alone, never while waiting for `mutex`.
    mutable std::mutex customMutex;
    std::shared_ptr<ModelInfo> customModels;
    // The custom entries whose style the catalogue does not have (settled by setCustomModels).
    std::vector<CustomModelEntry> customUsable;
    bool valid = false;
    std::shared_ptr<ModelFile> currentModel;
    std::unique_ptr<ModelCrcCheck> crcRecords;
    std::atomic<int> lastError{0};
    int categoryId = 0;
    std::atomic<bool> cancelRequested{false};
    std::mutex loadingMutex;
    std::shared_ptr<RealModelFile> loadingFile;
    std::atomic<bool> busy{false};
    ModelDownloadTask::Factory taskFactory;
    // Wakes the server wait of a download at once on a cancel.
    std::mutex waitMutex;
    std::condition_variable waitChanged;
};
