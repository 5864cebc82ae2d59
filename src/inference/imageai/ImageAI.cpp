/*
 * Loads the engine plug-ins, turns each category's catalogue into a list of option sets, and loads
 * and runs models on the engine of their category's platform. The usual path goes from plug-ins to
 * category tables, from a listed option set to a model key, and from there to a load and its runs.
 * An empty loadedKey means that no model is loaded; the entry, the tail and the run count describe
 * the model that the key names. Three locks guard this state and are taken in the order
 * cacheMutex, runLock, mutex. Image runs share runLock, while loading, releasing and unloading
 * hold it alone, so an engine is not swapped under an image run.
 */
#include "src/inference/imageai/ImageAI.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <shared_mutex>
#include <thread>

#include "src/inference/imageai/EngineFiles.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/DynamicLoadingExecption.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// The CPUs this process may run on (its affinity mask), as the engines count them.
int UsableCpuCount() {
    // The affinity mask can be smaller than the machine, for example 4 of 16 CPUs in a restricted
    // process, and a pool sized for all 16 would then crowd those 4. hardware_concurrency may
    // return 0 when the number is unknown, so the fallback is raised to at least 1.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// "INFERENCE_THREAD_COUNT" from the settings store: above 0 it limits the CPU threads of a run; 0 or
// missing means every usable CPU.
int32_t ConfiguredThreadCount() {
    CConfigurations* store = nullptr;
    if (QueryHost("GetConfiguration", &store) >= 0 && store != nullptr)
        return store->GetInt("INFERENCE_THREAD_COUNT", 0);
    return 0;
}

// "INFERENCE_RUNS_AT_ONCE" from the settings store: 1 runs one image run at a time even on an engine
// that takes several at once; 0 or missing lets the engine decide.
int32_t ConfiguredRunsAtOnce() {
    CConfigurations* store = nullptr;
    if (QueryHost("GetConfiguration", &store) >= 0 && store != nullptr)
        return store->GetInt("INFERENCE_RUNS_AT_ONCE", 0);
    return 0;
}

// "INFERENCE_KEPT_MODELS" from the settings store: how many models besides the loaded one stay set
// up (their engines and runtime sessions) when another is loaded; 0 or missing releases the loaded
// model before the next one loads.
int32_t ConfiguredKeptModels() {
    CConfigurations* store = nullptr;
    // A negative setting counts as 0, which KeepLoadedModel takes as "keep nothing".
    if (QueryHost("GetConfiguration", &store) >= 0 && store != nullptr)
        return std::max(0, store->GetInt("INFERENCE_KEPT_MODELS", 0));
    return 0;
}

// "INFERENCE_FORCE_FP32" from the settings store: non-zero keeps the float entry of a model package
// on processors where its int8 entry would run (0 or missing: the processor decides).
bool ConfiguredForceFloat() {
    CConfigurations* store = nullptr;
    if (QueryHost("GetConfiguration", &store) >= 0 && store != nullptr)
        return store->GetInt("INFERENCE_FORCE_FP32", 0) != 0;
    return false;
}

// When this is the last option of a catalogue, its model names end in an input size. The
// placeholder takes the place of that size in a name pattern until ListResolutions puts in the
// real values.
const char* const kResolutionOption = "resolution";
const char* const kResolutionPlaceholder = "resolution_placeholder";

// The plug-in file of each platform the host knows a file for ("/" + name); Core ML has none.
const std::map<int, std::string>& PluginFiles() {
    // Built once, on the first call, and shared from then on. The leading slash lets
    // LoadInferenceLibraries append the name straight to a folder path.
    static const std::map<int, std::string> files = [] {
        std::map<int, std::string> table;
        for (const auto& [id, name] : EngineFiles::platform().plugins) table[id] = "/" + name;
        return table;
    }();
    return files;
}

// The text of whatever an engine or plug-in call threw.
std::string CurrentExceptionText() {
    // Rethrows the exception being handled to find its type, so it may be called only inside a
    // catch block; with no exception in flight, `throw;` ends the process.
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

IImageAI::~IImageAI() = default;

ModelPrecision IImageAI::Precision() {
    return ModelPrecision(ModelPrecision::ThisProcessor(), false);
}

IImageAI& ImageAI::Instance() {
    // Constructed on the first call and destroyed at process exit, where the destructor unloads
    // whatever engines are left.
    static ImageAI host;
    return host;
}

ImageAI::ImageAI(std::string folder) : pluginFolder(std::move(folder)) {}

ImageAI::~ImageAI() {
    UnloadEngines();
}

void ImageAI::UnloadEngines() {
    // The cache mutex first, as every user of both takes them; then the runs in flight end.
    std::lock_guard<std::recursive_mutex> cacheLock(cacheMutex);
    // Waits for image runs that have already let go of the instance mutex. Taking runLock before
    // mutex matches DoInferenceImage; the opposite order could leave the two waiting for each
    // other.
    std::unique_lock<std::shared_mutex> noRuns(runLock);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    cache.reset();
    // Kept engines are destroyed through the release function of their plug-in, which is looked up
    // in `platforms`, so this has to come before that table is emptied and the libraries are
    // freed.
    ReleaseKeptModels();
    loadedKey = ModelKey();
    loadedPlatform = 0;
    loadedTail.reset();
    packedOutput = FloatPlanes();
    // The order inside matters: the engine's code lives in the library, so the model and the
    // engine object go before the library is freed. An exception from one engine is logged and the
    // loop goes on to the next platform.
    for (auto& [id, module] : platforms) {
        try {
            module->engine->ReleaseModel();
            if (module->releaseModule) module->releaseModule(module->engine);
        } catch (...) {
            LOG_WARN("[ImageAI]Releasing %s failed: %s", PlatformName(id).c_str(),
                     CurrentExceptionText().c_str());
        }
        module->engine = nullptr;
        module->library.Free();
    }
    platforms.clear();
}

bool ImageAI::HasEngines() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return !platforms.empty();
}

// ---------------------------------------------------------------------------------------------
// Plug-ins

void ImageAI::LoadInferenceLibraries(std::vector<int> requested) {
    // Once any plug-in is loaded, later calls do nothing, even when they list other platforms.
    // After a call that loaded none and threw, the table is still empty and a new call tries
    // again.
    if (!platforms.empty()) return;
    LOG_INFO("[ImageAI]Loading Inference Libraries...");
    // Paths that are already set are used as they stand; otherwise all four ids get a path in the
    // given folder, or in the current path when no folder was given.
    if (libraryPaths.empty()) {
        const std::string folder = pluginFolder.empty() ? diropt::CurrentPath() : pluginFolder;
        for (int id = 0; id <= 3; ++id) libraryPaths[id] = folder + PluginFiles().at(id);
    }
    for (int id : {0, 3, 2}) LoadPlatformModule(requested, id);
    if (platforms.empty())
        throw BvException("Load Inference Library Failed.", BV_ORIGIN("ImageAI::LoadInferenceLibraries"));
    LOG_INFO("[ImageAI]Loading Inference Libraries Finished.");
}

// Adds the platform to the table only at the very end. Every earlier failure is logged and
// returns, so one missing or broken plug-in does not stop the others, and the caller judges
// success by whether the table is empty.
void ImageAI::LoadPlatformModule(const std::vector<int>& requested, int id) {
    const std::string name = PlatformName(id);
    LOG_INFO("Loading AI Platform: %s ...", name.c_str());
    auto module = std::make_shared<PlatformModule>();
    module->platform = id;
    if (std::find(requested.begin(), requested.end(), id) == requested.end()) {
        LOG_INFO("No load command.");
        return;
    }
    const std::string& path = libraryPaths.at(id);
    LOG_INFO("Loading library... %s", path.c_str());
    try {
        module->library.Load(path);
    } catch (const DynamicLoadingExecption& error) {
        LOG_WARN("LoadDynamicLibrary Load(%s) DynamicLoadingExecption failed, %s", path.c_str(),
                 error.what());
        return;
    } catch (const BvException& error) {
        LOG_WARN("LoadDynamicLibrary Load(%s) BvException failed, %s", path.c_str(), error.what());
        return;
    } catch (...) {
        LOG_WARN("LoadDynamicLibrary Load(%s) Exception... failed", path.c_str());
        return;
    }

    // Resolves an export; a missing one is logged and gives null.
    auto resolve = [&module](const char* function) -> void* {
        try {
            return module->library.GetFunction(function);
        } catch (const DynamicLoadingExecption& error) {
            LOG_WARN("LoadDynamicLibrary GetFunction(%s) DynamicLoadingExecption failed, %s", function,
                     error.what());
        } catch (const BvException& error) {
            LOG_WARN("LoadDynamicLibrary GetFunction(%s) BvException failed, %s", function, error.what());
        } catch (...) {
            LOG_WARN("LoadDynamicLibrary GetFunction(%s) Exception... failed", function);
        }
        return nullptr;
    };

    LOG_INFO("Loading function...");
    auto init = reinterpret_cast<InitModuleFunc>(resolve("InitModule"));
    // InitModule is the one export a plug-in must have, since without it there is no engine to put
    // in the table.
    if (init == nullptr) return;
    LOG_INFO("Loading interface...");
    try {
        module->engine = init();
    } catch (...) {
        LOG_WARN("[ImageAI]InitModule of %s threw: %s", name.c_str(), CurrentExceptionText().c_str());
        module->engine = nullptr;
    }
    if (module->engine == nullptr) {
        LOG_WARN("ImageAI Error: Load function from plugin failed.");
        return;
    }
    // Kept so that further engines can be made later. ReleaseModule may be null here; the plug-in
    // still works, but KeepLoadedModel and MakeEngine then decline, because they could not destroy
    // the extra engines.
    module->initModule = init;
    module->releaseModule = reinterpret_cast<ReleaseModuleFunc>(resolve("ReleaseModule"));
    // Optional: without it the engine's image runs go one at a time.
    try {
        // Asks the library directly instead of through `resolve`, so a plug-in without this
        // optional export causes no warning. Any exception, from the lookup or the call, means one
        // run at a time.
        auto concurrent =
            reinterpret_cast<ConcurrentImageRunsFunc>(module->library.GetFunction("ConcurrentImageRuns"));
        module->concurrentImageRuns = concurrent() != 0;
    } catch (...) {
        module->concurrentImageRuns = false;
    }
    LOG_INFO("[ImageAI]%s takes %s", name.c_str(),
             module->concurrentImageRuns ? "image runs at once" : "one image run at a time");
    platforms.emplace(id, module);
    LOG_INFO("Loading %s succesfully", name.c_str());
}

// ---------------------------------------------------------------------------------------------
// Category tables

void ImageAI::InitModels(const std::map<std::string, ModelCategoryInfo>& categories) {
    // The tables are built only once some engine is there, so LoadInferenceLibraries has to
    // succeed first.
    if (platforms.empty())
        throw BvException("None module is loading successfully.", BV_ORIGIN("ImageAI::InitModels"));
    LOG_INFO("[ImageAI]Initializing Models ...");
    std::lock_guard<std::recursive_mutex> lock(mutex);

    std::vector<std::string> names;
    bool valid = !categories.empty();
    for (const auto& [category, info] : categories) {
        // The cast turns a negative platform into a very large number, so one comparison accepts
        // exactly 0 to 4.
        if (info.name.empty() || static_cast<uint32_t>(info.platform) > 4 || !info.manager) valid = false;
        names.push_back(info.name);
    }
    CHECK_FATAL(valid, "UI Error: Init ImageAI with none ModelInfo.");
    // Equal input keeps the present tables and the model lists already handed out. RefreshModels
    // has to empty categoryTable first to get past this line.
    if (categories == categoryTable) return;

    categoryList = std::move(names);
    categoryTable = categories;
    modelTable.clear();

    for (const auto& [category, info] : categories) {
        LOG_INFO("InitModels: %s, %s", category.c_str(), PlatformName(info.platform).c_str());
        const std::vector<std::string> optionNames = info.manager->getOptions();
        const std::vector<std::string> modelNames = info.manager->getModels();
        // The size must be the last option, because it is cut from the end of the model names
        // below. The empty test comes first, as back() on an empty vector is undefined.
        const bool sized = !optionNames.empty() && optionNames.back() == kResolutionOption;

        std::set<std::string> baseNames;
        // Folds the sizes of one model into a single entry. With options style, scale and
        // resolution, "photo_2_640x480" and "photo_2_1280x720" both become "photo_2", provided
        // HasSizeSuffix recognises the endings, and the set keeps it once. The set also puts the
        // list in name order.
        for (const std::string& model : modelNames) {
            if (sized && HasSizeSuffix(model)) {
                const auto cut = model.rfind('_');
                baseNames.insert(cut == std::string::npos ? model : model.substr(0, cut));
            } else {
                baseNames.insert(model);
            }
        }

        // A new vector is made for every build, so callers still holding one from GetCategory keep
        // a list that does not change under them. It enters the table before it is filled, which
        // other threads cannot see because the mutex is held throughout.
        auto models = std::make_shared<std::vector<ModelParams>>();
        modelTable[category] = models;
        // The size is not counted, since it was cut from the base names. For "photo_2" with
        // options style, scale and resolution, this gives 2, which matches its two pieces.
        const size_t optionCount = optionNames.size() - (sized ? 1 : 0);
        for (const std::string& base : baseNames) {
            std::vector<std::string> pieces;
            // Pieces belong to options by position alone, so an option value must not contain "_"
            // itself: it would add a piece and fail the count check. Each piece must also be one
            // of the values its option lists.
            SplitString(base, "_", pieces);
            CHECK_FATAL(pieces.size() == optionCount, "ImageAI Error: Model info params confilict.");
            ModelParams params;
            params.category = category;
            for (size_t i = 0; i < optionCount; ++i) {
                const std::vector<std::string> values = info.manager->getOptionValues(optionNames[i]);
                CHECK_FATAL(std::find(values.begin(), values.end(), pieces[i]) != values.end(),
                            "ImageAI Error: Model info params confilict.");
                params.options[optionNames[i]] = pieces[i];
            }
            models->push_back(std::move(params));
        }
        // A category without a single model is treated as a broken catalogue, so later lookups can
        // count on a non-empty list after a completed build.
        CHECK_FATAL(!models->empty(), "Image AI Init Error: None valid models for category %s",
                    category.c_str());
    }
}

// Rebuilds the lists from the same managers, for when a catalogue's content has changed although
// the category description is still equal. Before the first InitModels there is nothing to rebuild
// and it does nothing.
void ImageAI::RefreshModels() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (categoryTable.empty()) return;
    // A copy is needed because the member is cleared on the next line and then assigned again
    // inside InitModels. That call locks the mutex a second time on this thread, which works
    // because the mutex is recursive.
    const std::map<std::string, ModelCategoryInfo> categories = categoryTable;
    categoryTable.clear();
    InitModels(categories);
}

