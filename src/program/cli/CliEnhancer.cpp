#include "src/program/cli/CliEnhancer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

#include <QApplication>

#include <rapidjson/document.h>
#include <QDir>

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/host/export/ExportPictures.h"
#include "src/base/imageoutput/ExportNameInfo.h"
#include "src/base/imageoutput/ExportTarget.h"
#include "src/base/imageoutput/ExtraFormatOutput.h"
#include "src/program/cli/CliDecoders.h"
#include "src/program/cli/CliManifest.h"
#include "src/program/cli/CliOptions.h"
#include "src/program/cli/CliOutputName.h"
#include "src/program/cli/CliReporter.h"
#include "src/app/context/IAppContext.h"
#include "src/inference/imageai/CustomModelCatalogue.h"
#include "src/inference/imageai/CustomModelCheck.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/inference/modelmanager/ConfigModelApplication.h"
#include "src/inference/modelmanager/CustomOnnxModelManager.h"
#include "src/inference/modelmanager/ModelInfoJson.h"
#include "src/foundation/log/CLog.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/JsonConfigurations.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SettingsAccess.h"
#include "src/foundation/utils/SettingsSchema.h"

namespace fs = std::filesystem;

namespace {

// Signals met so far. A signal handler can reach nothing else, so the count is the process's.
std::atomic<int> gSignals{0};
std::atomic<int> gFirstSignal{0};

void OnSignal(int number) {
    int none = 0;
    gFirstSignal.compare_exchange_strong(none, number);
    gSignals.fetch_add(1);
}

// The reader of the standard output went away (a pipe into head that ended): by default the signal
// killed the run with its scratch folder left in the temporary folder. The run ends as on a first
// signal; every later write fails as this one did, so none counts as the second signal that stops
// the picture in progress.
void OnBrokenPipe(int number) {
    int none = 0;
    gFirstSignal.compare_exchange_strong(none, number);
    none = 0;
    gSignals.compare_exchange_strong(none, 1);
}

// Flushes a folder's entries, so a name given in it survives a crash of the machine. Best effort.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Whether `path` is a regular file, looked at without waiting (a FIFO's open would block until a
// writer comes); `reason` says why not.
bool IsRegularFile(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::string("the file cannot be opened: ") + std::strerror(errno);
        return false;
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) reason = "not a regular file (a FIFO, a device or a socket is never read)";
    return regular;
}

const std::vector<std::string> kCategories{"super_resolution", "faceenhancer", "yolo"};

std::string Join(const std::vector<std::string>& values) {
    std::string text;
    for (const auto& value : values) text += (text.empty() ? "" : ", ") + value;
    return text;
}

// What a picture's export code means, for the summary.
std::string Reason(PictureOutputError code) {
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
        case PictureTooLarge:
            return "the picture is larger than " + std::to_string(PixelBudget::kMaxPixels / 1'000'000) +
                   " megapixels or " + std::to_string(PixelBudget::kMaxSide) + " pixels a side";
        case PicturesSkipped:
            return "the picture could not be exported";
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
    if (document.HasParseError() || !document.IsObject() || !document.HasMember(key) ||
        !document[key].IsString())
        return std::string();
    return document[key].GetString();
}

// Whether `folder`, or the nearest folder above it that exists, takes new files.
bool CanWriteInto(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code error;
    fs::path at = fs::absolute(folder, error);
    if (error) return false;
    while (!fs::exists(at, error)) {
        if (!at.has_relative_path()) return false;
        at = at.parent_path();
    }
    return fs::is_directory(at, error) && ::access(at.c_str(), W_OK | X_OK) == 0;
}

std::string DataFolder(const CliOptions& options) {
    if (!options.dataDir.empty()) return options.dataDir;
    return IAppContext::defaultDataFolder().toStdString();
}

}  // namespace

