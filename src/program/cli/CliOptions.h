#pragma once
// The command line of pixelmend-cli: what "enhance" was asked to do, checked. The choices and
// their defaults are the export window's (style, scale or preset or custom size, second pass, face
// restoration, format, quality, density, name parts, collisions), so a script gets what the window
// would write for the same settings.

#include <string>
#include <vector>

class CliOptions {
public:
    // What parsing decided: run with the options, or end at once with `exitCode` after printing
    // `text` (the help on standard output, a usage error on standard error).
    struct Outcome {
        bool run = false;
        int exitCode = 0;
        std::string text;
    };

    // Exit codes of the program.
    static constexpr int kAllExported = 0;
    static constexpr int kSomeNotExported = 1;
    static constexpr int kUsageError = 2;
    static constexpr int kCannotRun = 3;

    // What --help names as the default style: the catalogue's (set before Parse, from the
    // program's own catalogue, CliEnhancer::CatalogueDefaultStyle, with a note of its light style);
    // without a style given the run takes the default of the catalogue it loads, or its light style
    // (SRScalingPipeline::DefaultStyle).
    std::string defaultStyle = "the catalogue's default";

    // Parses `argv`; the environment gives the share when --shard is not given (`environment`
    // answers a variable's value, empty when unset).
    Outcome Parse(int argc, const char* const* argv,
                  const std::vector<std::pair<std::string, std::string>>& environment);

    std::vector<std::string> inputs;
    std::string outDir;
    bool recursive = false;

    int scale = 2;
    int width = 0;
    int height = 0;
    int preset = 0;  // 1 "1K", 2 "2K", 3 "4K", 4 "8K"; 0 none
    std::string style;  // empty until ChooseSettings when not given
    bool styleGiven = false;
    // A user's ONNX super-resolution model file to run in place of a style (checked first); without
    // a size choice its own scale is the enlargement.
    std::string model;
    bool scaleGiven = false;
    std::string twoPass = "auto";
    std::string twoPassStyle;
    bool face = false;
    int faceMode = 1;

    std::string format = "png";  // jpg, png, png16
    int quality = 100;
    int compression = 3;
    int dpi = 0;  // 0 keeps the source's density
    bool keepPrompt = false;     // the EXIF user comment (the window's "Keep the Prompt")
    bool stripMetadata = false;  // no EXIF at all
    bool noGps = false;          // the EXIF without its GPS position
    std::vector<int> nameParts{0, 2, 3, 4, 5};
    std::string customText;
    std::string overwrite = "number";  // never, replace, number
    int threads = 0;

    bool dryRun = false;
    bool verbose = false;
    bool json = false;
    bool resume = false;
    int shardIndex = 0;
    int shardCount = 1;
    std::string dataDir;

    // The engine's format code (0 JPEG, 1 PNG, 2 WebP, 3 lossless WebP, 4 TIFF) and bit depth.
    int FormatCode() const {
        if (format == "jpg") return 0;
        if (format == "webp") return 2;
        if (format == "webp-lossless") return 3;
        if (format == "tiff" || format == "tiff16") return 4;
        return 1;
    }
    int BitDepth() const { return format == "png16" || format == "tiff16" ? 16 : 8; }
    // Formats encoded at a quality (JPEG, lossy WebP) and at a compression level (PNG).
    bool TakesQuality() const { return format == "jpg" || format == "webp"; }
    bool TakesCompression() const { return format == "png" || format == "png16"; }
    // Whether a second pass runs, and with which style (empty: none).
    std::string SecondPassStyle(const std::string& firstStyle) const;
};
