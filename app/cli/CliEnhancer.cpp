/*
 * Enlarges pictures from the command line with the window's engine but without a window. Run
 * leads: it makes the output folder, lets SetUp bring up settings, models, devices and player, and
 * then takes the inputs one by one. For each input that is opened, PlanName works out the output's
 * name and size, and outside a dry run ExportOne makes the file and the manifest records it.
 * ChooseSettings fixes target, style and secondStyle once, and both PlanName and ExportOne read
 * them, so SetUp has to succeed before either is called. Failures of single pictures go to the
 * reporter and shape the exit code at the end.
 */
#include "app/cli/CliEnhancer.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

#include <QApplication>

#include <rapidjson/document.h>
#include <QDir>

#include "Decoder/PictureRefusal.h"
#include "Decoder/PixelBudget.h"
#include "Decoder/Resource.h"
#include "Decoder/VideoStream.h"
#include "ImageOutput/Export/ExportPictures.h"
#include "ImageOutput/ExportNameInfo.h"
#include "ImageOutput/ExportTarget.h"
#include "app/cli/CliDecoders.h"
#include "app/cli/CliManifest.h"
#include "app/cli/CliOptions.h"
#include "app/cli/CliReporter.h"
#include "app/context/IAppContext.h"
#include "common/ImageAI/ImageAI.h"
#include "common/ImageAIEffects/SRScalingPipeline.h"
#include "modelmanager/AIModelManager.h"
#include "modelmanager/ConfigModelApplication.h"
#include "modelmanager/ModelInfoJson.h"
#include "platform/log/CLog.h"
#include "player/PlayerZELQ.h"
#include "player/host/MediaHostServices.h"
#include "resources/PackResource.h"
#include "resources/ProjectResource.h"
#include "utils/DirectroyOperations.h"
#include "utils/FileOperations.h"
#include "utils/HostServices.h"
#include "utils/JsonConfigurations.h"
#include "utils/Serialization.h"
#include "utils/SettingsAccess.h"
#include "utils/SettingsSchema.h"

namespace fs = std::filesystem;

namespace {

// Signals met so far. A signal handler can reach nothing else, so the count is the process's.
std::atomic<int> gSignals{0};

// Just counts, since little else is allowed inside a signal handler. The first signal ends the run
// before the next picture; the second also stops the picture in progress.
void OnSignal(int) {
    gSignals.fetch_add(1);
}

// The model categories that SetUp asks for. Of these, a missing super_resolution ends the set-up;
// the others may be absent there.
const std::vector<std::string> kCategories{"super_resolution", "faceenhancer", "yolo"};

std::string Join(const std::vector<std::string>& values) {
    std::string text;
    for (const auto& value : values) text += (text.empty() ? "" : ", ") + value;
    return text;
}

// What a picture's export code means, for the summary.
std::string Reason(PictureOutputError code) {
    // ExportOne passes the first error reported for the picture, or else the engine's final code.
    switch (code) {
        case UserInterrupted:
            return "stopped";
        case RenderFailed:
            return "rendering failed (memory of the device or the host may be short)";
        case SaveFailed:
            return "the output file could not be written (permissions, full disk)";
        case PromptWriteFailed:
            return "the metadata could not be written";
        case ModelFileError:
            return "a model could not be found or loaded";
        case IntermediateMissing:
            return "an intermediate file disappeared";
        case PathNotCreatable:
            return "the output folder or file name could not be created";
        case SourcesMissing:
        case SourceNotFound:
            return "the file is missing";
        case SourceUnreadable:
            return "the file cannot be read as a picture";
        // The limits come from PixelBudget, so the text follows them when they change; the
        // megapixels are rounded down by the integer division.
        case PictureTooLarge:
            return "the picture is larger than " + std::to_string(PixelBudget::kMaxPixels / 1'000'000) +
                   " megapixels or " + std::to_string(PixelBudget::kMaxSide) + " pixels a side";
        case PicturesSkipped:
            return "the picture could not be exported";
        // Keeps the number in the text, so that a code without words of its own can still be told
        // apart.
        default:
            return "export failed (code " + std::to_string(static_cast<int>(code)) + ")";
    }
}

// The model folder the window uses, read from its settings without touching the file.
std::string WindowModelPath(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidjson::Document document;
    document.Parse(text.c_str());
    const char* key = SettingsSchema::ModelPath().name;
    // The order of the tests matters: rapidjson allows HasMember just on an object, and the []
    // lookup needs a member that exists. A failed test gives an empty path, for which SetUp takes
    // the models folder of the data folder.
    if (document.HasParseError() || !document.IsObject() || !document.HasMember(key) ||
        !document[key].IsString())
        return std::string();
    return document[key].GetString();
}

std::string DataFolder(const CliOptions& options) {
    // A folder given in the options wins over the application's default one.
    if (!options.dataDir.empty()) return options.dataDir;
    return IAppContext::defaultDataFolder().toStdString();
}

}  // namespace

