#include "tests/inference/modelmanager/ModelTestSupport.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QFile>

#include "src/inference/modelmanager/IModelApplication.h"
#include "src/inference/modelmanager/LoadedModelCache.h"
#include "src/foundation/log/CLog.h"
#include "src/foundation/utils/JsonConfigurations.h"
#include "src/platform/lzma/LzmaTask.h"
#include "src/platform/lzma/LzmaThread.h"

namespace mmtest {

ModelEnv::ModelEnv() {
    // The process id separates test programs running at once, and the counter separates
    // environments within one program.
    static std::atomic<int> counter{0};
    root = std::filesystem::path(::testing::TempDir()) /
           ("pm_models_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Process ids are reused, so a crashed earlier run may have left a folder of the same name.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "program");
    std::filesystem::create_directories(root / "data");
    program = (root / "program").string();
    modelPath = (root / "data" / "model").string();
    store = CJsonConfigurations::Create();
    store->Load((root / "data" / "config.json").string());
    store->SetString("MODEL_PATH", modelPath);
    store->SetBool("UseLocalModelOnly", true);
    store->SetBool("showV2Model", true);
    app = std::make_shared<ConfigModelApplication>(store, program);
    IModelApplication::Install(app);
    LoadedModelCache::Instance().Clear();
}

ModelEnv::~ModelEnv() {
    IModelApplication::Install(nullptr);
    LoadedModelCache::Instance().Clear();
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// Pointers copied from `app` before this call still refer to the old application. The destructor
// removes only `root`, so a folder from elsewhere is left in place.
void ModelEnv::UseProgramFolder(const std::string& folder) {
    program = folder;
    app = std::make_shared<ConfigModelApplication>(store, program);
    IModelApplication::Install(app);
}

void ModelEnv::SetBool(const std::string& key, bool value) {
    store->SetBool(key, value);
}

void ModelEnv::SetUrls(const std::vector<std::string>& urls) {
    store->SetStringList("MODELS_BASE_URLS", urls);
}

std::string ModelEnv::CatalogueFolder(const std::string& versionedFolder) const {
    return program + "/model/" + versionedFolder;
}

void ModelEnv::WriteCatalogue(const std::string& versionedFolder, const std::string& config, const char* records) {
    const std::string folder = CatalogueFolder(versionedFolder);
    std::filesystem::create_directories(folder);
    WriteText(folder + "/config.json", config);
    // Null leaves an updateinfo.json from an earlier call as it is; it does not delete it.
    if (records) WriteText(folder + "/updateinfo.json", records);
}

void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps line ends unchanged, so the file size equals text.size() and can be
    // compared with a record.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string MakePackage(const std::string& source, const std::string& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    // The work folder lies inside the target folder, so the rename below stays on one file system.
    const std::string work = folder + "/.work_" + name;
    std::filesystem::create_directories(work);
    auto task = std::make_shared<LzmaTask>(source, work, 0);
    LzmaThread job;
    std::atomic<uint64_t> counter{0};
    job.Run(task, &counter, nullptr);
    // The job uses `counter` on this stack frame, and the error and package name are read next, so
    // it must have ended here.
    job.Join();
    EXPECT_EQ(job.Error(), "");
    const std::string target = folder + "/" + name + ".brp";
    std::filesystem::rename(work + "/" + task->packageName + ".brp", target);
    std::filesystem::remove_all(work);
    return target;
}

std::string Md5Lower(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // A file that can't be opened gives an empty string, not the hash of empty data.
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex().toStdString();
}

std::string HexSize(uint64_t size) {
    char text[32];
    std::snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(size));
    return text;
}

// Both statics outlive a test, so a test that counts starts has to set its own starting value.
int ScriptedTask::started = 0;
QStringList ScriptedTask::lastServers;

void ScriptedTask::Start() {
    ++started;
    lastServers = servers;
    if (mode == Mode::Succeed) {
        // The files are written before any signal, so a receiver of the success signal already
        // finds them.
        for (const auto& file : files) WriteText(savePath.toStdString() + "/" + file.name, bytes);
        emit sig_task_process(QString(), 0, static_cast<qlonglong>(bytes.size()), static_cast<qlonglong>(bytes.size()));
        emit sig_task_success(QString());
    } else if (mode == Mode::Error) {
        emit sig_task_error("scripted failure");
    }
    // Stall: nothing until a cancel ends the wait.
}

}  // namespace mmtest
