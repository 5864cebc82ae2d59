#pragma once
// A program folder and a data folder made in a temporary directory for the model-management
// tests: catalogues and records written as text, packages made with the package job, and the
// application's view installed over a config.json in the data folder.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "src/inference/modelmanager/ConfigModelApplication.h"
#include "src/inference/modelmanager/ModelDownloadTask.h"
#include "tests/support/LogCapture.h"

class CJsonConfigurations;

namespace mmtest {

using LogCapture = testsupport::LogCapture;

class ModelEnv {
public:
    ModelEnv();
    ~ModelEnv();
    std::string program;    // program folder (holds model/<versioned folder>)
    std::string modelPath;  // MODEL_PATH
    std::shared_ptr<CJsonConfigurations> store;
    std::shared_ptr<ConfigModelApplication> app;

    void SetBool(const std::string& key, bool value);
    void SetUrls(const std::vector<std::string>& urls);
    // Writes config.json (and updateinfo.json unless `records` is null) into the program's
    // catalogue folder of a versioned sub-folder.
    void WriteCatalogue(const std::string& versionedFolder, const std::string& config, const char* records);
    std::string CatalogueFolder(const std::string& versionedFolder) const;
    // Reads the catalogues from another program folder (the build's, with the shipped models).
    void UseProgramFolder(const std::string& folder);

private:
    std::filesystem::path root;
};

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
// Packs one file into `folder` as "<name>.brp" and returns the package path.
std::string MakePackage(const std::string& source, const std::string& folder, const std::string& name);
std::string Md5Lower(const std::string& path);
std::string HexSize(uint64_t size);

// A download task that does what it is told: succeed (writing the given bytes to the target),
// fail, report an error, or stall until it is deleted.
class ScriptedTask : public ModelDownloadTask {
    Q_OBJECT
public:
    enum class Mode { Succeed, Error, Stall };
    ScriptedTask(Mode mode, std::string bytes) : mode(mode), bytes(std::move(bytes)) {}
    void SetServers(const QStringList& list) override { servers = list; }
    void SetSavePath(const QString& folder) override { savePath = folder; }
    void AddFiles(const std::vector<FileRecord>& list, int, bool appendExtension) override {
        files = list;
        if (appendExtension)
            for (auto& f : files) f.name += ".brp";
    }
    static int started;
    static QStringList lastServers;

public slots:
    void Start() override;

private:
    Mode mode;
    std::string bytes;
    QStringList servers;
    QString savePath;
    std::vector<FileRecord> files;
};

}  // namespace mmtest
