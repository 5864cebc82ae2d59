/*
 * Turns the command line and a list of environment pairs into the values of CliOptions, or into a
 * text and an exit code when the run ends at once. The parser writes straight into the members
 * through references; values that need more reading go first into an OptionTexts and are converted
 * afterwards. Parse declares the options, runs CLI11, then runs four checks in a fixed order, and
 * the first message that is not empty becomes a usage error. The checks also fill in values, such
 * as the preset, the density, the name parts and the share, so the options are complete only when
 * Outcome::run is set.
 */
#include "src/program/cli/CliOptions.h"

#include <algorithm>
#include <map>
#include <sstream>

#include <CLI/CLI.hpp>

namespace {

// Name parts by the words the command line takes, in the values the export names store.
const std::map<std::string, int>& NamePartWords() {
    // The numbers are what ends up in nameParts, so a new word needs a number of its own and the
    // existing ones must keep theirs. A word is matched exactly: "Model" is not found.
    static const std::map<std::string, int> words{{"original", 0}, {"custom", 1},     {"model", 2},
                                                  {"upscale", 3},  {"resolution", 4}, {"two-pass", 5},
                                                  {"face", 6},     {"date", 7}};
    return words;
}

std::string Lookup(const std::vector<std::pair<std::string, std::string>>& environment,
                   const std::string& name) {
    // Answers the first pair of that name. A variable that is absent and one that is set but empty
    // both give an empty string, so the callers treat an empty variable as not set.
    for (const auto& [key, value] : environment)
        if (key == name) return value;
    return std::string();
}

bool ParseIndex(const std::string& text, int& value) {
    // Digits only: a sign, a space or a dot is refused. Nine digits at most keep std::stoi from
    // overflowing, as 999999999 fits a 32-bit int. Leading zeros pass ("007" gives 7), and `value`
    // is left alone on failure.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
    value = std::stoi(text);
    return true;
}

// The option texts that Parse reads into the options' own values once they are checked.
struct OptionTexts {
    std::string preset;
    // CheckDpiAndNameParts compares this word literally; another text must be a number.
    std::string dpi = "keep";
    std::string shard;
    std::string nameParts = "original,model,upscale,resolution,two-pass";
    // Zero means the option was not given, which holds because its range check starts at 1.
    int shardCount = 0;
};

// The program's own settings: help, version and the footer with the exit codes.
void DescribeProgram(CLI::App& app) {
    // Exactly one command must be given; a command line without one ends in the parser's error,
    // hence as a usage error.
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Every command's options");
    app.set_version_flag("--version", std::string("pixelmend-cli ") + PM_CLI_VERSION);
    app.footer(
        "Exit codes: 0 every picture exported, 1 some skipped or failed, 2 a usage error, 3 nothing could "
        "run; after SIGINT, SIGTERM or SIGHUP, or when the reader of the standard output goes away "
        "(SIGPIPE), the run ends after the picture in progress with 128 + the signal, as the shell "
        "gives: 130, 143, 129, 141.");
}

// What to read and where to write.
void AddPlaceOptions(CLI::App& enhance, CliOptions& options) {
    enhance
        .add_option("inputs", options.inputs,
                    "Pictures, folders of pictures, or @list.txt (one path a line); \"-\" (standard input) "
                    "is not supported")
        ->required();
    enhance
        .add_option("-o,--output", options.outDir,
                    "Output folder (made when missing); \"-\" (standard output) is not supported")
        ->required();
    enhance.add_flag("-r,--recursive", options.recursive, "Take the pictures of a folder's sub-folders too");
}

// The enlargement, the styles and the face restoration.
void AddEnhancementOptions(CLI::App& enhance, CliOptions& options, OptionTexts& texts) {
    enhance.add_option("--scale", options.scale, "Enlargement")->check(CLI::IsMember({1, 2, 4, 8}));
    // The lower bound also serves CheckPlacesAndSize: a size that was given is above zero, so zero
    // can stand for "not given".
    enhance.add_option("--width", options.width, "Custom output width (with --height)")
        ->check(CLI::Range(32, 65536));
    enhance.add_option("--height", options.height, "Custom output height (with --width)")
        ->check(CLI::Range(32, 65536));
    enhance.add_option("--preset", texts.preset, "Output resolution class")
        ->check(CLI::IsMember({"1K", "2K", "4K", "8K"}, CLI::ignore_case));
    // default_str sets only the text that the help shows. CheckPlacesAndSize empties the style
    // when the option was not used, so this default never arrives as the user's choice.
    enhance
        .add_option("--style", options.style,
                    "Super-resolution style: one the model catalogue has networks for at the scale, or "
                    "the name of a model added in the window's settings")
        ->default_str(options.defaultStyle);
    enhance.add_option(
        "--model", options.model,
        "A super-resolution model of your own (an ONNX file): checked, then run in place of a "
        "style; its scale is the enlargement unless --scale, --preset or --width say otherwise");
    enhance
        .add_option("--two-pass", options.twoPass,
                    "Second pass: auto (when --two-pass-style is given), on, off")
        ->check(CLI::IsMember({"auto", "on", "off"}));
    enhance.add_option("--two-pass-style", options.twoPassStyle,
                       "Style of the second pass (default: --style)");
    enhance.add_flag("--face", options.face, "Restore faces");
    enhance.add_option("--face-mode", options.faceMode, "Face blend: 0 routine, 1 gradient")
        ->check(CLI::Range(0, 1));
}

// The output files: format, encoder settings, metadata, names and collisions.
void AddOutputOptions(CLI::App& enhance, CliOptions& options, OptionTexts& texts) {
    // These words are matched in lower case only, unlike those of --preset, and the later checks
    // compare the stored word as it is ("webp" gets its own default quality).
    enhance.add_option("--format", options.format, "Output format (tiff16 and png16: 16 bits a sample)")
        ->check(CLI::IsMember({"jpg", "png", "png16", "webp", "webp-lossless", "tiff", "tiff16"}));
    enhance.add_option("--quality", options.quality, "JPEG or WebP quality (with --format jpg or webp)")
        ->check(CLI::Range(1, 100));
    enhance
        .add_option("--compression", options.compression,
                    "PNG compression level (with --format png or png16)")
        ->check(CLI::Range(0, 9));
    enhance.add_option("--dpi", texts.dpi, "Density: keep the source's, or dots per inch");
    enhance.add_flag("--keep-prompt", options.keepPrompt,
                     "Keep the source's EXIF user comment (a generator's prompt); the rest of the EXIF is "
                     "always carried unless --strip-metadata or --no-gps");
    // Bound to the same member as --keep-prompt, so the checks cannot tell the two apart and their
    // messages speak of --keep-prompt.
    enhance.add_flag("--keep-exif", options.keepPrompt,
                     "Deprecated name of --keep-prompt (it never chose the EXIF)");
    enhance.add_flag("--strip-metadata", options.stripMetadata,
                     "Write no EXIF at all (no camera, date, place or comment); the colour profile and the "
                     "density stay");
    enhance.add_flag("--no-gps", options.noGps, "Leave the source's GPS position out of the output's EXIF");
    enhance.add_option("--name-parts", texts.nameParts,
                       "Parts of the output name, in order: original, custom, model, upscale, resolution, "
                       "two-pass, face, date");
    enhance.add_option("--custom-text", options.customText, "Text of the \"custom\" name part");
    enhance
        .add_option("--overwrite", options.overwrite,
                    "An output name already taken: never (skip the picture), replace, number (_1, _2...)")
        ->check(CLI::IsMember({"never", "replace", "number"}));
}

// How the run goes: threads, plan only, logging, resuming, shares and the data folder.
void AddRunOptions(CLI::App& enhance, CliOptions& options, OptionTexts& texts) {
    enhance
        .add_option("--threads", options.threads,
                    "Threads that compute the enlargement, in all: N keeps N cores busy (0: every usable "
                    "processor)")
        ->check(CLI::Range(0, 1024));
    enhance.add_flag("--dry-run", options.dryRun, "Print the plan without enhancing anything");
    enhance.add_flag("-v,--verbose", options.verbose,
                     "Log warnings too (errors only by default), on standard error");
    enhance.add_flag("--json", options.json, "One JSON object a line on standard output");
    enhance.add_flag("--resume", options.resume,
                     "Skip pictures whose output the output folder's record proves whole (size and "
                     "SHA-256); make the others, under the name recorded for them");
    // Kept as text because it holds two numbers; ChooseShare splits and checks it, and looks at
    // the environment only when it is empty.
    enhance.add_option("--shard", texts.shard,
                       "Take share I of N (0 <= I < N) of the pictures; default from SLURM_ARRAY_TASK_ID "
                       "and SLURM_ARRAY_TASK_COUNT, or JOB_COMPLETION_INDEX with --shard-count");
    enhance
        .add_option("--shard-count", texts.shardCount,
                    "Number of shares with JOB_COMPLETION_INDEX (only then)")
        ->check(CLI::Range(1, 1000000));
    enhance.add_option("--data-dir", options.dataDir,
                       "Pixelmend's data folder (models); default PIXELMEND_DATA_DIR or the window's");
}

// Runs the parser over argv; false with the outcome filled when the run ends here (help, version,
// a usage error, or a command other than "enhance").
bool ParseArguments(CLI::App& app, const CLI::App& enhance, int argc, const char* const* argv,
                    CliOptions::Outcome& outcome) {
    // Answered ahead of the parser, so the message can name the wrong word. An empty first
    // argument lands here too, as its first character is not a dash. Options before the command
    // are left to the parser.
    if (argc > 1 && argv[1][0] != '-' && std::string(argv[1]) != "enhance") {
        outcome.exitCode = CliOptions::kUsageError;
        outcome.text = std::string("pixelmend-cli: unknown command \"") + argv[1] +
                       "\" (the command is \"enhance\"; --help lists the options)";
        return false;
    }
    std::vector<std::string> arguments;
    // CLI11 takes a vector of arguments in reverse order and without the program's name: "enhance
    // a.png -o out" is handed over as "out", "-o", "a.png", "enhance". In the natural order the
    // command would be read last.
    for (int i = argc - 1; i > 0; --i) arguments.emplace_back(argv[i]);
    // CLI11 reports help and version by exceptions that derive from ParseError, so their handlers
    // must stay above the one for ParseError; below it, asking for help would end as a usage
    // error. They leave exitCode at the value Outcome starts with.
    try {
        app.parse(arguments);
    } catch (const CLI::CallForHelp&) {
        // After "enhance --help" the command's own options are shown; after a plain "--help", the
        // program's.
        outcome.text = (enhance.parsed() ? enhance.help() : app.help());
        return false;
    } catch (const CLI::CallForVersion& version) {
        outcome.text = version.what();
        return false;
    } catch (const CLI::CallForAllHelp&) {
        outcome.text = app.help("", CLI::AppFormatMode::All);
        return false;
    } catch (const CLI::ParseError& error) {
        outcome.exitCode = CliOptions::kUsageError;
        outcome.text = std::string("pixelmend-cli: ") + error.what() + "\nRun with --help for the options.";
        return false;
    }
    return true;
}

// The checks below answer the usage error's message, empty when the options pass.

// The places, the style or model, and the one size choice (which sets the preset).
std::string CheckPlacesAndSize(CliOptions& options, const CLI::App& enhance, const OptionTexts& texts) {
    if (options.outDir.empty()) return "the output folder (-o) is empty";
    // Pictures are files: standard input and output would need a picture's bytes in a pipe.
    if (options.outDir == "-") return "-o - (standard output) is not supported: give an output folder";
    // Only these exact texts are refused: a file really named "-" can still be given as "./-".
    for (const std::string& input : options.inputs)
        if (input == "-" || input == "@-")
            return "\"" + input +
                   "\" (standard input) is not supported: give a picture, a folder or @list.txt";
    // Counting the uses is the way to know that the user named a style, as the member may hold a
    // value from the start. From here on an empty style means that none was asked for.
    options.styleGiven = enhance.count("--style") > 0;
    if (!options.styleGiven) options.style.clear();
    options.scaleGiven = enhance.count("--scale") > 0;
    if (!options.model.empty() && options.styleGiven)
        return "--model and --style go apart: the model is the style";
    // Either both are zero or both are set; one alone would leave the output's shape open.
    if ((options.width > 0) != (options.height > 0)) return "--width and --height go together";
    const bool custom = options.width > 0;
    // Width and height count as one choice together. --scale is counted by its use and not by its
    // value, which may be a default. With "--scale 2 --preset 4K" the sum is 2 and the run is
    // refused; with no size option it is 0 and passes.
    const int sizeChoices =
        (custom ? 1 : 0) + (texts.preset.empty() ? 0 : 1) + (enhance.count("--scale") ? 1 : 0);
    if (sizeChoices > 1) return "choose one of --scale, --preset, --width/--height";
    if (!texts.preset.empty()) {
        // The parser accepts either case, so "2k" becomes "2K" and then preset 2. Its list leaves
        // four possible words, so the last branch can only be "8K", preset 4. A class added to
        // that list needs a branch here, or it would run as 8K.
        std::string upper = texts.preset;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        options.preset = upper == "1K" ? 1 : upper == "2K" ? 2 : upper == "4K" ? 3 : 4;
    }
    return std::string();
}

// The density and the name parts, into their values.
std::string CheckDpiAndNameParts(CliOptions& options, const OptionTexts& texts) {
    // With "keep" the member is not touched. "96" gives 96, while "0", "65536" and "300.5" are
    // refused.
    if (texts.dpi != "keep") {
        int value = 0;
        if (!ParseIndex(texts.dpi, value) || value < 1 || value > 65535)
            return "--dpi takes \"keep\" or dots per inch from 1 to 65535, not \"" + texts.dpi + "\"";
        options.dpi = value;
    }
    // Emptied first so that the parts of the text replace the member's earlier content and do not
    // add to it.
    options.nameParts.clear();
    std::stringstream parts(texts.nameParts);
    // Parts are not trimmed and their order is kept. "model,date" gives 2 then 7; "model, date"
    // fails on " date", and "model,,date" on an empty part. One trailing comma does no harm, since
    // getline yields nothing after it.
    for (std::string part; std::getline(parts, part, ',');) {
        const auto found = NamePartWords().find(part);
        if (found == NamePartWords().end()) return "unknown name part \"" + part + "\" in --name-parts";
        if (std::find(options.nameParts.begin(), options.nameParts.end(), found->second) !=
            options.nameParts.end())
            return "name part \"" + part + "\" given twice";
        options.nameParts.push_back(found->second);
    }
    // Reached with an empty --name-parts, for which the loop does not run once.
    if (options.nameParts.empty()) return "--name-parts names no part";
    return std::string();
}

// Options that the other choices make meaningless (and lossy WebP's own default quality).
std::string CheckCombinations(CliOptions& options, const CLI::App& enhance, const OptionTexts& texts,
                              const std::vector<std::pair<std::string, std::string>>& environment) {
    // Only a plain "off" contradicts a named style; "auto" and "on" both use it.
    if (options.twoPass == "off" && !options.twoPassStyle.empty())
        return "--two-pass-style with --two-pass off";
    // An option that the other choices make meaningless is refused: a script would believe it applied.
    if (enhance.count("--quality") && !options.TakesQuality())
        return "--quality is for JPEG and lossy WebP: it has no effect with --format " + options.format +
               (options.TakesCompression() ? " (use --compression)" : "");
    // Lossy WebP at quality 100 is larger than lossless WebP: its default is the usual 90.
    if (options.format == "webp" && !enhance.count("--quality")) options.quality = 90;
    if (enhance.count("--compression") && !options.TakesCompression())
        return "--compression is for PNG: it has no effect with --format " + options.format +
               (options.TakesQuality() ? " (use --quality)" : "");
    // When both options are given, the message names --no-gps alone.
    if (options.stripMetadata && (options.noGps || options.keepPrompt))
        return std::string("--strip-metadata writes no EXIF: ") +
               (options.noGps ? "--no-gps" : "--keep-prompt") + " has nothing to act on";
    // The count has a meaning only beside the job index, which carries no total. "--shard-count 8"
    // alone is refused, and so is "--shard 1/8 --shard-count 8".
    if (texts.shardCount > 0 && (!texts.shard.empty() || Lookup(environment, "JOB_COMPLETION_INDEX").empty()))
        return !texts.shard.empty()
                   ? "--shard-count goes with JOB_COMPLETION_INDEX, not with --shard I/N"
                   : "--shard-count is for JOB_COMPLETION_INDEX, which is not set (use --shard I/N)";
    return std::string();
}

// The share: the option, else the array task of Slurm, else the indexed job of Kubernetes.
std::string ChooseShare(CliOptions& options, const OptionTexts& texts,
                        const std::vector<std::pair<std::string, std::string>>& environment) {
    // The first source present decides, and a malformed one is an error instead of a step to the
    // next: falling through could make several tasks export the same pictures. With no source, the
    // index and count keep the values the members started with.
    if (!texts.shard.empty()) {
        const auto slash = texts.shard.find('/');
        // The order of the tests matters: the slash is known to exist before the text is cut at
        // it, and both numbers are parsed before they are compared. "3/8" gives share 3 of 8;
        // "8/8" is refused, and so is "1/2/3", whose second part "2/3" is not all digits.
        if (slash == std::string::npos || !ParseIndex(texts.shard.substr(0, slash), options.shardIndex) ||
            !ParseIndex(texts.shard.substr(slash + 1), options.shardCount) || options.shardCount < 1 ||
            options.shardIndex >= options.shardCount)
            return "--shard takes I/N with 0 <= I < N, not \"" + texts.shard + "\"";
    } else if (!Lookup(environment, "SLURM_ARRAY_TASK_ID").empty()) {
        // Array ids need not start at 0, so the smallest is subtracted: id 7 with minimum 5 and
        // count 8 is share 2 of 8. Without a minimum, `first` stays 0. An offset at or past the
        // count is refused, because share indexes end at count - 1.
        int id = 0, count = 0, first = 0;
        const std::string minText = Lookup(environment, "SLURM_ARRAY_TASK_MIN");
        if (!ParseIndex(Lookup(environment, "SLURM_ARRAY_TASK_ID"), id) ||
            !ParseIndex(Lookup(environment, "SLURM_ARRAY_TASK_COUNT"), count) || count < 1 ||
            (!minText.empty() && !ParseIndex(minText, first)) || id < first || id - first >= count)
            return "SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_MIN and SLURM_ARRAY_TASK_COUNT do not name a "
                   "share (an array of consecutive task ids is needed)";
        options.shardIndex = id - first;
        options.shardCount = count;
    } else if (!Lookup(environment, "JOB_COMPLETION_INDEX").empty()) {
        // Kubernetes numbers the pods of an indexed job from 0, so the index is used as it is:
        // index 3 with --shard-count 10 is share 3 of 10, and index 10 is refused.
        if (texts.shardCount < 1)
            return "JOB_COMPLETION_INDEX is set: give the number of shares with --shard-count";
        if (!ParseIndex(Lookup(environment, "JOB_COMPLETION_INDEX"), options.shardIndex) ||
            options.shardIndex >= texts.shardCount)
            return "JOB_COMPLETION_INDEX is not below --shard-count";
        options.shardCount = texts.shardCount;
    }
    return std::string();
}

}  // namespace

