/*
 * Keeps one process-wide map from shader name to GLSL text, filled from the shadertexts groups on
 * first use and extended through Register. Lookup, registration and listing share one mutex.
 * Entries are never replaced or removed, which lets Find return a raw pointer that outlives its
 * lock.
 */
#include "src/gl/opengl/Shaders/ShaderSources.h"

#include <map>
#include <memory>
#include <mutex>

#include "src/gl/opengl/Shaders/ShaderTexts.h"

namespace {

// Texts are kept in nodes that never move, so the pointers handed out stay valid while others are added.
struct Catalogue {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<const std::string>> texts;

    // Takes no lock: it runs inside the initialisation of Instance's static, where C++ makes other
    // threads wait.
    Catalogue() {
        shadertexts::Catalogue joined;
        shadertexts::AddBaseSources(joined);
        shadertexts::AddInputTransformSources(joined);
        shadertexts::AddScaleSources(joined);
        shadertexts::AddFilterSources(joined);
        shadertexts::AddColorEditorSources(joined);
        for (auto& [name, text] : joined)
            texts.emplace(name, std::make_unique<const std::string>(std::move(text)));
    }
};

// Being a function-local static, the catalogue is also ready for a static initialiser elsewhere
// that runs before kJoinedAtStartUp.
Catalogue& Instance() {
    static Catalogue catalogue;
    return catalogue;
}

// Joins the sources during static initialisation, before any GL work.
[[maybe_unused]] const Catalogue& kJoinedAtStartUp = Instance();

}  // namespace

const char* ShaderSources::Find(const std::string& name) {
    Catalogue& catalogue = Instance();
    std::lock_guard<std::mutex> lock(catalogue.mutex);
    auto it = catalogue.texts.find(name);
    return it == catalogue.texts.end() ? nullptr : it->second->c_str();
}

bool ShaderSources::Register(const std::string& name, const std::string& text) {
    Catalogue& catalogue = Instance();
    std::lock_guard<std::mutex> lock(catalogue.mutex);
    return catalogue.texts.emplace(name, std::make_unique<const std::string>(text)).second;
}

// A copy in the map's sorted order; names registered later do not appear in it.
std::vector<std::string> ShaderSources::Names() {
    Catalogue& catalogue = Instance();
    std::lock_guard<std::mutex> lock(catalogue.mutex);
    std::vector<std::string> names;
    for (const auto& entry : catalogue.texts) names.push_back(entry.first);
    return names;
}

const char* ShaderSources::HdrColorFunctions() {
    return shadertexts::HdrColorFunctions();
}