CliEnhancer::CliEnhancer(const CliOptions& options, CliReporter& reporter)
    : options(options), reporter(reporter) {
    // Installed before the decoders are made, so that their messages already pass the level
    // filter.
    InstallLog();
    // The settings the engine reads through the host, in memory: the window's config.json is only
    // read (for its model folder), never written. The media host channel keeps the first table it
    // is given, and the decoders' registration hands over the plug-in manager's: this one goes first.
    settings = CJsonConfigurations::Create();
    hostTable.major = 1;
    hostTable.host = settings.get();
    // Answers the one service name by writing the host pointer it was called with into param, and
    // other names with -1. The table holds a raw pointer to the settings, so both have to live
    // until the destructor withdraws the callbacks.
    hostTable.InvokeService = [](const char* service, void* param, void* host) -> int32_t {
        if (std::string(service) != "GetConfiguration") return -1;
        *static_cast<void**>(param) = host;
        return 0;
    };
    SetMediaHostInterface(&hostTable);
    decoders = std::make_unique<CliDecoders>();
    // Registering the decoders points the plug-ins' settings channel, which the inference host
    // reads its thread count and tile settings through, at the plug-in manager, whose store is the
    // window's (absent here): without this --threads had no effect.
    SetHostCallbacks(&hostTable);
}

const std::vector<std::string>& CliEnhancer::PictureExtensions() const {
    return decoders->PictureExtensions();
}

CliEnhancer::~CliEnhancer() {
    // The player's threads end before the devices and the application they use.
    player.reset();
    models.reset();
    application.reset();
    // Done while settings still exists, because the callbacks carry its raw pointer.
    ForgetHostCallbacks(settings.get());
    // Lines logged after this object (static destructors) reach standard error without it.
    CLogSetLogFunc([](const CLogRecord& record) {
        if (record.level >= LOGLEVEL_ERROR) std::fprintf(stderr, "%s\n", record.formatted.c_str());
    });
    // scratch is empty when SetUp ended before making its folder, and then there is nothing to
    // remove. The error is dropped, as a destructor has nobody to report it to.
    if (!scratch.empty()) {
        std::error_code error;
        fs::remove_all(scratch, error);
    }
}