CliEnhancer::CliEnhancer(const CliOptions& options, CliReporter& reporter)
    : options(options), reporter(reporter) {
    InstallLog();
    // The settings the engine reads through the host, in memory: the window's config.json is only
    // read (for its model folder), never written. The media host channel keeps the first table it
    // is given, and the decoders' registration hands over the plug-in manager's: this one goes first.
    settings = CJsonConfigurations::Create();
    hostTable.major = 1;
    hostTable.host = settings.get();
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
    // The pictures' engines left the model loaded for the next picture (see ExportOne).
    if (auto* host = dynamic_cast<ImageAI*>(&ImageAI::Instance())) host->ReleaseModel();
    models.reset();
    application.reset();
    ForgetHostCallbacks(settings.get());
    // Lines logged after this object (static destructors) reach standard error without it.
    CLogSetLogFunc([](const CLogRecord& record) {
        if (record.level >= LOGLEVEL_ERROR) std::fprintf(stderr, "%s\n", record.formatted.c_str());
    });
    if (!scratch.empty()) {
        std::error_code error;
        fs::remove_all(scratch, error);
    }
    RemoveWorkFolder();
}

void CliEnhancer::EmptyCache() const {
    std::error_code error;
    const fs::path cache = fs::path(scratch) / "cache";
    for (fs::directory_iterator it(cache, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

void CliEnhancer::InstallSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal or ssh session ends the run as SIGTERM does, leaving no scratch folder.
    sigaction(SIGHUP, &action, nullptr);
    // Caught rather than ignored: a program the run starts gets the usual SIGPIPE back at its exec.
    action.sa_handler = OnBrokenPipe;
    sigaction(SIGPIPE, &action, nullptr);
}

void CliEnhancer::InstallLog() {
    const int level = options.verbose ? LOGLEVEL_WARN : LOGLEVEL_ERROR;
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

int CliEnhancer::SetUp(std::string& message) {
    if (!decoders->Failure().empty()) {
        message = "the picture decoders could not be set up: " + decoders->Failure();
        return CliOptions::kCannotRun;
    }
    // No window: Qt's offscreen platform, and the GL devices on EGL without a display. A platform
    // of the user's session (xcb, wayland) would abort the run where there is no display (ssh,
    // cron, a cluster node); only the window-less ones are kept.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.startsWith("offscreen") && !platform.startsWith("minimal"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::setenv("ORT_DISABLE_TELEMETRY", "1", 0);
    application = std::make_unique<QApplication>(qtArgc, qtArgv);

    const std::string data = DataFolder(options);
    std::string modelPath;
    if (!SetUpStore(data, modelPath, message)) return CliOptions::kCannotRun;
    if (const int refused = SetUpModels(modelPath, message); refused >= 0) return refused;
    GLInfo info;
    if (!InitPlayerDevices(info)) {
        message = "no OpenGL 3.3 device (EGL on Mesa is needed)";
        return CliOptions::kCannotRun;
    }
    if (!ChooseSettings(message)) return CliOptions::kUsageError;
    if (!options.dryRun) {
        quietScreens = true;
        player = std::make_unique<PlayerZELQ>(nullptr, nullptr, nullptr, nullptr, nullptr);
        quietScreens = false;
    }
    return -1;
}

bool CliEnhancer::SetUpStore(const std::string& data, std::string& modelPath, std::string& message) {
    modelPath = WindowModelPath(data + "/config.json");
    if (modelPath.empty()) modelPath = data + "/models";
    // The store lives in a private folder of the run: nothing the engine saves reaches the window's.
    std::string pattern = (fs::temp_directory_path() / "pixelmend-cli-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        message = "no temporary folder could be made";
        return false;
    }
    scratch = pattern;
    // The shipped models are copied into the model folder before they are used: where it cannot be
    // made or written (no HOME, a read-only one) the run's own folder takes the copies, so a run
    // needs no writable home.
    if (!CanWriteInto(modelPath)) {
        if (options.verbose)
            std::fprintf(
                stderr,
                "pixelmend-cli: the model folder %s cannot be written; the shipped models are used from %s\n",
                modelPath.c_str(), (scratch + "/models").c_str());
        modelPath = scratch + "/models";
    }
    settings->Load(scratch + "/settings.json");
    SettingsAccess::SetString(settings.get(), SettingsSchema::ModelPath(), modelPath);
    SettingsAccess::SetBool(settings.get(), SettingsSchema::UseLocalModelOnly(), true);
    // A picture that takes more than one pass (x8, a second pass, face restoration) keeps its
    // intermediate pictures in the storage folder, and the engine keeps each enlargement there as
    // in the window: the run's own, emptied after each picture. Without one those exports failed.
    SettingsAccess::SetString(settings.get(), SettingsSchema::StoragedImagePath(), scratch + "/cache");
    settings->SetInt("INFERENCE_THREAD_COUNT", options.threads);
    // Every model a picture takes (two passes, the face detector and restorer) stays set up for the
    // next picture: one runtime session per model for the run.
    settings->SetInt("INFERENCE_KEPT_MODELS", 3);
    auto modelApplication = std::make_shared<ConfigModelApplication>(settings);
    // The user's own models are listed where the window lists them (--style names them).
    modelApplication->SetCommonModelFolder(data + "/CommomModel");
    ConfigModelApplication::HardwareFacts facts;
    facts.hardwareName = "CPU";
    modelApplication->SetHardwareFacts(facts);
    IModelApplication::Install(modelApplication);
    return true;
}

int CliEnhancer::SetUpModels(const std::string& modelPath, std::string& message) {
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
        auto managers = models->getModelManagers();
        if (managers.find("super_resolution") == managers.end()) {
            message = "no super-resolution models: neither the program's model folder nor " + modelPath +
                      " holds a catalogue";
            return CliOptions::kCannotRun;
        }
        // The user's own models (the window's list, and --model) beside the catalogue's.
        auto list = std::make_shared<CustomOnnxModelManager>();
        if (!options.model.empty()) {
            CustomModelCheck check(host);
            const CustomModelCheck::Outcome outcome =
                check.Check(options.model, fs::path(options.model).stem().string());
            if (!outcome.Usable()) {
                message = "the model " + options.model + " cannot be used: " + outcome.reason;
                return CliOptions::kUsageError;
            }
            if (!outcome.warning.empty()) std::fprintf(stderr, "pixelmend-cli: %s\n", outcome.warning.c_str());
            list->addEntry(outcome.entry);
            modelStyle = CustomModelEntry::StyleOf(outcome.entry.name);
            modelScale = outcome.entry.scale;
        }
        auto& superResolution = managers["super_resolution"];
        auto catalogue = std::make_shared<CustomModelCatalogue>(superResolution.manager, list);
        if (!options.model.empty()) {
            bool listed = false;
            for (const CustomModelEntry& entry : catalogue->customEntries())
                listed = listed || CustomModelEntry::StyleOf(entry.name) == modelStyle;
            if (!listed) {
                message = "the model " + options.model + " is named as the catalogue's style \"" + modelStyle +
                          "\": rename the file";
                return CliOptions::kUsageError;
            }
        }
        superResolution.manager = catalogue;
        customModels = catalogue;
        host.InitModels(managers);
    } catch (const std::exception& error) {
        // The check's own words are in the log line above; here is where the models were looked for.
        std::string shipped = "the program's folder";
        try {
            shipped = diropt::CurrentPath() + "/model";
        } catch (const std::exception&) {
        }
        message = "the models could not be set up (" + std::string(error.what()) +
                  "): no usable catalogue with its models in " + shipped + " (shipped) or " + modelPath +
                  " (downloaded; --data-dir or PIXELMEND_DATA_DIR name another data folder)";
        return CliOptions::kCannotRun;
    }
    return -1;
}

bool CliEnhancer::ChooseSettings(std::string& message) {
    IImageAI& host = ImageAI::Instance();
    try {
        if (options.width > 0) {
            // As the window turns its custom size into the engine's target.
            target = SRSScale::FromRatio(1);
            target.SetCustomSize(PairF(ValueKey(options.width, 1e-9), ValueKey(options.height, 1e-9)));
        } else if (options.preset > 0) {
            target = SRSScale::FromResolution(options.preset);
        } else {
            target = SRSScale::FromRatio(1);
            // A user's model enlarges by its own scale unless a scale was asked for.
            target.SetRatio(!options.scaleGiven && modelScale > 0 ? modelScale : options.scale);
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
    const std::vector<std::string> restorers =
        SRScalingPipeline::RunnableStyles(host, "super_resolution", {1});
    std::string scales;
    for (int factor : factors) scales += (scales.empty() ? "x" : " and x") + std::to_string(factor);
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
    // A user's model named by --style (or given by --model) whose file changed since it was added
    // says so, rather than that its style has no network.
    const std::string wanted = !modelStyle.empty() ? modelStyle : options.style;
    if (customModels && !wanted.empty()) {
        for (const CustomModelEntry& entry : customModels->customEntries()) {
            if (CustomModelEntry::StyleOf(entry.name) != wanted || customModels->isModelPresent(entry.Key())) continue;
            std::string bytes;
            std::string reason;
            if (!CustomModelCheck::PreparedBytes(entry, bytes, reason)) {
                message = "the model \"" + entry.name + "\" cannot be used: " + reason;
                return false;
            }
        }
    }
    if (!modelStyle.empty()) {
        if (!choose(modelStyle, runnable, "at " + scales, style)) return false;
        styleBecause = "the style of --model";
    } else if (options.styleGiven) {
        if (!choose(options.style, runnable, "at " + scales, style)) return false;
        styleBecause = "--style";
    } else {
        style = SRScalingPipeline::DefaultStyle(host, "super_resolution", &styleBecause);
        styleBecause = "the default style: " + styleBecause;
        if (std::find(runnable.begin(), runnable.end(), style) == runnable.end()) {
            if (runnable.empty()) {
                message = "no style has a network at " + scales;
                return false;
            }
            // The default lacks this scale: the first style that has it, said on standard error.
            std::fprintf(stderr, "pixelmend-cli: the default style %s has no network at %s; %s is used\n",
                         style.c_str(), scales.c_str(), runnable.front().c_str());
            styleBecause = "the default style " + style + " has no network at " + scales;
            style = runnable.front();
        }
    }
    const std::string second = options.SecondPassStyle(style);
    if (!second.empty() && !choose(second, restorers, "for the second pass (x1)", secondStyle)) return false;
    return true;
}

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
    for (const std::string& style : catalogue.getOptionValues("style"))
        if (style.find("-jpeg") == std::string::npos) return style;
    return std::string();
}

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
    // The file's own name: a "\\" in it is a character here, not a folder's end.
    std::string fileName = fs::path(source).filename().string();
    std::replace(fileName.begin(), fileName.end(), '\\', '_');
    const std::string original = FileOperations::GetBaseName(fileName);
    ExportNameInfo info;
    info.setNameOriginal(original);
    info.setNameCustomText(options.customText);
    info.setNameStyle(style);
    info.setNameScale(target);
    outWidth = width;
    outHeight = height;
    try {
        auto scaling = SRScalingPipeline::Create();
        scaling->SetSourceFile(source);
        if (!scaling->Init(PairF(width, height), style, target, secondStyle)) {
            reason = "the models cannot make this enlargement";
            return false;
        }
        scaling->GetChoice(choice.network, choice.because);
        choice.style = style;
        choice.styleBecause = styleBecause;
        const PairF out = scaling->GetOutputSize();
        outWidth = out.x.ToInt();
        outHeight = out.y.ToInt();
        info.setNameResolution(PairF(outWidth, outHeight));
        // `target` is the request as given; the plan's copy holds the limits' box where they capped it.
        const PairF asked = target.GetAskedSize(PairF(width, height));
        cap = CliReporter::Capped();
        if (SRSScale::IsCapped(asked, PairF(outWidth, outHeight))) {
            const PairF box = target.GetCustomSize();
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
    std::vector<ExportNameType> types;
    for (int type : options.nameParts) types.push_back(static_cast<ExportNameType>(type));
    name = info.GenerateFileName(types) + ExtraFormatOutput::Extension(options.FormatCode());
    return true;
}

void CliEnhancer::ConfigureEngine(ExportPictures& engine, const std::shared_ptr<Resource>& resource,
                                  const std::string& folder) const {
    // The settings as the window's export dialog gives them (its fast road, as without TensorRT).
    engine.setPlayer(player.get());
    engine.setOutputPath(folder);
    engine.setFormat(options.FormatCode());
    engine.setBitDepth(options.BitDepth());
    if (options.TakesCompression()) {
        engine.setCompress(options.compression);
    } else {
        engine.setQuality(options.quality);
    }
    engine.setKeepExif(options.keepPrompt);
    engine.setCarriedExif(options.stripMetadata ? ExifMetaData::Carried::None
                          : options.noGps       ? ExifMetaData::Carried::WithoutGps
                                                : ExifMetaData::Carried::All);
    engine.setGpuIndex(-1);
    DeviceMemoryInfo memory;
    const long pages = ::sysconf(_SC_PHYS_PAGES), available = ::sysconf(_SC_AVPHYS_PAGES),
               page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) {
        memory.hostTotal = int64_t(pages) * page;
        memory.hostUsed = available > 0 ? int64_t(pages - available) * page : 0;
    }
    engine.setMemory(memory);
    engine.setResources({std::make_shared<ProjectResource>(std::make_shared<PackResource>(resource), "")});
    engine.setStyle(style);
    engine.setExtraText(secondStyle);
    engine.setFastExport(true);
    // One runtime session per model for the whole run: the next picture's engine finds it loaded.
    engine.setKeepModelLoaded(true);
    engine.setDpi(options.dpi);
    engine.setOptionList(options.nameParts);
    engine.setOptionText(options.customText);
    engine.setFaceEnhance(options.face);
    engine.setFaceEnhanceMode(options.faceMode);
    engine.setTargetScaleRatio(target);
    engine.setBlocks(std::make_shared<ExportPictures::BlockList>());
}

bool CliEnhancer::ExportOne(const std::shared_ptr<Resource>& resource, const std::string& folder,
                            std::string& written, std::string& reason, bool& modelMissing,
                            std::string& shortenedFrom) {
    std::mutex mutex;
    std::condition_variable condition;
    bool ended = false;
    PictureOutputError code = NoError;
    PictureOutputError pictureCode = NoError;
    std::string announced;
    std::string missingModels;
    auto engine = std::make_unique<ExportPictures>();
    ConfigureEngine(*engine, resource, folder);
    // Models are never fetched from a script: what is not on disk ends the picture.
    engine->setModelDownloadCallback([&](std::vector<ModelKey> keys) {
        // The engine asks for every model of a group; those not on disk would be downloaded.
        std::vector<std::string> names;
        for (const ModelKey& key : keys)
            if (!key.name.empty()) names.push_back(key.name);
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
            if (pictureCode == NoError) pictureCode = why;
        });
    engine->setFinshCallback([&](const PictureOutputError& finished) {
        std::lock_guard<std::mutex> lock(mutex);
        if (ended) return;
        ended = true;
        code = finished;
        condition.notify_all();
    });
    if (!engine->start()) {
        reason = "the export engine refused the settings";
        return false;
    }
    bool stopAsked = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!condition.wait_for(lock, std::chrono::milliseconds(100), [&] { return ended; })) {
            // A second signal stops the picture in progress; the engine writes nothing more.
            if (gSignals.load() >= 2 && !stopAsked) {
                stopAsked = true;
                lock.unlock();
                engine->stop([](bool) {});
                lock.lock();
            }
        }
    }
    engine.reset();
    std::error_code error;
    if (code == NoError && !announced.empty() && fs::is_regular_file(announced, error)) {
        written = announced;
        return true;
    }
    reason = Reason(pictureCode != NoError ? pictureCode : code == NoError ? SaveFailed : code);
    if (modelMissing)
        reason = "the model " + missingModels +
                 " is not on disk (models are not downloaded from the command line)";
    return false;
}

bool CliEnhancer::MakeWorkFolder(const fs::path& outDir, std::string& message) {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        std::snprintf(host, sizeof host, "host");
    const std::string prefix = std::string(".pixelmend-work-") + host + "-";
    // A killed run of this machine left its folder: the process is gone, so is its use.
    std::error_code error;
    for (fs::directory_iterator it(outDir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string pid = name.substr(prefix.size());
        if (pid.empty() || pid.size() > 9 || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
        if (::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
    workFolder = (outDir / (prefix + std::to_string(::getpid()))).string();
    fs::create_directories(workFolder, error);
    if (error) {
        message = "the work folder " + workFolder + " cannot be made: " + error.message();
        workFolder.clear();
        return false;
    }
    return true;
}

void CliEnhancer::EmptyWorkFolder() const {
    std::error_code error;
    for (fs::directory_iterator it(workFolder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

void CliEnhancer::RemoveWorkFolder() {
    if (workFolder.empty()) return;
    std::error_code error;
    fs::remove_all(workFolder, error);
    workFolder.clear();
}

bool CliEnhancer::Publish(const CliInputs::Input& input, const std::shared_ptr<Resource>& resource,
                          const fs::path& outDir, const fs::path& folder, const Planned& plan,
                          CliManifest& manifest, const InputFiles& inputFiles) {
    lastModelMissing = false;
    // The name is decided once, before anything is written, and recorded: a run killed at any moment
    // resumes with it (or finds the picture done) and never gives the picture a second name.
    CliOutputName output(input, outDir, manifest, inputFiles, options.overwrite);
    std::string why;
    const CliOutputName::Result chosen = output.Choose(folder, plan.name, why);
    if (chosen != CliOutputName::Result::Ready) return Refuse(input, chosen, why);
    // The engine writes into the run's private folder beside the outputs; the whole file then takes
    // its name in one step, so a name never holds a part of a picture.
    std::string written, reason, engineShortened;
    bool modelMissing = false;
    const bool ok = ExportOne(resource, workFolder, written, reason, modelMissing, engineShortened);
    EmptyCache();
    if (!ok) {
        lastModelMissing = modelMissing;
        EmptyWorkFolder();
        // A second signal stopped the picture: the summary says so, not a failure of its own.
        if (gSignals.load() >= 2) return false;
        reporter.Failed(input.path, reason);
        return false;
    }
    CliManifest::Entry entry;
    CliOutputName::Result placed = CliOutputName::Result::Failed;
    if (!CliManifest::Digest(written, entry.digest, entry.size))
        why = "the output " + written + " cannot be read back";
    else
        placed = output.Place(written, why);
    EmptyWorkFolder();
    if (placed != CliOutputName::Result::Ready) return Refuse(input, placed, why);
    SyncFolder(output.Chosen().parent_path());
    entry.output = output.Relative();
    CliManifest::Identify(output.Chosen().string(), entry);
    // The output is whole either way; without its proof a resumed run makes it again under this name.
    if (!manifest.Record(input.root, input.relative, entry, why))
        std::fprintf(stderr, "pixelmend-cli: %s\n", why.c_str());
    reporter.Done(input.path, output.Chosen().string(), plan.width, plan.height, false, plan.fullName,
                  plan.cap, plan.choice);
    return true;
}

bool CliEnhancer::Refuse(const CliInputs::Input& input, CliOutputName::Result result,
                         const std::string& why) {
    if (result == CliOutputName::Result::Skipped) {
        reporter.Skipped(input.path, why);
        return true;
    }
    reporter.Failed(input.path, why);
    return false;
}

int CliEnhancer::Run(const std::vector<CliInputs::Input>& inputs, size_t allInputs,
                     const InputFiles& inputFiles) {
    InstallSignals();
    const fs::path outDir = fs::absolute(options.outDir).lexically_normal();
    CliManifest manifest(outDir.string(), options.shardIndex, options.shardCount);
    if (const int refused = Prepare(outDir, manifest); refused >= 0) return refused;
    reporter.Start(inputs.size(), options.shardIndex, options.shardCount, allInputs, options.dryRun);

    std::set<std::string> plannedPaths;  // the dry run's names, numbered as the engine would
    bool interrupted = false;
    bool nothingCouldRun = false;
    for (const CliInputs::Input& input : inputs) {
        if (gSignals.load() > 0) {
            interrupted = true;
            break;
        }
        const Outcome outcome = RunOne(input, outDir, manifest, inputFiles, plannedPaths);
        interrupted = outcome == Outcome::Interrupted;
        nothingCouldRun = outcome == Outcome::NothingCouldRun;
        if (outcome != Outcome::GoOn) break;
    }
    if (gSignals.load() > 0) interrupted = true;
    RemoveWorkFolder();
    reporter.Summary(interrupted);
    // As the shell tells a program ended by the signal: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP,
    // 141 for SIGPIPE.
    if (interrupted && gFirstSignal.load() > 0) return 128 + gFirstSignal.load();
    if (nothingCouldRun) return CliOptions::kCannotRun;
    if (interrupted || !reporter.skipped.empty() || !reporter.failed.empty())
        return CliOptions::kSomeNotExported;
    return CliOptions::kAllExported;
}

int CliEnhancer::Prepare(const fs::path& outDir, CliManifest& manifest) {
    std::error_code error;
    if (!options.dryRun) {
        fs::create_directories(outDir, error);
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
    if (options.dryRun) return -1;
    if (options.resume) manifest.Load();
    if (!manifest.Open(message)) {
        std::fprintf(stderr, "pixelmend-cli: %s\n", message.c_str());
        return CliOptions::kCannotRun;
    }
    if (!MakeWorkFolder(outDir, message)) {
        std::fprintf(stderr, "pixelmend-cli: %s\n", message.c_str());
        return CliOptions::kUsageError;
    }
    return -1;
}

CliEnhancer::Outcome CliEnhancer::RunOne(const CliInputs::Input& input, const fs::path& outDir,
                                         CliManifest& manifest, const InputFiles& inputFiles,
                                         std::set<std::string>& plannedPaths) {
    const fs::path folder = input.subdir.empty() ? outDir : outDir / input.subdir;
    if (!input.problem.empty()) {
        reporter.Failed(input.path, input.problem);
        return Outcome::GoOn;
    }
    const CliManifest::Entry* record = manifest.Find(input.root, input.relative);
    if (options.resume && !options.dryRun && record && manifest.Proves(*record)) {
        reporter.Done(input.path, (outDir / record->output).string(), 0, 0, true);
        return Outcome::GoOn;
    }
    const std::shared_ptr<Resource> resource = OpenPicture(input);
    Planned plan;
    if (!resource || !PlanOutput(input, *resource, folder, plan)) return Outcome::GoOn;
    if (options.dryRun) {
        ShowPlan(input, folder, plan, inputFiles, plannedPaths);
        return Outcome::GoOn;
    }
    if (Publish(input, resource, outDir, folder, plan, manifest, inputFiles)) return Outcome::GoOn;
    if (gSignals.load() >= 2) return Outcome::Interrupted;
    if (lastModelMissing && reporter.exported == 0) return Outcome::NothingCouldRun;
    return Outcome::GoOn;
}

std::shared_ptr<Resource> CliEnhancer::OpenPicture(const CliInputs::Input& input) {
    std::error_code error;
    if (!fs::exists(input.path, error)) {
        reporter.Failed(input.path, "the file is missing");
        return nullptr;
    }
    // Only a regular file is read, and it is looked at without waiting: a FIFO put in a
    // picture's place would block its reader for good.
    std::string why;
    if (!IsRegularFile(input.path, why)) {
        reporter.Failed(input.path, why);
        return nullptr;
    }
    // As the window's import: the decoders of the extension, then those of the content.
    PictureOpener::Outcome opened = decoders->Open(input.path);
    if (opened.refused) {
        // One damaged or oversized picture must not end the run for the others.
        if (opened.refusal == PictureRefusal::TooLarge)
            reporter.Skipped(input.path, "the picture is too large: " + opened.message);
        else
            reporter.Failed(input.path, "the file is damaged: " + opened.message);
        return nullptr;
    }
    // The window adds still images only (a decoder may open a file as a video).
    if (!opened.resource || opened.resource->GetType() != kResourceImage) {
        reporter.Failed(input.path, opened.resource || opened.message.empty()
                                        ? std::string("the file cannot be read as a picture")
                                        : "the file cannot be read: " + opened.message);
        return nullptr;
    }
    // Known at import, so the dry run and the run agree: a picture only a thumbnail stands for.
    if (const std::string refusal = opened.resource->ExportRefusal(); !refusal.empty()) {
        reporter.Failed(input.path, "the file is damaged: " + refusal);
        return nullptr;
    }
    if (const std::string note = opened.resource->ImportNote(); !note.empty())
        reporter.Note(input.path, note);
    return std::move(opened.resource);
}

bool CliEnhancer::PlanOutput(const CliInputs::Input& input, Resource& resource, const fs::path& folder,
                             Planned& plan) const {
    auto stream = resource.GetVideoStream();
    int width = stream ? stream->width : 0, height = stream ? stream->height : 0;
    if (stream && stream->rotate % 180 != 0 && stream->rotate % 90 == 0) std::swap(width, height);
    std::string reason;
    if (!PlanName(input.path, width, height, plan.name, plan.width, plan.height, reason, plan.cap,
                  plan.choice)) {
        reporter.Skipped(input.path, reason);
        return false;
    }
    // The name the engine gives: shortened, as it does, only as far as this system's limits ask.
    plan.fullName = plan.name;
    std::string stem, extension;
    int limit = 0;
    if (FileOperations::FitFileName(folder.string(), plan.name, stem, limit, &extension))
        plan.name = stem + extension;
    // A name made valid UTF-8 by the fitting is not shorter: only a cut one is told.
    if (plan.name.size() >= plan.fullName.size()) plan.fullName.clear();
    return true;
}

void CliEnhancer::ShowPlan(const CliInputs::Input& input, const fs::path& folder, const Planned& plan,
                           const InputFiles& inputFiles, std::set<std::string>& plannedPaths) const {
    std::error_code error;
    const fs::path planned = folder / plan.name;
    fs::path shown = planned;
    if (options.overwrite == "number" &&
        (fs::exists(planned, error) || plannedPaths.count(planned.string()))) {
        const std::string stem = planned.stem().string(), ext = planned.extension().string();
        for (long long n = 1;; ++n) {
            shown = folder / (stem + "_" + std::to_string(n) + ext);
            if (!fs::exists(shown, error) && !plannedPaths.count(shown.string())) break;
        }
    } else if (options.overwrite == "never" && fs::exists(planned, error)) {
        reporter.Skipped(input.path, "an output named " + planned.string() + " exists");
        return;
    } else if (struct stat info{}; options.overwrite == "replace" && ::stat(planned.c_str(), &info) == 0 &&
                                   inputFiles.count({info.st_dev, info.st_ino})) {
        reporter.Failed(input.path, "the output " + planned.string() + " would replace an input picture");
        return;
    }
    plannedPaths.insert(shown.string());
    reporter.Plan(input.path, shown.string(), plan.width, plan.height, plan.fullName, plan.cap, plan.choice);
}
