#pragma once
// The "enhance" command: sets up what the export window's engine needs without a window (Qt on its
// offscreen platform, OpenGL through EGL without a display, the inference host on the processor
// with the models the program ships or the user's data folder holds, the player) and runs the
// batch export engine picture by picture with the window's settings, so each picture is whole or
// absent when the run ends. A first SIGINT/SIGTERM/SIGHUP ends the run after the picture in
// progress, and so does the reader of the standard output going away (SIGPIPE); a second signal
// stops that picture too (the engine writes nothing more). The run's scratch folder in the temporary
// folder goes on every end but a SIGKILL (or a crash). Pictures are opened with the window's decoder
// plug-ins, as its import opens them.

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "src/program/cli/CliInputs.h"
#include "src/program/cli/CliOutputName.h"
#include "src/program/cli/CliReporter.h"
#include "src/ai/effects/SRSScale.h"
#include "src/foundation/utils/PluginHostInterface.h"

class AIModelManager;
class CustomModelCatalogue;
class CJsonConfigurations;
class CliDecoders;
class CliManifest;
class CliOptions;
class ExportPictures;
class PlayerZELQ;
class QApplication;
class Resource;

class CliEnhancer {
public:
    // Hands the run's settings to the media host channel and registers the decoders.
    CliEnhancer(const CliOptions& options, CliReporter& reporter);
    ~CliEnhancer();
    CliEnhancer(const CliEnhancer&) = delete;
    CliEnhancer& operator=(const CliEnhancer&) = delete;

    // The extensions of still images a folder is listed for: those the decoders open.
    const std::vector<std::string>& PictureExtensions() const;

    // Every input file's device and inode (CliInputs::Result::files).
    using InputFiles = std::set<std::pair<dev_t, ino_t>>;

    // Runs the command over the pictures of this share (`allInputs` counts every share's); no
    // output takes the place of one of `inputFiles`. The program's exit code.
    int Run(const std::vector<CliInputs::Input>& inputs, size_t allInputs, const InputFiles& inputFiles);

    // The output name the engine composes for a picture of `width` x `height` (upright) with the
    // settings, and the output size; false with `reason` when no plan can be made. `cap` tells what
    // was asked when the limits made the output smaller (left empty otherwise).
    // `choice` receives the network of the first model pass and why (the export plans the same way
    // from the same file).
    bool PlanName(const std::string& source, int width, int height, std::string& name, int& outWidth,
                  int& outHeight, std::string& reason, CliReporter::Capped& cap,
                  CliReporter::Choice& choice) const;