// Removes the entries but keeps the cache folder itself, which the settings name as the storage
// folder for the next picture. A folder that does not exist yet sets the error and the loop does
// not run. Each removal has an error code of its own, so one entry that cannot be removed does not
// end the loop.
void CliEnhancer::EmptyCache() const {
    std::error_code error;
    const fs::path cache = fs::path(scratch) / "cache";
    for (fs::directory_iterator it(cache, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

// Replaces the default action of SIGINT and SIGTERM, which would end the process before the
// manifest is saved and the scratch folder removed. The flags stay zero, so a blocking system call
// may return EINTR instead of being restarted.
void CliEnhancer::InstallSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void CliEnhancer::InstallLog() {
    // Without the verbose option errors alone are printed; with it warnings are too.
    const int level = options.verbose ? LOGLEVEL_WARN : LOGLEVEL_ERROR;
    // The function captures this, so the destructor has to put another in its place before the
    // object is gone.
    CLogSetLogFunc([this, level](const CLogRecord& record) {
        if (record.level < level) return;
        // The player makes window devices for its preview screens, which have no window here; their
        // failure is expected and harms no export.
        if (quietScreens.load() && !options.verbose &&
            (record.file == "EglDisplay.cpp" || record.file == "EglGLDevice.cpp" ||
             record.file == "EglWidgetDevice.cpp"))
            return;
        std::fprintf(stderr, "%s\n", record.formatted.c_str());
    });
}

// Returns -1 when the engine is ready, otherwise the exit code with its reason in message; Run
// tells them apart by the sign. The steps build on each other: settings are filled before the
// model application reads them, the inference libraries are loaded before the models are set up,
// and the style is chosen last because that needs the models. A failure leaves the parts already
// made to the destructor.
int CliEnhancer::SetUp(std::string& message) {
    if (!decoders->Failure().empty()) {
        message = "the picture decoders could not be set up: " + decoders->Failure();
        return CliOptions::kCannotRun;
    }
    // No window: Qt's offscreen platform, and the GL devices on EGL without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::setenv("ORT_DISABLE_TELEMETRY", "1", 0);
    // Qt picks its platform in this constructor, so the variable above has to be set first.
    // QApplication also keeps a reference to the argument count, which is why qtArgc is a member
    // and not a local.
    application = std::make_unique<QApplication>(qtArgc, qtArgv);

    const std::string data = DataFolder(options);
    // A missing or unusable config.json is no error: the empty answer leads to the models folder
    // under the data folder.
    std::string modelPath = WindowModelPath(data + "/config.json");
    if (modelPath.empty()) modelPath = data + "/models";
    // The store lives in a private folder of the run: nothing the engine saves reaches the window's.
    std::string pattern = (fs::temp_directory_path() / "pixelmend-cli-XXXXXX").string();
    // mkdtemp replaces the six X in the buffer itself and makes the folder for this user alone, so
    // pattern holds the real name afterwards.
    if (!::mkdtemp(pattern.data())) {
        message = "no temporary folder could be made";
        return CliOptions::kCannotRun;
    }
    // Set after the folder exists, so the destructor removes nothing that this run did not make.
    scratch = pattern;
    settings->Load(scratch + "/settings.json");
    SettingsAccess::SetString(settings.get(), SettingsSchema::ModelPath(), modelPath);
    SettingsAccess::SetBool(settings.get(), SettingsSchema::UseLocalModelOnly(), true);
    // A picture that takes more than one pass (x8, a second pass, face restoration) keeps its
    // intermediate pictures in the storage folder, and the engine keeps each enlargement there as
    // in the window: the run's own, emptied after each picture. Without one those exports failed.
    SettingsAccess::SetString(settings.get(), SettingsSchema::StoragedImagePath(), scratch + "/cache");
    settings->SetInt("INFERENCE_THREAD_COUNT", options.threads);
    auto modelApplication = std::make_shared<ConfigModelApplication>(settings);
    ConfigModelApplication::HardwareFacts facts;
    facts.hardwareName = "CPU";
    modelApplication->SetHardwareFacts(facts);
    IModelApplication::Install(modelApplication);

    auto& host = dynamic_cast<ImageAI&>(ImageAI::Instance());
    try {
        host.LoadInferenceLibraries({0});
    } catch (const std::exception& error) {
        message = std::string("no inference engine could be loaded: ") + error.what();
        return CliOptions::kCannotRun;
    }
    models = std::make_unique<AIModelManager>();
    try {
        models->createModelManagers(QStringLiteral("CPU"), kCategories);
        const auto managers = models->getModelManagers();
        // Without this category no picture could be enlarged, so the run ends here instead of
        // failing for each input.
        if (managers.find("super_resolution") == managers.end()) {
            message = "no super-resolution models: neither the program's model folder nor " + modelPath +
                      " holds a catalogue";
            return CliOptions::kCannotRun;
        }
        host.InitModels(managers);
    } catch (const std::exception& error) {
        message = std::string("the models could not be set up: ") + error.what();
        return CliOptions::kCannotRun;
    }
    GLInfo info;
    if (!InitPlayerDevices(info)) {
        message = "no OpenGL 3.3 device (EGL on Mesa is needed)";
        return CliOptions::kCannotRun;
    }
    // Style and scale come from the options, so a bad choice is a usage error and not a failure of
    // the machine.
    if (!ChooseSettings(message)) return CliOptions::kUsageError;
    // A dry run makes no player. That holds because ExportOne, which hands the player to the
    // engine, is not reached in a dry run.
    if (!options.dryRun) {
        // The flag covers just the construction, so the same device messages are printed again if
        // they come during an export.
        quietScreens = true;
        player = std::make_unique<PlayerZELQ>(nullptr, nullptr, nullptr, nullptr, nullptr);
        quietScreens = false;
    }
    // Negative, so that it cannot be taken for one of the exit codes.
    return -1;
}

// Turns the options into target, style and secondStyle. On false, message holds the reason and the
// three may be partly set, so the caller must not go on to plan or export.
bool CliEnhancer::ChooseSettings(std::string& message) {
    IImageAI& host = ImageAI::Instance();
    try {
        // The first that is given decides: an explicit size, then a preset, then the scale. With
        // width 4000 and scale 2 the scale is not looked at.
        if (options.width > 0) {
            // As the window turns its custom size into the engine's target.
            target = SRSScale::FromRatio(1);
            target.SetCustomSize(PairF(ValueKey(options.width, 1e-9), ValueKey(options.height, 1e-9)));
        } else if (options.preset > 0) {
            target = SRSScale::FromResolution(options.preset);
        } else {
            target = SRSScale::FromRatio(1);
            target.SetRatio(options.scale);
        }
    } catch (const std::exception&) {
        message =
            "--scale " + std::to_string(options.scale) + " is not offered by the models of the catalogue";
        return false;
    }
    // Only a style with networks of its own for the scale runs: no other style's network stands in.
    const std::vector<int> factors = SRScalingPipeline::TargetFactors(host, target, PairF());
    const std::vector<std::string> runnable =
        SRScalingPipeline::RunnableStyles(host, "super_resolution", factors);
    // The second pass keeps the size, so its style needs a network for factor 1 rather than for
    // the target's factors.
    const std::vector<std::string> restorers =
        SRScalingPipeline::RunnableStyles(host, "super_resolution", {1});
    std::string scales;
    // Factors 2 and 4 give "x2 and x4" for the messages below.
    for (int factor : factors) scales += (scales.empty() ? "x" : " and x") + std::to_string(factor);
    // Sets chosen only on a match. Otherwise it leaves it as it was and puts the styles that would
    // work into message.
    auto choose = [&](const std::string& wanted, const std::vector<std::string>& offered,
                      const std::string& at, std::string& chosen) {
        if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) {
            chosen = wanted;
            return true;
        }
        message = "style \"" + wanted + "\" has no network " + at +
                  " (styles with networks: " + (offered.empty() ? std::string("none") : Join(offered)) + ")";
        return false;
    };
    // A style the user named is taken or refused, not exchanged. The default style was nobody's
    // explicit wish, so another may take its place below.
    if (options.styleGiven) {
        if (!choose(options.style, runnable, "at " + scales, style)) return false;
    } else {
        style = SRScalingPipeline::DefaultStyle(host, "super_resolution");
        if (std::find(runnable.begin(), runnable.end(), style) == runnable.end()) {
            if (runnable.empty()) {
                message = "no style has a network at " + scales;
                return false;
            }
            // The default lacks this scale: the first style that has it, said on standard error.
            std::fprintf(stderr, "pixelmend-cli: the default style %s has no network at %s; %s is used\n",
                         style.c_str(), scales.c_str(), runnable.front().c_str());
            style = runnable.front();
        }
    }
    // Asked after the main style is settled, because the answer depends on it. An empty answer
    // leaves secondStyle empty, and PlanName and ExportOne pass that on unchanged.
    const std::string second = options.SecondPassStyle(style);
    if (!second.empty() && !choose(second, restorers, "for the second pass (x1)", secondStyle)) return false;
    return true;
}

// Finds the default style straight from the catalogue file, without SetUp, models or devices. A
// missing file, bad JSON or a catalogue that throws gives an empty string, so the caller has to be
// ready for one.
std::string CliEnhancer::CatalogueDefaultStyle() {
    const std::string path = diropt::CurrentPath() + "/model/super_resolution_v3/onnx/config.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidjson::Document document;
    if (!ParseJson(text.c_str(), document)) return std::string();
    // Only read: no model of it is ever asked for.
    struct CatalogueText : ModelInfoJson {
        std::shared_ptr<ModelFile> requestModel(const std::string&) override { return nullptr; }
    } catalogue;
    try {
        catalogue.Unserialize(document);
    } catch (const std::exception&) {
        return std::string();
    }
    const std::string named = catalogue.getDefaultValue("style");
    if (!named.empty()) return named;
    // Without a named default the first style that lacks "-jpeg" is taken: from "photo-jpeg" and
    // "photo" it is "photo". If no style passes, the result is empty.
    for (const std::string& style : catalogue.getOptionValues("style"))
        if (style.find("-jpeg") == std::string::npos) return style;
    return std::string();
}

// Works out the output's name and size before the picture is exported, so that Run can look for
// existing files first. The name parts, custom text, styles, face mode and target used here are
// also handed to the engine in ExportOne. Change one side alone and the planned name no longer
// matches the written one, which breaks the resume and overwrite checks. On false, reason says
// why.
bool CliEnhancer::PlanName(const std::string& source, int width, int height, std::string& name, int& outWidth,
                           int& outHeight, std::string& reason, CliReporter::Capped& cap,
                           CliReporter::Choice& choice) const {
    // The engine's own composition of an output name (its fast road), from the same settings.
    if (!PixelBudget::FitsHost(width, height)) {
        reason = std::to_string(width) + "x" + std::to_string(height) + " is beyond " +
                 std::to_string(PixelBudget::kMaxPixels / 1'000'000) + " megapixels or " +
                 std::to_string(PixelBudget::kMaxSide) + " pixels a side";
        return false;
    }
    ExportNameInfo info;
    info.setNameOriginal(FileOperations::GetBaseName(source));
    info.setNameCustomText(options.customText);
    info.setNameStyle(style);
    info.setNameScale(target);
    // The source size stands in until the plan below gives the real one.
    outWidth = width;
    outHeight = height;
    try {
        auto scaling = SRScalingPipeline::Create();
        scaling->SetSourceFile(source);
        // Init builds the plan for this source size, so the same options can work for one picture
        // and fail for another.
        if (!scaling->Init(PairF(width, height), style, target, secondStyle)) {
            reason = "the models cannot make this enlargement";
            return false;
        }
        // Tells the report which network was picked and why.
        scaling->GetChoice(choice.network, choice.because);
        const PairF out = scaling->GetOutputSize();
        outWidth = out.x.ToInt();
        outHeight = out.y.ToInt();
        info.setNameResolution(PairF(outWidth, outHeight));
        // `target` is the request as given; the plan's copy holds the limits' box where they capped it.
        const PairF asked = target.GetAskedSize(PairF(width, height));
        cap = CliReporter::Capped();
        // When the plan stays below the request, cap keeps the size asked for, while outWidth and
        // outHeight hold the one delivered. Without a cap it stays in its default state.
        if (SRSScale::IsCapped(asked, PairF(outWidth, outHeight))) {
            const PairF box = target.GetCustomSize();
            // A custom box of 4000 by 3000 gives the short text "custom size" and the full text
            // "the custom size 4000x3000". For other targets both are the target's label.
            cap.request = target.HasCustomSize() ? std::string("custom size") : target.GetLabel();
            cap.requestFull = target.HasCustomSize() ? "the custom size " + std::to_string(box.x.ToInt()) +
                                                           "x" + std::to_string(box.y.ToInt())
                                                     : cap.request;
            cap.width = asked.x.ToInt();
            cap.height = asked.y.ToInt();
            cap.textureSide = SRSScale::CappingTextureSide(PairF(outWidth, outHeight));
        }
    } catch (const std::exception& error) {
        reason = std::string("no enlargement plan: ") + error.what();
        return false;
    }
    info.setName2pass(secondStyle);
    if (options.face)
        info.setNameFaceEnhance(options.faceMode);
    else
        info.setNameFaceEnhanceText("");
    // The parts keep the order of the option, since the list is copied one to one.
    std::vector<ExportNameType> types;
    for (int type : options.nameParts) types.push_back(static_cast<ExportNameType>(type));
    name = info.GenerateExportName(types);
    // The cleaned copy serves as a test and is then dropped. A name that is empty or cannot be
    // cleaned gives way to the source's base name, and an empty base name to "image".
    std::string cleaned = name;
    if (name.empty() || !FileOperations::SanitizeFileName(cleaned)) {
        name = FileOperations::GetBaseName(source);
        if (name.empty()) name = "image";
    }
    // Format code 0 gives .jpeg and other codes .png. With no usable name at all, code 0 ends as
    // "image.jpeg".
    name = ExportNameInfo::SafeNamePart(name) + (options.FormatCode() != 0 ? ".png" : ".jpeg");
    return true;
}

// Starts the engine for one picture and waits for its end. The callbacks write to locals of this
// call by reference, under the mutex, since they may come from the engine's threads. On success
// written holds the path the engine announced, which can differ from the planned one; on failure
// reason holds the text for the report.
bool CliEnhancer::ExportOne(const std::shared_ptr<Resource>& resource, const std::string& folder,
                            std::string& written, std::string& reason, bool& modelMissing,
                            std::string& shortenedFrom) {
    // These locals stand before the engine, so on an early return it is destroyed first and the
    // callbacks do not outlive what they refer to.
    std::mutex mutex;
    std::condition_variable condition;
    bool ended = false;
    PictureOutputError code = NoError;
    PictureOutputError pictureCode = NoError;
    std::string announced;
    std::string missingModels;
    auto engine = std::make_unique<ExportPictures>();
    // The settings as the window's export dialog gives them (its fast road, as without TensorRT).
    engine->setPlayer(player.get());
    engine->setOutputPath(folder);
    engine->setFormat(options.FormatCode());
    // Compression and bit depth go with code 1, quality with the other.
    if (options.FormatCode() == 1) {
        engine->setCompress(options.compression);
        engine->setBitDepth(options.BitDepth());
    } else {
        engine->setQuality(options.quality);
    }
    engine->setKeepExif(options.keepExif);
    engine->setGpuIndex(-1);
    DeviceMemoryInfo memory;
    // sysconf gives -1 for a value it cannot tell. Then the totals stay at their defaults, or the
    // used part is 0 if just the free pages are unknown.
    const long pages = ::sysconf(_SC_PHYS_PAGES), available = ::sysconf(_SC_AVPHYS_PAGES),
               page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) {
        // Widened before the product, as a long of 32 bits would overflow. 4,000,000 pages of 4096
        // bytes with 1,000,000 available give 16,384,000,000 bytes in total and 12,288,000,000
        // used.
        memory.hostTotal = int64_t(pages) * page;
        memory.hostUsed = available > 0 ? int64_t(pages - available) * page : 0;
    }
    engine->setMemory(memory);
    engine->setResources({std::make_shared<ProjectResource>(std::make_shared<PackResource>(resource), "")});
    engine->setStyle(style);
    // The second pass's style travels in the extra text; it is empty when no second pass was
    // chosen.
    engine->setExtraText(secondStyle);
    engine->setFastExport(true);
    engine->setDpi(options.dpi);
    engine->setOptionList(options.nameParts);
    engine->setOptionText(options.customText);
    engine->setFaceEnhance(options.face);
    engine->setFaceEnhanceMode(options.faceMode);
    engine->setTargetScaleRatio(target);
    // The engine gets an empty list, as the command line adds no text blocks.
    engine->setBlocks(std::make_shared<ExportPictures::BlockList>());
    // Models are never fetched from a script: what is not on disk ends the picture.
    engine->setModelDownloadCallback([&](std::vector<ModelKey> keys) {
        // The engine asks for every model of a group; those not on disk would be downloaded.
        std::vector<std::string> names;
        for (const ModelKey& key : keys)
            if (!key.name.empty()) names.push_back(key.name);
        // Keys without a name were left out above, so a group made of such keys alone counts as
        // present and the export goes on.
        const std::vector<std::string> missing = models->filterValidModelKeys(names);
        if (missing.empty()) return true;
        std::lock_guard<std::mutex> lock(mutex);
        modelMissing = true;
        missingModels = Join(missing);
        return false;
    });
    engine->setExportInfoUpdataCallback(
        [&](const std::shared_ptr<Cell>&, const std::string& path, const PairF&, const std::pair<int, int>&) {
            std::lock_guard<std::mutex> lock(mutex);
            announced = path;
        });
    engine->setNameShortenedCallback([&](const std::shared_ptr<Cell>&, const std::string&,
                                         const std::string& composed, const std::string&) {
        std::lock_guard<std::mutex> lock(mutex);
        shortenedFrom = composed;
    });
    engine->setPictureFailedCallback(
        [&](const std::shared_ptr<Cell>&, const std::string&, const PictureOutputError& why) {
            std::lock_guard<std::mutex> lock(mutex);
            // Keeps the first failure, so that later ones do not hide the cause.
            if (pictureCode == NoError) pictureCode = why;
        });
    engine->setFinshCallback([&](const PictureOutputError& finished) {
        std::lock_guard<std::mutex> lock(mutex);
        // A second finish call must not change a code that the waiting thread may already be
        // using.
        if (ended) return;
        ended = true;
        code = finished;
        // Notified with the mutex held, so the waiting thread cannot go on and leave this call
        // before the notification is done.
        condition.notify_all();
    });
    // With a refused start no finish callback is waited for; the wait below has no other end.
    if (!engine->start()) {
        reason = "the export engine refused the settings";
        return false;
    }
    bool stopAsked = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Wakes every 100 ms because a signal handler may not notify a condition variable, so the
        // signal count has to be polled. The loop still ends through the finish callback, also
        // after a stop.
        while (!condition.wait_for(lock, std::chrono::milliseconds(100), [&] { return ended; })) {
            // A second signal stops the picture in progress; the engine writes nothing more.
            if (gSignals.load() >= 2 && !stopAsked) {
                stopAsked = true;
                // The callbacks take the same mutex. Were it held during stop, a callback that
                // stop waits for could not finish.
                lock.unlock();
                engine->stop([](bool) {});
                lock.lock();
            }
        }
    }
    // From here the shared locals are read without the mutex, so the engine and its callbacks have
    // to be gone first.
    engine.reset();
    std::error_code error;
    // The engine's word is not enough: the path must have been announced and the file must be on
    // disk.
    if (code == NoError && !announced.empty() && fs::is_regular_file(announced, error)) {
        written = announced;
        return true;
    }
    // The picture's own error is the more exact one and goes first. If both codes are NoError the
    // file is missing, and that is reported as SaveFailed.
    reason = Reason(pictureCode != NoError ? pictureCode : code == NoError ? SaveFailed : code);
    // A missing model replaces the engine's code, which could not name the model.
    if (modelMissing)
        reason = "the model " + missingModels +
                 " is not on disk (models are not downloaded from the command line)";
    return false;
}

