#pragma once
// The "enhance" command: sets up what the export window's engine needs without a window (Qt on its
// offscreen platform, OpenGL through EGL without a display, the inference host on the processor
// with the models the program ships or the user's data folder holds, the player) and runs the
// batch export engine picture by picture with the window's settings, so each picture is whole or
// absent when the run ends. A first SIGINT/SIGTERM/SIGHUP ends the run after the picture in
// progress; a second stops that picture too (the engine writes nothing more). Pictures are opened with the
// window's decoder plug-ins, as its import opens them.

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "src/program/cli/CliInputs.h"
#include "src/program/cli/CliReporter.h"
#include "src/ai/effects/SRSScale.h"
#include "src/foundation/utils/PluginHostInterface.h"

class AIModelManager;
class CustomModelCatalogue;
class CJsonConfigurations;
class CliDecoders;
class CliManifest;
class CliOptions;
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
    bool ChooseSettings(std::string& message);
    // One picture through the engine into `folder`; the written path or the reason it is missing.
    // `modelMissing` tells that the engine asked for models it does not have;
    // `shortenedFrom` receives the name composed when the engine had to shorten it to fit.
    bool ExportOne(const std::shared_ptr<Resource>& resource, const std::string& folder, std::string& written,
                   std::string& reason, bool& modelMissing, std::string& shortenedFrom);
    // One picture planned as `name` in `folder`: its output name chosen and recorded, the export,
    // the whole file put in place and proved in the record; reported. False when it failed.
    bool Publish(const CliInputs::Input& input, const std::shared_ptr<Resource>& resource,
                 const std::filesystem::path& outDir, const std::filesystem::path& folder,
                 const std::string& name, const std::string& shortenedFrom, int outWidth, int outHeight,
                 const CliReporter::Capped& cap, const CliReporter::Choice& choice, CliManifest& manifest,
                 const InputFiles& inputFiles);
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
