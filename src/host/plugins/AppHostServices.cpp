/*
 * Answers plug-ins' requests for the settings store, the text folders, the image open and free
 * functions and the default durations. Each service casts the untyped `param` to its own record
 * type, so the caller must pass the record that belongs to the service. The text folders are
 * worked out once and lent as pointers, while the function pair can be replaced at run time and is
 * therefore copied under a mutex.
 */
#include "src/host/plugins/AppHostServices.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "src/host/plugins/CNuvrelData.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/Logging.h"

namespace {

struct OpenImagePair {
    std::mutex mutex;
    StaticOpenImageFunctions functions;
};

// The pair is built on the first call, whether that comes from the setter or from the service, so
// neither depends on the order of static initialisation.
OpenImagePair& ThePair() {
    static OpenImagePair pair;
    return pair;
}

std::string ProgramFolder() {
    try {
        return diropt::CurrentPath();
    } catch (const std::exception& e) {
        LOG_WARN("the program's folder is unknown: %s", e.what());
        return {};
    }
}

// "$XDG_DATA_HOME/fonts", by default "~/.local/share/fonts"; "" when neither is known. A relative
// XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
std::string UserFontsFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // An empty XDG_DATA_HOME fails the '/' test as well and falls through to HOME.
    if (dataHome != nullptr && dataHome[0] == '/') return std::string(dataHome) + "/fonts";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/fonts";
    return {};
}

// Built once, on the first call (a thread-safe static), and kept for the process.
struct TextEffectTexts {
    TextEffectTexts() {
        const std::string program = ProgramFolder();
        textStyles = program + "/preset/textstyles";
        fonts[0] = program + "/preset/fonts";
        fonts[1] = diropt::IsDirectory("/usr/share/fonts") ? "/usr/share/fonts" : "";
        fonts[2] = UserFontsFolder();
        // The pointers are taken after the three strings have their final values, because a later
        // assignment could move the text. They point into this very object, so it must not be
        // copied or moved. An unknown folder stays in the list as ""; only the null in the fourth
        // place ends it.
        for (int i = 0; i < 3; ++i) fontPointers[i] = fonts[i].c_str();
        fontPointers[3] = nullptr;
        textPresets = program + "/preset/textpresets";
    }
    std::string textStyles;
    std::string fonts[3];
    const char* fontPointers[4] = {};
    std::string textPresets;
    std::string secondRoot;
};

}  // namespace

int32_t ServiceGetConfiguration(void* param) {
    if (param == nullptr) return -1;
    auto** out = static_cast<CConfigurations**>(param);
    *out = nullptr;
    std::shared_ptr<CNuvrelData> data = CNuvrelData::GetInstance();
    if (!data) return -2;
    // The data root hands out a weak pointer; a store that is already gone locks to null and is
    // answered like a missing root, with `*out` already cleared.
    std::shared_ptr<CConfigurations> store = data->GetConfigurations().lock();
    if (!store) return -2;
    // The data root keeps the store for the whole run, so the plain pointer stays valid.
    *out = store.get();
    return 0;
}

int32_t ServiceGetStaticTextEffect(void* param) {
    if (param == nullptr) return -1;
    // Static, so the pointers written below stay valid after the call returns.
    static const TextEffectTexts texts;
    auto* info = static_cast<StaticTextEffectInfo*>(param);
    info->textStylesFolder = texts.textStyles.c_str();
    info->fontFolders = texts.fontPointers;
    info->textPresetsFolder = texts.textPresets.c_str();
    info->secondTextPresetsRoot = texts.secondRoot.c_str();
    return 0;
}

int32_t ServiceGetStaticOpenImage(void* param) {
    if (param == nullptr) return -1;
    OpenImagePair& pair = ThePair();
    // Copying under the lock keeps `open` and `free` from the same SetStaticOpenImageFunctions
    // call, never one old and one new.
    std::lock_guard<std::mutex> guard(pair.mutex);
    *static_cast<StaticOpenImageFunctions*>(param) = pair.functions;
    return 0;
}

int32_t ServiceGetResourceDefaultDuration(void* param) {
    if (param == nullptr) return -1;
    auto* durations = static_cast<ResourceDefaultDurations*>(param);
    durations->image = 1.0;
    durations->trackLut = 0.0;
    return 0;
}

void SetStaticOpenImageFunctions(StaticOpenImageFunction open, StaticFreeImageFunction free) {
    OpenImagePair& pair = ThePair();
    std::lock_guard<std::mutex> guard(pair.mutex);
    pair.functions.open = open;
    pair.functions.free = free;
}