std::shared_ptr<ModelInfo> ImageAI::GetModelInfo(const std::string& category) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    auto found = categoryTable.find(category);
    return found == categoryTable.end() ? nullptr : found->second.manager;
}

std::vector<std::string> ImageAI::GetCategories() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return categoryList;
}

// The common lookup behind the category queries. It returns shared pointers taken under the lock,
// so callers go on reading the manager and the model list after the lock is released, even if the
// tables are rebuilt meanwhile. Unlike GetModelInfo, which gives null, it treats an unknown
// category or empty tables as a fatal error.
ImageAI::CategoryTables ImageAI::FindCategory(const std::string& category, int* platform) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    CHECK_FATAL(!categoryTable.empty() && !modelTable.empty(), "ImageAI is not inited");
    auto info = categoryTable.find(category);
    auto models = modelTable.find(category);
    CHECK_FATAL(info != categoryTable.end() && models != modelTable.end(), "ImageAI found none category: %s",
                category.c_str());
    if (platform) *platform = info->second.platform;
    return {info->second.manager, models->second};
}

std::vector<std::string> ImageAI::GetOptionNames(const std::string& category) {
    return FindCategory(category, nullptr).manager->getOptions();
}

std::vector<std::string> ImageAI::GetCategoryOptions(const std::string& category, const std::string& option) {
    return FindCategory(category, nullptr).manager->getOptionValues(option);
}