// Takes the inputs in order and returns the exit code. Most troubles concern one picture: they are
// reported and the loop goes on. Two things end it early, a signal and a missing model before
// anything was exported.
int CliEnhancer::Run(const std::vector<CliInputs::Input>& inputs, size_t allInputs) {
    // Comes before the slow set-up, so a signal during it is counted and ends the run ahead of the
    // first picture.
    InstallSignals();
    std::error_code error;
    // Made absolute and normal once, because the manifest's paths are worked out relative to it by
    // text alone.
    const fs::path outDir = fs::absolute(options.outDir).lexically_normal();
    if (!options.dryRun) {
        fs::create_directories(outDir, error);
        // An existing folder is no error for create_directories, so the right to write is tested
        // separately, before the costly set-up.
        if (error || !fs::is_directory(outDir) || ::access(outDir.c_str(), W_OK) != 0) {
            std::fprintf(stderr, "pixelmend-cli: the output folder %s cannot be made or written%s%s\n",
                         outDir.c_str(), error ? ": " : "", error ? error.message().c_str() : "");
            return CliOptions::kUsageError;
        }
    }
    std::string message;
    const int setUp = SetUp(message);
    if (setUp >= 0) {
        std::fprintf(stderr, "pixelmend-cli: %s\n", message.c_str());
        return setUp;
    }
    CliManifest manifest(outDir.string(), options.shardIndex, options.shardCount);
    // Without --resume the manifest starts empty and no input counts as done.
    if (options.resume) manifest.Load();
    reporter.Start(inputs.size(), options.shardIndex, options.shardCount, allInputs, options.dryRun);

    std::set<std::string> plannedPaths;  // the dry run's names, numbered as the engine would
    auto lastSave = std::chrono::steady_clock::now();
    bool unsaved = false;
    // Saves when there is something new, and unless forced at least two seconds after the last
    // save. Records made one second after it wait for a later call, at the latest the forced one
    // after the loop.
    auto save = [&](bool now) {
        if (!unsaved || options.dryRun) return;
        // A few records at most are lost to a kill between saves; --resume finds those outputs on disk.
        if (!now && std::chrono::steady_clock::now() - lastSave < std::chrono::seconds(2)) return;
        std::string why;
        if (!manifest.Save(why)) std::fprintf(stderr, "pixelmend-cli: %s\n", why.c_str());
        lastSave = std::chrono::steady_clock::now();
        unsaved = false;
    };
    bool interrupted = false;
    bool nothingCouldRun = false;
    for (const CliInputs::Input& input : inputs) {
        // Tested between pictures, so a single signal lets the current one finish and be recorded.
        if (gSignals.load() > 0) {
            interrupted = true;
            break;
        }
        const fs::path folder = input.subdir.empty() ? outDir : outDir / input.subdir;
        CliManifest::Entry done;
        // A recorded picture is not even opened, which is why its size is reported as 0 by 0.
        if (options.resume && !options.dryRun && manifest.IsDone(input.key, &done)) {
            reporter.Done(input.path, (outDir / done.output).string(), 0, 0, true);
            continue;
        }
        if (!fs::exists(input.path, error)) {
            reporter.Failed(input.path, "the file is missing");
            continue;
        }
        // As the window's import: the decoders of the extension, then those of the content.
        PictureOpener::Outcome opened = decoders->Open(input.path);
        if (opened.refused) {
            // One damaged or oversized picture must not end the run for the others.
            if (opened.refusal == PictureRefusal::TooLarge)
                reporter.Skipped(input.path, "the picture is too large: " + opened.message);
            else
                reporter.Failed(input.path, "the file is damaged: " + opened.message);
            continue;
        }
        // The window adds still images only (a decoder may open a file as a video).
        if (!opened.resource || opened.resource->GetType() != kResourceImage) {
            // A resource of another type, or a refusal without a message, gets the general text;
            // otherwise the decoder's message is passed on.
            reporter.Failed(input.path, opened.resource || opened.message.empty()
                                            ? std::string("the file cannot be read as a picture")
                                            : "the file cannot be read: " + opened.message);
            continue;
        }
        const std::shared_ptr<Resource> resource = std::move(opened.resource);
        auto stream = resource->GetVideoStream();
        int width = stream ? stream->width : 0, height = stream ? stream->height : 0;
        // A quarter turn exchanges the sides: with 90 or 270 a stream of 4000x3000 is planned as
        // 3000x4000. At 180 the first test fails, and at an odd angle such as 45 the second does,
        // so the sides stay.
        if (stream && stream->rotate % 180 != 0 && stream->rotate % 90 == 0) std::swap(width, height);
        std::string name, reason;
        int outWidth = 0, outHeight = 0;
        CliReporter::Capped cap;
        CliReporter::Choice choice;
        // No plan means the picture does not fit the limits or the models, so it counts as skipped
        // and not as failed.
        if (!PlanName(input.path, width, height, name, outWidth, outHeight, reason, cap, choice)) {
            reporter.Skipped(input.path, reason);
            continue;
        }
        // The name the engine gives: shortened, as it does, only as far as this system's limits ask.
        std::string fullName = name;
        {
            std::string stem, extension;
            int limit = 0;
            if (FileOperations::FitFileName(folder.string(), name, stem, limit, &extension))
                name = stem + extension;
        }
        // From here a non-empty fullName means that the name was shortened, and the report shows
        // both.
        if (name == fullName) fullName.clear();
        const fs::path planned = folder / name;
        if (options.dryRun) {
            fs::path shown = planned;
            // A dry run writes nothing, so names given to earlier inputs are looked up in
            // plannedPaths as well as on disk. If a.png exists and a_1.png is already planned, the
            // next is a_2.png.
            if (options.overwrite == "number" &&
                (fs::exists(planned, error) || plannedPaths.count(planned.string()))) {
                const std::string stem = planned.stem().string(), ext = planned.extension().string();
                for (long long n = 1;; ++n) {
                    shown = folder / (stem + "_" + std::to_string(n) + ext);
                    if (!fs::exists(shown, error) && !plannedPaths.count(shown.string())) break;
                }
            } else if (options.overwrite == "never" && fs::exists(planned, error)) {
                reporter.Skipped(input.path, "an output named " + planned.string() + " exists");
                continue;
            }
            plannedPaths.insert(shown.string());
            reporter.Plan(input.path, shown.string(), outWidth, outHeight, fullName, cap, choice);
            continue;
        }
        // A run stopped between the file and its record: the whole output is on disk under its name.
        const std::string plannedRelative = planned.lexically_relative(outDir).generic_string();
        // Two sources can lead to one output name, such as a.jpg and a.webp. A file that another
        // input has claimed is no proof that this one is done.
        if (options.resume && fs::is_regular_file(planned, error) &&
            !manifest.IsClaimedByOther(input.key, plannedRelative)) {
            manifest.Record(input.key, {plannedRelative, fs::file_size(planned, error)});
            unsaved = true;
            reporter.Done(input.path, planned.string(), outWidth, outHeight, true, std::string(), cap);
            save(false);
            continue;
        }
        if (options.overwrite == "never" && fs::exists(planned, error)) {
            reporter.Skipped(input.path,
                             "an output named " + planned.string() + " exists (--overwrite never)");
            continue;
        }
        fs::create_directories(folder, error);
        if (error) {
            reporter.Failed(input.path,
                            "the output folder " + folder.string() + " cannot be made: " + error.message());
            continue;
        }
        // Replacing: the engine writes into a private folder beside the output, and the whole file then
        // takes the name in one rename, so the old output stays until the new one is complete.
        const bool replace = options.overwrite == "replace" && fs::exists(planned, error);
        fs::path work;
        if (replace) {
            // The process id keeps two runs in one output folder apart. The folder lies inside the
            // output folder because rename cannot move a file to another file system.
            work = outDir / (".pixelmend-work-" + std::to_string(::getpid()));
            fs::create_directories(work, error);
        }
        std::string written, shortenedFrom;
        bool modelMissing = false;
        const bool ok = ExportOne(resource, replace ? work.string() : folder.string(), written, reason,
                                  modelMissing, shortenedFrom);
        // Runs after failures too, so the intermediate pictures of one export do not pile up over
        // a long run.
        EmptyCache();
        if (ok && replace) {
            const fs::path finalPath = folder / fs::path(written).filename();
            // rename takes the place of an existing file in one step. If it fails, the old output
            // stays and the new one is removed with the work folder.
            if (std::rename(written.c_str(), finalPath.c_str()) != 0) {
                reporter.Failed(input.path, "the output " + finalPath.string() + " could not be replaced");
                fs::remove_all(work, error);
                continue;
            }
            written = finalPath.string();
        }
        if (replace) fs::remove_all(work, error);
        if (!ok) {
            // A picture stopped by the second signal is no fault of its own, so it is not listed
            // as failed; the summary tells of the interruption.
            if (gSignals.load() >= 2) {
                interrupted = true;
                break;
            }
            reporter.Failed(input.path, reason);
            // If the model is missing before anything was exported, the other pictures would most
            // likely fail for the same reason, so the loop ends. After a success the model may
            // concern just this picture, and the run goes on.
            if (modelMissing && reporter.exported == 0) {
                nothingCouldRun = true;
                break;
            }
            continue;
        }
        // Recorded after the rename, so the path and the size are those of the finished file.
        manifest.Record(input.key, {fs::path(written).lexically_relative(outDir).generic_string(),
                                    static_cast<uint64_t>(fs::file_size(written, error))});
        unsaved = true;
        reporter.Done(input.path, written, outWidth, outHeight, false, shortenedFrom, cap, choice);
        save(false);
    }
    // The loop looks at the count before an input, so a signal during the last picture is noticed
    // here.
    if (gSignals.load() > 0) interrupted = true;
    // Forced, because the last records may be younger than the two seconds.
    save(true);
    reporter.Summary(interrupted);
    // Goes before the general result, so a script can tell a missing model from single pictures
    // that failed.
    if (nothingCouldRun) return CliOptions::kCannotRun;
    // Skipped pictures count here just as failed ones do; full success needs both lists empty and
    // no signal.
    if (interrupted || !reporter.skipped.empty() || !reporter.failed.empty())
        return CliOptions::kSomeNotExported;
    return CliOptions::kAllExported;
}
