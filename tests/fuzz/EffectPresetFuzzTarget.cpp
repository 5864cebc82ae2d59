// Fuzz entry of the effect preset readers: the input becomes, in a scratch user preset folder, the
// preset's entity file, then the arrangement file, and the folder is loaded the way an effect's
// preset list is. Every input gives a set (possibly empty) without a crash; each loaded preset has a
// uuid and a value, splits into setting presets, and writes out as an object that reads into a new
// preset to the same text. Loading writes nothing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/EffectPresetLoader.h"
#include "src/model/effectmodel/Attribute/EffectPreset.h"
#include "src/model/pluginitems/PluginItemSet.h"
#include "tests/fuzz/FuzzSupport.h"
#include "src/foundation/utils/Serialization.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntry = "fuzz_effect_presets";
constexpr const char* kKey = "video/effect";

void Require(bool condition, const char* what) {
    fuzzsupport::Require(condition, kEntry, what);
}

void LoadAndCheck(const fs::path& root) {
    const std::vector<std::string> before = fuzzsupport::ListTree(root);
    EffectPresetLoader loader("de", "", root.string(), kKey);
    PluginItemSet* set = loader.GetItemSet();
    Require(set != nullptr, "the loader answers a set");
    set->ForEachItem([&](const std::shared_ptr<PluginItem>& item) {
        auto preset = std::dynamic_pointer_cast<EffectPreset>(item);
        Require(preset != nullptr, "every item is an effect preset");
        Require(!preset->uuid.empty(), "a loaded preset has a uuid");
        (void)preset->GetSettingPresets();

        rapidjson::Document document;
        const std::string text = JsonToString(preset->Serialize(document));
        rapidjson::Document reread;
        reread.Parse(text.c_str(), text.size());
        Require(!reread.HasParseError() && reread.IsObject(), "a preset writes out as an object");
        EffectPreset copy;
        Require(copy.Unserialize("de", reread), "what a preset wrote reads into a new one");
        rapidjson::Document again;
        Require(JsonToString(copy.Serialize(again)) == text, "the copy writes out the same text");
        return false;
    });
    Require(fuzzsupport::ListTree(root) == before, "loading writes nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::QuietLog();
    fuzzsupport::ScratchFolder scratch("pm-fuzz-presets");
    const fs::path folder = scratch.Path() / kKey;
    fs::create_directories(folder / "entity");
    static const std::string arrangement =
        "[{\"title\": \"t\", \"child\": [{\"type\": \"res\", \"res\": \"p\"}],"
        " \"group\": [{\"type\": \"group\", \"title\": \"g\", \"child\": [{\"res\": \"p\"}]}]}]";
    static const std::string entity =
        "{\"uuid\": \"u\", \"name\": \"p\", \"value\": {\"Opacity\": {\"value\": 0.5}}}";
    const auto bytes = [](const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); };

    fuzzsupport::WriteFile(folder / "configure.json", bytes(arrangement), arrangement.size());
    fuzzsupport::WriteFile(folder / "entity" / "p.json", data, size);
    LoadAndCheck(scratch.Path());

    fuzzsupport::WriteFile(folder / "entity" / "p.json", bytes(entity), entity.size());
    fuzzsupport::WriteFile(folder / "configure.json", data, size);
    LoadAndCheck(scratch.Path());
    return 0;
}
