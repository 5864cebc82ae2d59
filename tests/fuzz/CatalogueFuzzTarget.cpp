// Fuzz entry of the model catalogue as a model manager reads it from a catalogue folder: the
// input is "config.json", optionally followed by a line "--records--" and "updateinfo.json".
// Whatever the documents hold, a read either succeeds or is refused with the manager's error, and
// no catalogue entry can make the manager name, look at or delete a file outside its model folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QString>

#include "src/inference/modelmanager/ConfigModelApplication.h"
#include "src/inference/modelmanager/IModelApplication.h"
#include "src/inference/modelmanager/LoadedModelCache.h"
#include "src/inference/modelmanager/ModelManager.h"
#include "tests/fuzz/FuzzSupport.h"
#include "src/foundation/utils/JsonConfigurations.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntry = "fuzz_catalogue";
constexpr std::string_view kRecordsMark = "\n--records--\n";

void Require(bool condition, const char* what) {
    fuzzsupport::Require(condition, kEntry, what);
}

// Whether `path` names `folder` itself or something below it, with no ".." left after normalising.
bool Inside(const fs::path& folder, const std::string& path) {
    const fs::path normal = fs::path(path).lexically_normal();
    const fs::path relative = normal.lexically_relative(folder.lexically_normal());
    if (relative.empty()) return false;
    for (const auto& part : relative) {
        if (part == "..") return false;
    }
    return true;
}

bool Contains(const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& item : list) {
        if (item == text) return true;
    }
    return false;
}

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "fuzz_catalogue";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Application();
    fuzzsupport::QuietLog();
    fuzzsupport::ScratchFolder scratch("pm_fuzz_catalogue");
    const fs::path root = scratch.Path();
    const fs::path catalogue = root / "catalogue";
    const fs::path modelFolder = root / "data" / "model";
    fs::create_directories(catalogue);
    fs::create_directories(root / "program");
    fs::create_directories(modelFolder);

    // A file beside the model folder that a stray path would reach.
    const fs::path sentinel = root / "data" / "keep.brp";
    const uint8_t keep[] = {'k', 'e', 'e', 'p'};
    fuzzsupport::WriteFile(sentinel, keep, sizeof keep);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t mark = input.find(kRecordsMark);
    const std::string_view config = input.substr(0, mark);
    const std::string_view records =
        mark == std::string_view::npos ? std::string_view("{}") : input.substr(mark + kRecordsMark.size());
    fuzzsupport::WriteFile(catalogue / "config.json", reinterpret_cast<const uint8_t*>(config.data()), config.size());
    fuzzsupport::WriteFile(catalogue / "updateinfo.json", reinterpret_cast<const uint8_t*>(records.data()),
                           records.size());

    auto store = CJsonConfigurations::Create();
    store->Load((root / "data" / "config.json").string());
    store->SetString("MODEL_PATH", modelFolder.string());
    store->SetBool("UseLocalModelOnly", true);
    store->SetBool("showV2Model", true);
    IModelApplication::Install(std::make_shared<ConfigModelApplication>(store, (root / "program").string()));
    {
        // No catalogue ships in the empty program folder, so init reads nothing; the fuzzed folder
        // is read next, as a downloaded catalogue would be.
        ModelManager manager("super_resolution", true);
        manager.reload(QString::fromStdString(catalogue.string()));
        const std::vector<std::string> keys = manager.allModelKeys();
        for (const std::string& key : keys) {
            const std::string package = manager.packagePath(key);
            Require(Inside(modelFolder, package), "a package path stays inside the model folder");
            // A package on disk, so that the deletions below have something to remove.
            fs::create_directories(fs::path(package).parent_path());
            fuzzsupport::WriteFile(package, keep, sizeof keep);
            manager.listScales(key);
            manager.checkModelKey(key, true);
            manager.recordedSize(key);
            manager.recordedCrc(key);
            manager.hasModelFiles(key);
            manager.deleteModelFiles(key);
        }
        Require(manager.packagePath("").empty() || Contains(keys, ""), "an unknown key has no package");
        for (const std::string& option : manager.getOptions()) {
            for (const std::string& value : manager.getOptionValues(option)) {
                Require(Contains(manager.ModelInfoJson::getOptionValues(option), value),
                        "offered option values come from the catalogue");
            }
        }
        for (const std::string& style : manager.ModelInfoJson::getOptionValues("style")) {
            manager.hasModelFiles(style);
            manager.deleteModelFiles(style);
        }
        manager.listLocalModels(true);
        std::vector<std::string> missing;
        manager.checkLocalCoverage(missing);
        for (const std::string& key : manager.getModels()) {
            Require(Contains(keys, key), "visible models are catalogue models");
        }
    }
    IModelApplication::Install(nullptr);
    LoadedModelCache::Instance().Clear();
    Require(fuzzsupport::ReadFile(sentinel).size() == sizeof keep, "nothing outside the model folder is deleted");
    return 0;
}
