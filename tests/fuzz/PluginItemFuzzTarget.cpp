// Fuzz entry of the plug-in item readers: the input's bytes become, in a scratch item folder, the
// entity file, the arrangement file and the label file in turn, and the folder is loaded. Every
// input gives a set (possibly empty) without a crash; nothing outside the folder is touched, and
// a loaded item always has a uuid and an icon inside the entity folder or none.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "src/foundation/log/CLog.h"
#include "src/model/pluginitems/PluginItem.h"
#include "src/model/pluginitems/PluginItemSet.h"
#include "src/model/pluginoptions/PluginResItemLoader.h"

namespace fs = std::filesystem;

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_plugin_items: broken promise: %s\n", what);
        std::abort();
    }
}

void Write(const fs::path& path, const void* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void LoadAndCheck(const fs::path& folder) {
    PluginResItemLoader loader("de", folder.string(), "");
    auto set = loader.LoadAll();
    Require(set != nullptr, "LoadAll returns a set");
    std::string entityPrefix = folder.string() + "/entity/";
    set->ForEachItem([&](const std::shared_ptr<PluginItem>& item) {
        Require(!item->uuid.empty(), "a loaded item has a uuid");
        Require(item->icon.empty() || (item->icon.compare(0, entityPrefix.size(), entityPrefix) == 0 &&
                                       item->icon.find('/', entityPrefix.size()) == std::string::npos),
                "an icon stays in the entity folder");
        return false;
    });
    set->GetText("id", "key");
    set->GetDefaultText("key");
    set->FindEffectItem("e");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder = [] {
        CLogSetLogFunc([](const CLogRecord&) {});
        fs::path path = fs::temp_directory_path() / ("fuzz_plugin_items_" + std::to_string(getpid()));
        fs::remove_all(path);
        fs::create_directories(path / "entity");
        static const std::string scratch = path.string();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(scratch, ignored);
        });
        return path;
    }();
    static const std::string arrangement =
        "[{\"title\": \"t\", \"child\": [{\"type\": \"res\", \"res\": \"e\"}],"
        " \"group\": [{\"type\": \"group\", \"title\": \"g\", \"child\": [{\"res\": \"e\"}]}]}]";
    static const std::string entity = "{\"uuid\": \"u\", \"name\": \"e\", \"icon\": \"e.png\"}";

    fs::remove(folder / "translate.json");
    Write(folder / "configure.json", arrangement.data(), arrangement.size());
    Write(folder / "entity" / "e.json", data, size);
    LoadAndCheck(folder);

    Write(folder / "entity" / "e.json", entity.data(), entity.size());
    Write(folder / "configure.json", data, size);
    LoadAndCheck(folder);

    Write(folder / "translate.json", data, size);
    LoadAndCheck(folder);
    return 0;
}