int ImageAI::FindOptionIndex(const std::string& category, const std::string& option,
                             const std::string& value) {
    const std::vector<std::string> values = GetCategoryOptions(category, option);
    auto found = std::find(values.begin(), values.end(), value);
    return found == values.end() ? -1 : static_cast<int>(found - values.begin());
}

bool ImageAI::HasOption(const std::string& category, const std::string& option, const std::string& value) {
    return FindOptionIndex(category, option, value) >= 0;
}

std::shared_ptr<const std::vector<ModelParams>> ImageAI::GetCategory(const std::string& category) {
    return FindCategory(category, nullptr).models;
}

bool ImageAI::IsModelListed(const ModelParams& params) {
    // Compares the whole option map, so a missing, extra or different option makes the model
    // unlisted. For a sized catalogue the listed maps hold no resolution, and params that carry
    // one do not match.
    const auto models = FindCategory(params.category, nullptr).models;
    return std::any_of(models->begin(), models->end(),
                       [&params](const ModelParams& model) { return model.options == params.options; });
}

bool ImageAI::IsModelPresent(const ModelParams& params) {
    if (!IsModelListed(params)) return false;
    const auto manager = FindCategory(params.category, nullptr).manager;
    if (!manager) return false;
    // The keys of a sized catalogue carry the input size after the listed options.
    const std::string base = ModelName(manager->getOptions(), params, std::string(), true);
    // One size on this machine is enough. The "_" after the base matters: with base "photo_2" the
    // key "photo_2_640x480" passes, while "photo_20_640x480" belongs to another model and must
    // not.
    for (const std::string& key : manager->getModels()) {
        if (key != base && key.rfind(base + "_", 0) != 0) continue;
        if (manager->isModelPresent(key)) return true;
    }
    return false;
}