// An empty answer means no second pass. `firstStyle` should be the style that really runs: the
// `style` member is empty when --style was not given, and passing it on would turn "on" into no
// second pass.
std::string CliOptions::SecondPassStyle(const std::string& firstStyle) const {
    if (twoPass == "off") return std::string();
    if (twoPass == "on") return twoPassStyle.empty() ? firstStyle : twoPassStyle;
    return twoPassStyle;  // auto: a second pass when its style is named
}

// Writes into this object even when it then refuses the command line, so the caller must look at
// the outcome before using the options. The environment comes in as pairs, and the share is chosen
// from these alone.
CliOptions::Outcome CliOptions::Parse(int argc, const char* const* argv,
                                      const std::vector<std::pair<std::string, std::string>>& environment) {
    CLI::App app{"Enhances pictures with the models and export settings of Pixelmend, without a window.",
                 "pixelmend-cli"};
    // Must come before add_subcommand: a CLI11 subcommand copies the help flags and the footer
    // from its parent when it is created.
    DescribeProgram(app);
    CLI::App* enhance = app.add_subcommand("enhance", "Enlarge and restore pictures into an output folder");
    // Applies only to options added afterwards, so it stands before the four calls below; it makes
    // the help show each option's starting value.
    enhance->option_defaults()->always_capture_default();
    // The parser keeps references to these fields, so the object has to live until parsing is
    // over.
    OptionTexts texts;
    AddPlaceOptions(*enhance, *this);
    AddEnhancementOptions(*enhance, *this, texts);
    AddOutputOptions(*enhance, *this, texts);
    AddRunOptions(*enhance, *this, texts);

    Outcome outcome;
    if (!ParseArguments(app, *enhance, argc, argv, outcome)) return outcome;
    // Each check runs only if those before it passed, so one problem is reported at a time.
    // CheckCombinations comes before ChooseShare, which therefore never sees --shard together with
    // --shard-count.
    std::string problem = CheckPlacesAndSize(*this, *enhance, texts);
    if (problem.empty()) problem = CheckDpiAndNameParts(*this, texts);
    if (problem.empty()) problem = CheckCombinations(*this, *enhance, texts, environment);
    if (problem.empty()) problem = ChooseShare(*this, texts, environment);
    if (!problem.empty()) {
        outcome.exitCode = kUsageError;
        outcome.text = "pixelmend-cli: " + problem;
        return outcome;
    }
    // Set nowhere else here: help, version and every refusal return earlier without it.
    outcome.run = true;
    return outcome;
}
