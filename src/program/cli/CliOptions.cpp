#include "src/program/cli/CliOptions.h"

#include <algorithm>
#include <map>
#include <sstream>

#include <CLI/CLI.hpp>

namespace {

// Name parts by the words the command line takes, in the values the export names store.
const std::map<std::string, int>& NamePartWords() {
    static const std::map<std::string, int> words{{"original", 0}, {"custom", 1},     {"model", 2},
                                                  {"upscale", 3},  {"resolution", 4}, {"two-pass", 5},
                                                  {"face", 6},     {"date", 7}};
    return words;
}

std::string Lookup(const std::vector<std::pair<std::string, std::string>>& environment,
                   const std::string& name) {
    for (const auto& [key, value] : environment)
        if (key == name) return value;
    return std::string();
}

bool ParseIndex(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
    value = std::stoi(text);
    return true;
}

}  // namespace

std::string CliOptions::SecondPassStyle(const std::string& firstStyle) const {
    if (twoPass == "off") return std::string();
    if (twoPass == "on") return twoPassStyle.empty() ? firstStyle : twoPassStyle;
    return twoPassStyle;  // auto: a second pass when its style is named
}

CliOptions::Outcome CliOptions::Parse(int argc, const char* const* argv,
                                      const std::vector<std::pair<std::string, std::string>>& environment) {
    CLI::App app{"Enhances pictures with the models and export settings of Pixelmend, without a window.",
                 "pixelmend-cli"};
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Every command's options");
    app.set_version_flag("--version", std::string("pixelmend-cli ") + PM_CLI_VERSION);
    app.footer(
        "Exit codes: 0 every picture exported, 1 some skipped or failed, 2 a usage error, 3 nothing could "
        "run; after SIGINT, SIGTERM or SIGHUP (the run ends after the picture in progress) 128 + the "
        "signal, as the shell gives: 130, 143, 129.");
    CLI::App* enhance = app.add_subcommand("enhance", "Enlarge and restore pictures into an output folder");
    enhance->option_defaults()->always_capture_default();

    std::string presetText, dpiText = "keep", shardText,
                            namePartsText = "original,model,upscale,resolution,two-pass";
    int shardCountOption = 0;
    enhance
        ->add_option("inputs", inputs,
                     "Pictures, folders of pictures, or @list.txt (one path a line); \"-\" (standard input) "
                     "is not supported")
        ->required();
    enhance
        ->add_option("-o,--output", outDir,
                     "Output folder (made when missing); \"-\" (standard output) is not supported")
        ->required();
    enhance->add_flag("-r,--recursive", recursive, "Take the pictures of a folder's sub-folders too");
    enhance->add_option("--scale", scale, "Enlargement")->check(CLI::IsMember({1, 2, 4, 8}));
    enhance->add_option("--width", width, "Custom output width (with --height)")
        ->check(CLI::Range(32, 65536));
    enhance->add_option("--height", height, "Custom output height (with --width)")
        ->check(CLI::Range(32, 65536));
    enhance->add_option("--preset", presetText, "Output resolution class")
        ->check(CLI::IsMember({"1K", "2K", "4K", "8K"}, CLI::ignore_case));
    enhance
        ->add_option("--style", style,
                     "Super-resolution style: one the model catalogue has networks for at the scale, or "
                     "the name of a model added in the window's settings")
        ->default_str(defaultStyle);
    enhance->add_option("--model", model,
                        "A super-resolution model of your own (an ONNX file): checked, then run in place of a "
                        "style; its scale is the enlargement unless --scale, --preset or --width say otherwise");
    enhance->add_option("--two-pass", twoPass, "Second pass: auto (when --two-pass-style is given), on, off")
        ->check(CLI::IsMember({"auto", "on", "off"}));
    enhance->add_option("--two-pass-style", twoPassStyle, "Style of the second pass (default: --style)");
    enhance->add_flag("--face", face, "Restore faces");
    enhance->add_option("--face-mode", faceMode, "Face blend: 0 routine, 1 gradient")
        ->check(CLI::Range(0, 1));
    enhance->add_option("--format", format, "Output format (tiff16 and png16: 16 bits a sample)")
        ->check(CLI::IsMember({"jpg", "png", "png16", "webp", "webp-lossless", "tiff", "tiff16"}));
    enhance->add_option("--quality", quality, "JPEG or WebP quality (with --format jpg or webp)")
        ->check(CLI::Range(1, 100));
    enhance->add_option("--compression", compression, "PNG compression level (with --format png or png16)")
        ->check(CLI::Range(0, 9));
    enhance->add_option("--dpi", dpiText, "Density: keep the source's, or dots per inch");
    enhance->add_flag("--keep-prompt", keepPrompt,
                      "Keep the source's EXIF user comment (a generator's prompt); the rest of the EXIF is "
                      "always carried unless --strip-metadata or --no-gps");
    enhance->add_flag("--keep-exif", keepPrompt,
                      "Deprecated name of --keep-prompt (it never chose the EXIF)");
    enhance->add_flag("--strip-metadata", stripMetadata,
                      "Write no EXIF at all (no camera, date, place or comment); the colour profile and the "
                      "density stay");
    enhance->add_flag("--no-gps", noGps, "Leave the source's GPS position out of the output's EXIF");
    enhance->add_option("--name-parts", namePartsText,
                        "Parts of the output name, in order: original, custom, model, upscale, resolution, "
                        "two-pass, face, date");
    enhance->add_option("--custom-text", customText, "Text of the \"custom\" name part");
    enhance
        ->add_option("--overwrite", overwrite,
                     "An output name already taken: never (skip the picture), replace, number (_1, _2...)")
        ->check(CLI::IsMember({"never", "replace", "number"}));
    enhance
        ->add_option("--threads", threads,
                     "Threads that compute the enlargement, in all: N keeps N cores busy (0: every usable "
                     "processor)")
        ->check(CLI::Range(0, 1024));
    enhance->add_flag("--dry-run", dryRun, "Print the plan without enhancing anything");
    enhance->add_flag("-v,--verbose", verbose,
                      "Log warnings too (errors only by default), on standard error");
    enhance->add_flag("--json", json, "One JSON object a line on standard output");
    enhance->add_flag("--resume", resume,
                      "Skip pictures whose output the output folder's record proves whole (size and "
                      "SHA-256); make the others, under the name recorded for them");
    enhance->add_option("--shard", shardText,
                        "Take share I of N (0 <= I < N) of the pictures; default from SLURM_ARRAY_TASK_ID "
                        "and SLURM_ARRAY_TASK_COUNT, or JOB_COMPLETION_INDEX with --shard-count");
    enhance
        ->add_option("--shard-count", shardCountOption,
                     "Number of shares with JOB_COMPLETION_INDEX (only then)")
        ->check(CLI::Range(1, 1000000));
    enhance->add_option("--data-dir", dataDir,
                        "Pixelmend's data folder (models); default PIXELMEND_DATA_DIR or the window's");

    Outcome outcome;
    if (argc > 1 && argv[1][0] != '-' && std::string(argv[1]) != "enhance") {
        outcome.exitCode = kUsageError;
        outcome.text = std::string("pixelmend-cli: unknown command \"") + argv[1] +
                       "\" (the command is \"enhance\"; --help lists the options)";
        return outcome;
    }
    std::vector<std::string> arguments;
    for (int i = argc - 1; i > 0; --i) arguments.emplace_back(argv[i]);
    try {
        app.parse(arguments);
    } catch (const CLI::CallForHelp&) {
        outcome.text = (enhance->parsed() ? enhance->help() : app.help());
        return outcome;
    } catch (const CLI::CallForVersion& version) {
        outcome.text = version.what();
        return outcome;
    } catch (const CLI::CallForAllHelp&) {
        outcome.text = app.help("", CLI::AppFormatMode::All);
        return outcome;
    } catch (const CLI::ParseError& error) {
        outcome.exitCode = kUsageError;
        outcome.text = std::string("pixelmend-cli: ") + error.what() + "\nRun with --help for the options.";
        return outcome;
    }
    auto usage = [&](const std::string& message) {
        outcome.exitCode = kUsageError;
        outcome.text = "pixelmend-cli: " + message;
        return outcome;
    };

    if (outDir.empty()) return usage("the output folder (-o) is empty");
    // Pictures are files: standard input and output would need a picture's bytes in a pipe.
    if (outDir == "-") return usage("-o - (standard output) is not supported: give an output folder");
    for (const std::string& input : inputs)
        if (input == "-" || input == "@-")
            return usage("\"" + input +
                         "\" (standard input) is not supported: give a picture, a folder or @list.txt");
    styleGiven = enhance->count("--style") > 0;
    if (!styleGiven) style.clear();
    scaleGiven = enhance->count("--scale") > 0;
    if (!model.empty() && styleGiven) return usage("--model and --style go apart: the model is the style");
    if ((width > 0) != (height > 0)) return usage("--width and --height go together");
    const bool custom = width > 0;
    const int sizeChoices =
        (custom ? 1 : 0) + (presetText.empty() ? 0 : 1) + (enhance->count("--scale") ? 1 : 0);
    if (sizeChoices > 1) return usage("choose one of --scale, --preset, --width/--height");
    if (!presetText.empty()) {
        std::string upper = presetText;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        preset = upper == "1K" ? 1 : upper == "2K" ? 2 : upper == "4K" ? 3 : 4;
    }
    if (dpiText != "keep") {
        int value = 0;
        if (!ParseIndex(dpiText, value) || value < 1 || value > 65535)
            return usage("--dpi takes \"keep\" or dots per inch from 1 to 65535, not \"" + dpiText + "\"");
        dpi = value;
    }
    nameParts.clear();
    std::stringstream parts(namePartsText);
    for (std::string part; std::getline(parts, part, ',');) {
        const auto found = NamePartWords().find(part);
        if (found == NamePartWords().end())
            return usage("unknown name part \"" + part + "\" in --name-parts");
        if (std::find(nameParts.begin(), nameParts.end(), found->second) != nameParts.end())
            return usage("name part \"" + part + "\" given twice");
        nameParts.push_back(found->second);
    }
    if (nameParts.empty()) return usage("--name-parts names no part");
    if (twoPass == "off" && !twoPassStyle.empty()) return usage("--two-pass-style with --two-pass off");
    // An option that the other choices make meaningless is refused: a script would believe it applied.
    if (enhance->count("--quality") && !TakesQuality())
        return usage("--quality is for JPEG and lossy WebP: it has no effect with --format " + format +
                     (TakesCompression() ? " (use --compression)" : ""));
    // Lossy WebP at quality 100 is larger than lossless WebP: its default is the usual 90.
    if (format == "webp" && !enhance->count("--quality")) quality = 90;
    if (enhance->count("--compression") && !TakesCompression())
        return usage("--compression is for PNG: it has no effect with --format " + format +
                     (TakesQuality() ? " (use --quality)" : ""));
    if (stripMetadata && (noGps || keepPrompt))
        return usage(std::string("--strip-metadata writes no EXIF: ") +
                     (noGps ? "--no-gps" : "--keep-prompt") + " has nothing to act on");
    if (shardCountOption > 0 && (!shardText.empty() || Lookup(environment, "JOB_COMPLETION_INDEX").empty()))
        return usage(!shardText.empty()
                         ? "--shard-count goes with JOB_COMPLETION_INDEX, not with --shard I/N"
                         : "--shard-count is for JOB_COMPLETION_INDEX, which is not set (use --shard I/N)");

    // The share: the option, else the array task of Slurm, else the indexed job of Kubernetes.
    if (!shardText.empty()) {
        const auto slash = shardText.find('/');
        if (slash == std::string::npos || !ParseIndex(shardText.substr(0, slash), shardIndex) ||
            !ParseIndex(shardText.substr(slash + 1), shardCount) || shardCount < 1 ||
            shardIndex >= shardCount)
            return usage("--shard takes I/N with 0 <= I < N, not \"" + shardText + "\"");
    } else if (!Lookup(environment, "SLURM_ARRAY_TASK_ID").empty()) {
        int id = 0, count = 0, first = 0;
        const std::string minText = Lookup(environment, "SLURM_ARRAY_TASK_MIN");
        if (!ParseIndex(Lookup(environment, "SLURM_ARRAY_TASK_ID"), id) ||
            !ParseIndex(Lookup(environment, "SLURM_ARRAY_TASK_COUNT"), count) || count < 1 ||
            (!minText.empty() && !ParseIndex(minText, first)) || id < first || id - first >= count)
            return usage(
                "SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_MIN and SLURM_ARRAY_TASK_COUNT do not name a "
                "share (an array of consecutive task ids is needed)");
        shardIndex = id - first;
        shardCount = count;
    } else if (!Lookup(environment, "JOB_COMPLETION_INDEX").empty()) {
        if (shardCountOption < 1)
            return usage("JOB_COMPLETION_INDEX is set: give the number of shares with --shard-count");
        if (!ParseIndex(Lookup(environment, "JOB_COMPLETION_INDEX"), shardIndex) ||
            shardIndex >= shardCountOption)
            return usage("JOB_COMPLETION_INDEX is not below --shard-count");
        shardCount = shardCountOption;
    }
    outcome.run = true;
    return outcome;
}