bool ImageAI::IsModelUsable(const ModelKey& key) {
    int platform = 0;
    const auto models = FindCategory(key.category, &platform).models;
    // Checks the category's platform and the options only; the key's name, size and device play no
    // part.
    if (platform != key.platform || models->empty()) return false;
    return std::any_of(models->begin(), models->end(),
                       [&key](const ModelParams& model) { return model.options == key.params.options; });
}

// Joins the option values with "_" in the catalogue's option order, which is how its model names
// are built. For options style, scale and resolution with values "photo" and "2", the piece
// "640x480" gives "photo_2_640x480", and skipResolution gives "photo_2". A resolution in the
// params wins over both. An option other than the resolution that the params lack is fatal, since
// no valid name could be formed.
std::string ImageAI::ModelName(const std::vector<std::string>& optionNames, const ModelParams& params,
                               const std::string& resolutionPiece, bool skipResolution) {
    std::string name;
    for (const std::string& option : optionNames) {
        std::string piece;
        auto value = params.options.find(option);
        if (value != params.options.end()) {
            piece = value->second;
        } else if (option == kResolutionOption) {
            if (skipResolution) continue;
            piece = resolutionPiece;
        } else {
            CHECK_FATAL(false, "Params has none option from modelinfo");
        }
        if (!name.empty()) name += "_";
        name += piece;
    }
    return name;
}

// Gives the input sizes that exist for this particular model. The catalogue's size values cover
// all its models, so each is put into the name pattern and kept only when a model of that name is
// listed. An empty result tells MakeModelKey that the model has no size in its name.
std::vector<std::pair<int, int>> ImageAI::ListResolutions(const std::shared_ptr<ModelInfo>& manager,
                                                          const ModelParams& params) {
    std::vector<std::pair<int, int>> sizes;
    if (!manager) return sizes;
    const std::vector<std::string> optionNames = manager->getOptions();
    const std::vector<std::string> modelNames = manager->getModels();
    if (optionNames.empty() || modelNames.empty()) return sizes;
    const std::string pattern = ModelName(optionNames, params, kResolutionPlaceholder, false);
    for (const std::string& value : manager->getOptionValues(kResolutionOption)) {
        if (value.empty()) continue;
        const std::string name = ReplaceAllCopy(pattern, kResolutionPlaceholder, value);
        if (std::find(modelNames.begin(), modelNames.end(), name) == modelNames.end()) continue;
        std::vector<std::string> sides;
        SplitString(value, "x", sides);
        // Width comes first: "640x480" becomes 640 by 480. MakeModelKey writes the chosen size
        // back in the same order, so the name it builds matches.
        sizes.emplace_back(StringToInt(sides.front()), StringToInt(sides.back()));
    }
    return sizes;
}

ModelKey ImageAI::MakeModelKey(std::shared_ptr<InputSizeChooser> effect, const ModelParams& params,
                               const PairF& requestedSize, int device, const DeviceMemoryInfo& memory,
                               bool flag) {
    if (!IsModelListed(params)) return ModelKey();
    int platform = 0;
    const auto manager = FindCategory(params.category, &platform).manager;
    if (!manager) return ModelKey();
    const auto sizes = ListResolutions(manager, params);

    // Stays -1 by -1 for a model without listed sizes, and goes into the key like that. The
    // "-1x-1" text made from it below is not used, because ModelName is then told to skip the
    // resolution.
    int width = -1;
    int height = -1;
    if (!sizes.empty()) {
        // Without an effect (detectors, re-targeting) the base rule picks the size covering the request.
        if (!effect) effect = std::make_shared<InputSizeChooser>();
        effect->ChooseInputSize(params, requestedSize, sizes, platform, device, memory, flag, width, height);
        // The chooser returns its answer through width and height, so values still below 1 mean
        // that it picked nothing usable.
        CHECK_FATAL(width >= 1 && height >= 1, "ImageAI Error: wrong size.");
    }
    const std::string name = ModelName(manager->getOptions(), params,
                                       IntToString(width) + "x" + IntToString(height), sizes.empty());
    const std::vector<std::string> modelNames = manager->getModels();
    // The chooser is free to return any size, so the finished name is looked up once more; one
    // that is not in the catalogue gives the empty key.
    if (std::find(modelNames.begin(), modelNames.end(), name) == modelNames.end()) return ModelKey();

    ModelKey key;
    key.category = params.category;
    key.params = params;
    key.name = name;
    key.width = width;
    key.height = height;
    key.scale = params.GetScale();
    key.device = device;
    key.memory = memory;
    key.platform = platform;
    return key;
}

// ---------------------------------------------------------------------------------------------
// Loading and running

ModelKey ImageAI::GetLoadedModel(int* platform) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // loadedPlatform keeps its old value after a release, so with nothing loaded the empty key's
    // own platform is reported instead.
    if (platform) *platform = loadedKey.IsEmpty() ? loadedKey.platform : loadedPlatform;
    return loadedKey;
}

std::string ImageAI::GetLastMessage() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return lastMessage;
}

// The caller must hold the mutex, as loading swaps the engine inside the module. Null when the
// platform has no module.
IImageAIInference* ImageAI::LoadedEngine() {
    auto module = platforms.find(loadedPlatform);
    return module == platforms.end() ? nullptr : module->second->engine;
}