    // The default style of the program's own super-resolution catalogue (its "defaults", else its
    // first style), for --help; empty when the catalogue cannot be read.
    static std::string CatalogueDefaultStyle();

private:
    // Everything before the first picture; the exit code to end with, or -1 to go on.
    int SetUp(std::string& message);
    // The steps of SetUp: the run's private store (its folder, the settings the engine reads, the
    // model folder of the data folder `data`, else the run's own) and the inference host with the
    // catalogue and the user's models; SetUpModels gives the exit code to end with, or -1.
    bool SetUpStore(const std::string& data, std::string& modelPath, std::string& message);
    int SetUpModels(const std::string& modelPath, std::string& message);
    bool ChooseSettings(std::string& message);
    // One picture through the engine into `folder`; the written path or the reason it is missing.
    // `modelMissing` tells that the engine asked for models it does not have;
    // `shortenedFrom` receives the name composed when the engine had to shorten it to fit.
    bool ExportOne(const std::shared_ptr<Resource>& resource, const std::string& folder, std::string& written,
                   std::string& reason, bool& modelMissing, std::string& shortenedFrom);
    // The engine's settings for one picture into `folder`, as the window's export dialog gives them.
    void ConfigureEngine(ExportPictures& engine, const std::shared_ptr<Resource>& resource,
                         const std::string& folder) const;
    // One picture's output as planned: its name (fitted to this system's limits), the name composed
    // when the fitting cut it (else empty), the output size, what the limits capped and the network
    // of the first pass.
    struct Planned {
        std::string name;
        std::string fullName;
        int width = 0;
        int height = 0;
        CliReporter::Capped cap;
        CliReporter::Choice choice;
    };
    // How the run goes on after a picture.
    enum class Outcome { GoOn, Interrupted, NothingCouldRun };
    // The steps of Run. Before the first picture: the output folder, the set-up, the resume record
    // and the work folder; the exit code to end with, or -1 to go on.
    int Prepare(const std::filesystem::path& outDir, CliManifest& manifest);
    // One input from its checks to its output (or, in a dry run, its plan), reported.
    Outcome RunOne(const CliInputs::Input& input, const std::filesystem::path& outDir, CliManifest& manifest,
                   const InputFiles& inputFiles, std::set<std::string>& plannedPaths);
    // The input opened as the window's import opens it; null (reported) when it is no picture to export.
    std::shared_ptr<Resource> OpenPicture(const CliInputs::Input& input);
    // The output planned for `resource` in `folder`; false (reported as skipped) when none can be.
    bool PlanOutput(const CliInputs::Input& input, Resource& resource, const std::filesystem::path& folder,
                    Planned& plan) const;
    // The dry run's report of a plan, numbered past the files on disk and the names planned before.
    void ShowPlan(const CliInputs::Input& input, const std::filesystem::path& folder, const Planned& plan,
                  const InputFiles& inputFiles, std::set<std::string>& plannedPaths) const;
    // One picture planned as `plan` in `folder`: its output name chosen and recorded, the export,
    // the whole file put in place and proved in the record; reported. False when it failed.
    bool Publish(const CliInputs::Input& input, const std::shared_ptr<Resource>& resource,
                 const std::filesystem::path& outDir, const std::filesystem::path& folder,
                 const Planned& plan, CliManifest& manifest, const InputFiles& inputFiles);
    // Reports a picture whose output name was refused: true when it was skipped, false when it failed.
    bool Refuse(const CliInputs::Input& input, CliOutputName::Result result, const std::string& why);
    // The run's private folder in the output folder, where the engine writes (those of killed runs
    // of this machine are removed).
    bool MakeWorkFolder(const std::filesystem::path& outDir, std::string& message);
    void EmptyWorkFolder() const;
    void RemoveWorkFolder();
    void InstallSignals();
    // Log lines on standard error: errors, with --verbose warnings too.
    void InstallLog();
    // Removes what the engine stored for the picture just exported: a batch of thousands must not
    // fill the temporary folder.
    void EmptyCache() const;

    const CliOptions& options;
    CliReporter& reporter;
    std::atomic<bool> quietScreens{false};
    std::string style;
    std::string styleBecause;  // why `style` runs: the option that named it, or the speed table's row
    std::string secondStyle;
    SRSScale target;
    std::string workFolder;
    bool lastModelMissing = false;  // the last picture failed for a model not on disk
    std::string scratch;  // the run's private folder (its settings file, the engine's storage), removed at the end
    std::shared_ptr<CJsonConfigurations> settings;
    PluginHostInterface hostTable;
    // Made after the host table is handed over (see CliDecoders).
    std::unique_ptr<CliDecoders> decoders;
    // The application object keeps its arguments for its whole life.
    int qtArgc = 1;
    char qtName[16] = "pixelmend-cli";
    char* qtArgv[2] = {qtName, nullptr};
    std::unique_ptr<QApplication> application;
    std::unique_ptr<AIModelManager> models;
    // The super-resolution catalogue with the user's models; the style and scale of --model.
    std::shared_ptr<CustomModelCatalogue> customModels;
    std::string modelStyle;
    int modelScale = 0;
    std::unique_ptr<PlayerZELQ> player;
};