// Takes the model off its engine but leaves the engine in its module, ready for the next load. The
// callers hold runLock alone as well as the mutex. An exception from the engine is only logged, so
// the state below is cleared either way.
void ImageAI::ReleaseLoadedModel() {
    if (loadedKey.IsEmpty()) return;
    if (IImageAIInference* engine = LoadedEngine()) {
        try {
            engine->ReleaseModel();
        } catch (...) {
            LOG_WARN("[ImageAI]ReleaseModel failed: %s", CurrentExceptionText().c_str());
        }
    }
    LOG_INFO("[ImageAI]ReleaseModel");
    loadedKey = ModelKey();
    loadedEntry.clear();
    loadedTail.reset();
    packedOutput = FloatPlanes();
}

void ImageAI::ReleaseModel() {
    // The mutex alone would not do: image runs on an engine that takes several at once give it up
    // while they compute, and only runLock makes the release wait for them.
    std::unique_lock<std::shared_mutex> noRuns(runLock);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    ReleaseLoadedModel();
    ReleaseKeptModels();
}

// Each kept model has an engine object of its own, so both the model and that object are released,
// in contrast to ReleaseLoadedModel. The list ends up empty whatever happens.
void ImageAI::ReleaseKeptModels() {
    for (KeptModel& kept : keptModels) {
        auto module = platforms.find(kept.platform);
        try {
            kept.engine->ReleaseModel();
            if (module != platforms.end() && module->second->releaseModule)
                module->second->releaseModule(kept.engine);
        } catch (...) {
            LOG_WARN("[ImageAI]Releasing a kept model failed: %s", CurrentExceptionText().c_str());
        }
        LOG_INFO("[ImageAI]ReleaseModel (kept) %s", kept.key.name.c_str());
    }
    keptModels.clear();
}

// Moves the loaded model with its engine to the kept list and puts another engine in its place:
// `replacement`, or a new one from the plug-in when that is null. After true, no model is loaded
// and the module has an engine ready for use. After false nothing has changed, and the caller has
// to release the loaded model itself.
bool ImageAI::KeepLoadedModel(IImageAIInference* replacement) {
    const int32_t limit = ConfiguredKeptModels();
    if (limit <= 0 || loadedKey.IsEmpty()) return false;
    auto loaded = platforms.find(loadedPlatform);
    if (loaded == platforms.end() || !loaded->second->releaseModule || !loaded->second->initModule)
        return false;
    PlatformModule& module = *loaded->second;
    IImageAIInference* fresh = replacement;
    // The new engine is made before any state is touched, so a failure here leaves the loaded
    // model in place and running.
    if (fresh == nullptr) {
        try {
            fresh = module.initModule();
        } catch (...) {
            fresh = nullptr;
        }
        if (fresh == nullptr) return false;
    }
    keptModels.push_back(
        {loadedKey, loadedEntry, loadedPlatform, loadedTail, loadedRunsAtOnce, module.engine});
    LOG_INFO("[ImageAI]Model %s stays set up beside the next one", loadedKey.name.c_str());
    module.engine = fresh;
    loadedKey = ModelKey();
    loadedEntry.clear();
    loadedTail.reset();
    packedOutput = FloatPlanes();
    // Beyond the limit the model kept longest goes.
    while (static_cast<int32_t>(keptModels.size()) > limit) {
        std::vector<KeptModel> rest(keptModels.begin() + 1, keptModels.end());
        keptModels.resize(1);
        ReleaseKeptModels();
        keptModels = std::move(rest);
    }
    return true;
}

std::shared_ptr<IImageAIInference> ImageAI::MakeEngine(int platform) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    auto module = platforms.find(platform);
    // Both exports are required, because the returned pointer's deleter destroys the engine
    // through ReleaseModule.
    if (module == platforms.end() || !module->second->initModule || !module->second->releaseModule) return nullptr;
    IImageAIInference* engine = nullptr;
    try {
        engine = module->second->initModule();
    } catch (...) {
        LOG_WARN("[ImageAI]InitModule threw: %s", CurrentExceptionText().c_str());
    }
    if (engine == nullptr) return nullptr;
    // The module object keeps the plug-in's library loaded as long as this engine lives.
    std::shared_ptr<PlatformModule> keep = module->second;
    return std::shared_ptr<IImageAIInference>(engine, [keep](IImageAIInference* made) { keep->releaseModule(made); });
}

bool ImageAI::LoadModel(std::shared_ptr<ModelSource> source, const std::string& part) {
    // Runs in flight end before the engine's model changes under them.
    std::unique_lock<std::shared_mutex> noRuns(runLock);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    CHECK_FATAL(source != nullptr, "Loading Model with empty ModelSource.");
    const ModelKey& key = source->key;
    const std::string params = key.params.ToLogText();
    LOG_INFO("[ImageAI]LoadModel Platform:%s, Device:%d, Scale:%d, Name:%s, Params:%s",
             PlatformName(key.platform).c_str(), key.device, key.scale, key.name.c_str(), params.c_str());
    CHECK_FATAL(source->file != nullptr, "UI Error: Model file is invalid.");
    auto category = categoryTable.find(key.category);
    CHECK_FATAL(category != categoryTable.end(), "Invalid category: %s", key.category.c_str());
    // The engine is chosen by the category's platform. The platform stored in the key is only used
    // for log text here.
    const int platform = category->second.platform;
    auto module = platforms.find(platform);
    CHECK_FATAL(module != platforms.end(), "Invalid platform: %s", PlatformName(platform).c_str());

    const ModelPrecision precision(processor, ConfiguredForceFloat());
    const std::vector<std::string> entryNames = source->file->getFileNames();
    // Refused before anything is released, so asking for a part that the package lacks leaves the
    // loaded model usable.
    if (!part.empty() && !ModelPrecision::HasPart(entryNames, part)) {
        lastMessage = "the package of " + key.name + " has no " + part + " network";
        LOG_WARN("[ImageAI]LoadModel: %s", lastMessage.c_str());
        return false;
    }
    const std::string choice = precision.Describe(entryNames, part);
    // Written only when it differs from the last one, so that repeated loads do not fill the log
    // with the same line.
    if (choice != loggedPrecision) {
        LOG_INFO("[ImageAI]Model precision: %s", choice.c_str());
        loggedPrecision = choice;
    }
    const std::string entry = precision.EntryName(entryNames, part);
    // The entry is compared as well as the name, because one package can hold several networks:
    // another part, or a changed precision setting, selects a different entry under the same name
    // and needs a real load.
    if (!loadedKey.IsEmpty() && platform == loadedPlatform && key.name == loadedKey.name &&
        key.device == loadedKey.device && key.category == loadedKey.category && entry == loadedEntry) {
        LOG_INFO("[ImageAI]Load model successfully(0).");
        return true;
    }
    if (TakeKeptModel(key, platform, entry, *module->second)) return true;
    // Done before the model data is fetched, so with no kept models the old model's memory is
    // given back before the new one needs its own. From here on a failed load leaves no model
    // loaded.
    if (!KeepLoadedModel(nullptr)) ReleaseLoadedModel();

    const ModelFileData data = entry.empty() ? source->file->getFileDataAt(0) : source->file->getFileData(entry);
    LOG_INFO("[ImageAI]LoadModel ModelSize: %lld, entry %s", static_cast<long long>(data.size), entry.c_str());
    bool loaded = false;
    int runsAtOnce = 1;
    std::string error;
    if (data.data == nullptr || data.size == 0) {
        error = "model file has no data";
    } else {
        loaded = LoadOnEngine(*module->second, key.device, data, runsAtOnce, error);
    }
    std::string suffix;
    if (!loaded) {
        lastMessage = error;
        suffix = ", Error: " + error;
    }
    LOG_INFO("[ImageAI]LoadModel %s: Platform:%s, Device:%d, Scale:%d, Name:%s, Params:%s%s",
             loaded ? "Successfully" : "Failed", PlatformName(key.platform).c_str(), key.device, key.scale,
             key.name.c_str(), params.c_str(), suffix.c_str());
    // Set only on success. After a failure the key stays empty, as it was left above, so runs and
    // shape queries stop at their "Model Released" check.
    if (loaded) {
        loadedKey = key;
        loadedPlatform = platform;
        loadedEntry = entry;
        loadedRunsAtOnce = runsAtOnce;
    }
    return loaded;
}

// Answers a load from the kept list without setting up a session again. It matches on the same
// facts as the loaded-model test in LoadModel: platform, name, device, category and entry. False
// means that nothing was touched and the ordinary load has to follow.
bool ImageAI::TakeKeptModel(const ModelKey& key, int platform, const std::string& entry,
                            PlatformModule& target) {
    const auto same = [&](const KeptModel& kept) {
        return kept.platform == platform && kept.key.name == key.name && kept.key.device == key.device &&
               kept.key.category == key.category && kept.entry == entry;
    };
    const auto found = std::find_if(keptModels.begin(), keptModels.end(), same);
    if (found == keptModels.end()) return false;
    // Set up already: its engine (and runtime session) takes the platform's place again, and the
    // engine that held the place goes (or keeps the model it holds).
    const KeptModel back = *found;
    // Taken off the list before KeepLoadedModel runs, for two reasons: that call appends to the
    // list, which can invalidate the iterator, and it releases the oldest models beyond the limit,
    // which could be this very one.
    keptModels.erase(found);
    IImageAIInference* idle = nullptr;
    // When the loaded model is on the same platform and may be kept, the returning engine simply
    // takes its place and no engine is left over. Otherwise the loaded model is kept or released
    // first; the target module then holds an engine without a model, which is replaced and
    // destroyed below.
    if (!loadedKey.IsEmpty() && loadedPlatform == platform && KeepLoadedModel(back.engine)) {
        idle = nullptr;
    } else {
        if (!KeepLoadedModel(nullptr)) ReleaseLoadedModel();
        idle = target.engine;
        target.engine = back.engine;
    }
    if (idle != nullptr && target.releaseModule) target.releaseModule(idle);
    // The new request's key is stored rather than the kept one, since fields that the match
    // ignores, such as the memory figures, may differ. The tail and the run count belong to the
    // session and come from the kept model.
    loadedKey = key;
    loadedPlatform = platform;
    loadedEntry = entry;
    loadedTail = back.tail;
    loadedRunsAtOnce = back.runsAtOnce;
    LOG_INFO("[ImageAI]LoadModel Successfully (set up already): Platform:%s, Device:%d, Name:%s",
             PlatformName(key.platform).c_str(), key.device, key.name.c_str());
    return true;
}

bool ImageAI::LoadOnEngine(PlatformModule& module, int device, const ModelFileData& data, int& runsAtOnce,
                           std::string& error) {
    bool loaded = false;
    IImageAIInference* engine = module.engine;
    const int32_t configured = ConfiguredThreadCount();
    // A configured count above 0 is used as given, even if it exceeds the usable CPUs.
    const int32_t threads = configured > 0 ? configured : UsableCpuCount();
    // The threads are the process's computing ones in all: two runs at once share the session's
    // pool, in which each run's own thread computes too, so the pool has one thread less.
    runsAtOnce = module.concurrentImageRuns && ConfiguredRunsAtOnce() != 1 && threads >= 2 ? 2 : 1;
    // With 8 threads, one run gets a pool of 8, and two at once share a pool of 7: those 7 and the
    // second run's own thread make 8 again. Two threads still leave a pool of 1; with a single
    // thread two runs would leave 0, hence the `threads >= 2` condition above.
    const int32_t intraOp = threads - runsAtOnce + 1;
    LOG_INFO(
        "[ImageAI]LoadModel session options: device %d, CPU threads %d (%s), idle threads sleep; "
        "%d image run(s) at once of %d intra-op thread(s)",
        device, threads, configured > 0 ? "INFERENCE_THREAD_COUNT" : "every usable CPU", runsAtOnce, intraOp);
    // The runtime's depth-to-space is slow and holds one more output-sized tensor; a model ending
    // in one runs without it, and the host (or the tiled pass, fused into its blend) rearranges.
    std::shared_ptr<const DepthToSpaceTail> tail;
    // Splitting is an optional gain. A model without such a tail gives nothing, and an exception
    // is only logged; in both cases the whole model is loaded.
    try {
        if (std::optional<DepthToSpaceTail> split = DepthToSpaceTail::Split(data.data, data.size))
            tail = std::make_shared<const DepthToSpaceTail>(std::move(*split));
    } catch (...) {
        LOG_WARN("[ImageAI]LoadModel could not read the model's last nodes: %s",
                 CurrentExceptionText().c_str());
    }
    try {
        // Set before LoadModel, because the thread count is one of the options the session is
        // created with.
        engine->SetThreadCount(intraOp);
        if (tail) {
            loaded = engine->LoadModel(tail->model.data(), tail->model.size(), device);
            if (loaded) {
                LOG_INFO("[ImageAI]LoadModel runs the model's last depth-to-space (block %d, %s) in the host",
                         tail->block, tail->columnRowDepth ? "CRD" : "DCR");
                // Recorded only once the shortened model has loaded. If the whole model is loaded
                // instead, loadedTail stays null and runs write their output without unpacking.
                loadedTail = tail;
            } else {
                LOG_WARN(
                    "[ImageAI]LoadModel without the last depth-to-space failed (%s); loading the whole model",
                    engine->GetLastMessage().c_str());
            }
        }
        // The fallback when there was no tail or the engine returned false for the shortened
        // model. An exception from the first attempt skips it and ends the load with the
        // exception's text as the error.
        if (!loaded) loaded = engine->LoadModel(data.data, data.size, device);
        if (!loaded) error = engine->GetLastMessage();
    } catch (...) {
        error = CurrentExceptionText();
    }
    return loaded;
}

bool ImageAI::DoInferenceDetect(int width, int height, const float* input, float** output, uint64_t* count,
                                uint64_t* dim1, uint64_t* dim2) {
    // Held for the whole run, so detection runs take turns. It also keeps loads and releases out,
    // as they need the same mutex to change the engine.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    CHECK_FATAL(!loadedKey.IsEmpty(), "DoInference Error: Model Released");
    LOG_INFO("[ImageAI]DoInference Platform:%s, ModelSize:%dx%d, Device:%d, %s",
             PlatformName(loadedPlatform).c_str(), width, height, loadedKey.device,
             loadedKey.params.ToLogText().c_str());
    IImageAIInference* engine = LoadedEngine();
    bool done = false;
    try {
        done = engine->DoInference(width, height, input, output, count, dim1, dim2);
        if (!done) lastMessage = engine->GetLastMessage();
    } catch (...) {
        lastMessage = CurrentExceptionText();
    }
    if (!done) LOG_ERROR("[ImageAI]inference error: %s", lastMessage.c_str());
    return done;
}

bool ImageAI::DoInferenceImage(int width, int height, const float* input, const int64_t* shapes, int outWidth,
                               int outHeight, float* output) {
    // Shared: a load or release waits for the runs in flight; the runs of an engine that takes
    // several at once leave the instance mutex to each other.
    std::shared_lock<std::shared_mutex> running(runLock);
    std::unique_lock<std::recursive_mutex> lock(mutex);
    CHECK_FATAL(!loadedKey.IsEmpty(), "DoInference Error: Model Released");
    LOG_INFO("[ImageAI]DoInference Platform:%s, ModelSize:%dx%d, Device:%d, Scale:%d, Name:%s, Params:%s",
             PlatformName(loadedPlatform).c_str(), width, height, loadedKey.device, loadedKey.scale,
             loadedKey.name.c_str(), loadedKey.params.ToLogText().c_str());
    // The pointer stays valid after the mutex is let go below, because loading, releasing and
    // unloading change engines only while holding runLock alone, and this run holds its shared
    // side.
    IImageAIInference* engine = LoadedEngine();
    // The requested size tells the two kinds of call apart. With a block of 4 and a 128x128 input,
    // asking for 512x512 gets the picture unpacked here, while asking for 128x128 hands the caller
    // the engine's packed tensor as it is.
    const bool unpack = loadedTail && (outWidth != width || outHeight != height);
    // The host's unpacking buffer is one: those runs stay serialised.
    if (!unpack && LoadedEngineTakesRunsAtOnce()) lock.unlock();
    bool done = false;
    std::string message;
    try {
        if (unpack) {
            done = RunAndUnpack(*engine, width, height, input, shapes, outWidth, outHeight, output);
            // RunAndUnpack leaves its reason in lastMessage, which may be read here because the
            // mutex is still held on this path.
            if (!done) message = lastMessage;
        } else {
            done = engine->DoInference(width, height, input, shapes, outWidth, outHeight, output);
            if (!done) message = engine->GetLastMessage();
        }
    } catch (...) {
        message = CurrentExceptionText();
    }
    if (!done) {
        // A run beside this one may have cleared the engine's message meanwhile.
        if (message.empty()) message = "the engine's image run failed";
        // A run that gave up the mutex must take it again before writing lastMessage, which other
        // threads read and write under it.
        if (!lock.owns_lock()) lock.lock();
        lastMessage = message;
        LOG_ERROR("[ImageAI]inference error: %s", message.c_str());
    }
    return done;
}

bool ImageAI::LoadedEngineTakesRunsAtOnce() {
    // loadedRunsAtOnce was fixed at load time, when the thread pool was sized for it, but the
    // setting is read again on each call. Changing it to 1 therefore works at once, while allowing
    // two runs after loading with 1 needs a new load.
    auto module = platforms.find(loadedPlatform);
    return module != platforms.end() && module->second->concurrentImageRuns && loadedRunsAtOnce > 1 &&
           ConfiguredRunsAtOnce() != 1;
}

bool ImageAI::ConcurrentImageRuns() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // May be true for a model with a tail. Runs that the host unpacks still go one after the
    // other, as DoInferenceImage keeps the mutex for them.
    return !loadedKey.IsEmpty() && LoadedEngineTakesRunsAtOnce();
}

// Runs the shortened model into packedOutput and rearranges that into the caller's buffer. The
// caller must keep the mutex held, since packedOutput is shared by all such runs. On failure the
// reason is in lastMessage, and `output` has not been written.
bool ImageAI::RunAndUnpack(IImageAIInference& engine, int width, int height, const float* input,
                           const int64_t* shapes, int outWidth, int outHeight, float* output) {
    const int block = loadedTail->block;
    // `shapes` holds four input dimensions followed by four output dimensions, so index 5 is the
    // output's channel count. Without shapes, 3 channels are assumed.
    const int64_t channels = shapes == nullptr ? 3 : shapes[5];
    // Unpack writes exactly width * block by height * block values per channel, so any other
    // requested size is refused before it can overrun or partly fill the caller's buffer. The
    // products are formed in 64 bits so that large sides cannot overflow int.
    if (width < 1 || height < 1 || channels < 1 || channels > 64 || output == nullptr ||
        static_cast<int64_t>(outWidth) != static_cast<int64_t>(width) * block ||
        static_cast<int64_t>(outHeight) != static_cast<int64_t>(height) * block) {
        lastMessage = "output tensor size verification failed";
        return false;
    }
    // For 3 channels and a block of 4 this is 48. A 128x128 input then needs 48 * 128 * 128 =
    // 786432 floats, the same number as the 3 * 512 * 512 of the finished picture.
    const int64_t packedChannels = channels * block * block;
    packedOutput.resize(static_cast<size_t>(packedChannels) * static_cast<size_t>(width) *
                        static_cast<size_t>(height));
    // The engine is asked for what the shortened model really writes: the packed channels at the
    // input's own size.
    const int64_t packedShapes[8] = {1, 3, height, width, 1, packedChannels, height, width};
    if (!engine.DoInference(width, height, input, packedShapes, width, height, packedOutput.data())) {
        lastMessage = engine.GetLastMessage();
        return false;
    }
    loadedTail->Unpack(packedOutput.data(), static_cast<int>(channels), width, height, output);
    return true;
}

std::shared_ptr<const DepthToSpaceTail> ImageAI::GetOutputTail() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // The returned pointer keeps the tail alive for its holder even after the model has been
    // released or replaced.
    return loadedTail;
}

int ImageAI::GetInputShape(int index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3, int64_t* d4) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    CHECK_FATAL(!loadedKey.IsEmpty(), "DoInference Error: Model Released");
    LOG_INFO("[ImageAI]DoInference GetInputShape");
    try {
        // The return value is the engine's; 0 also stands for an engine that threw.
        return LoadedEngine()->GetInputShape(static_cast<uint32_t>(index), d0, d1, d2, d3, d4);
    } catch (...) {
        return 0;
    }
}

int ImageAI::GetOutputShape(int index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3, int64_t* d4) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    CHECK_FATAL(!loadedKey.IsEmpty(), "DoInference Error: Model Released");
    LOG_INFO("[ImageAI]DoInference GetOutputShape");
    try {
        const int rank = LoadedEngine()->GetOutputShape(static_cast<uint32_t>(index), d0, d1, d2, d3, d4);
        // The model's own output, not the packed one the engine holds.
        if (loadedTail && index == 0 && rank == 4) {
            // Undoes the packing in the figures: with a block of 4, {1, 48, 128, 128} is reported
            // as {1, 3, 512, 512}. Dimensions that are zero or negative are left alone, as there
            // is no real size to scale, and any of the pointers may be null.
            const int block = loadedTail->block;
            if (d1 != nullptr && *d1 > 0) *d1 /= static_cast<int64_t>(block) * block;
            if (d2 != nullptr && *d2 > 0) *d2 *= block;
            if (d3 != nullptr && *d3 > 0) *d3 *= block;
        }
        return rank;
    } catch (...) {
        return 0;
    }
}

bool ImageAI::RebindModelSource(std::shared_ptr<ModelSource>& source, int device) {
    if (!source) return false;
    // Already made for this device, so the caller's source object is kept as it is.
    if (device == source->key.device) return true;
    const ModelKey& key = source->key;
    // Asks for the old input size again, under the base rule, with the new device in the key.
    ModelKey rebound =
        MakeModelKey(nullptr, key.params, PairF(key.width, key.height), device, key.memory, false);
    // The source is replaced and not edited, so others who share the old object keep its device;
    // both share the model file. `key` refers into the old object and must not be used after this
    // assignment.
    source = std::make_shared<ModelSource>(std::move(rebound), source->file);
    return true;
}

void ImageAI::SetProcessorInstructions(ModelPrecision::Instructions instructions) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Does not reload anything. The next LoadModel chooses its entry by this value, and loads anew
    // if the choice differs from the loaded entry.
    processor = instructions;
}

ModelPrecision ImageAI::Precision() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return ModelPrecision(processor, ConfiguredForceFloat());
}

// ---------------------------------------------------------------------------------------------
// Cache

std::shared_ptr<VideoAICache> ImageAI::LockCache() {
    // Stays locked when the function returns, so each call needs its own UnlockCache on the same
    // thread. The mutex is recursive, and a thread that already holds the cache may lock it again.
    cacheMutex.lock();
    if (!cache) {
        // Made when it is first needed, and again after ClearCache or UnloadEngines, so a changed
        // thread setting reaches the row pool only with a new cache.
        cache = std::make_shared<VideoAICache>();
        // The pixel loops between runs get as many threads as the runtime's runs.
        const int32_t threads = ConfiguredThreadCount();
        cache->rows = std::make_unique<RowPool>(threads > 0 ? threads : UsableCpuCount());
    }
    return cache;
}

void ImageAI::UnlockCache() {
    cacheMutex.unlock();
}

void ImageAI::ClearCache() {
    // Waits while another thread is between LockCache and UnlockCache, so the cache is not dropped
    // in the middle of that use.
    std::lock_guard<std::recursive_mutex> lock(cacheMutex);
    cache.reset();
}
