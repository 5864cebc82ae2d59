// pixelmend-cli as a script runs it: no display, its outputs against the export window's engine
// call with the same settings on the pictures as the window's import opens them (byte for byte),
// its JSON lines, exit codes, dry run, collisions, signals and --resume. The pictures are small
// (painted ones, and a HEIC and a DNG of the decoder tests' files) and the model is the shipped x2 one.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <png.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/model/effectmodel/PixelBudget.h"
#include "src/base/imageoutput/ExifMetaData.h"
#include "src/host/export/ExportPictures.h"
#include "src/base/imageoutput/PinnedSource.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/inference/imageai/ModelPrecision.h"
#include "src/inference/imageai/SpeedTable.h"
#include "src/host/plugins/AppPluginManager.h"
#include "src/host/resources/LocalResourceManager.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/host/resources/ResourceShortcut.h"
#include "tests/host/export/ExportTestSupport.h"
#include "tests/program/cli/CliProcess.h"
#include "tests/pipeline/player/StoreTestSupport.h"
#include "tests/host/resources/ResourceTestSupport.h"
#include "tests/support/TracedOpens.h"
#include "tests/foundation/utils/FileTestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kCli = PM_CLI_PROGRAM;

// A file the still-image decoder tests write (tools/stillimages/make_still_fixtures.py).
std::string Still(const std::string& name) {
    return std::string(PM_STILL_FIXTURE_DIR) + "/" + name;
}

std::vector<QJsonObject> JsonLines(const std::string& text) {
    std::vector<QJsonObject> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << "not one JSON object: " << line;
        EXPECT_TRUE(document.isObject()) << line;
        lines.push_back(document.object());
    }
    return lines;
}

std::vector<QJsonObject> Events(const std::vector<QJsonObject>& lines, const char* event) {
    std::vector<QJsonObject> found;
    for (const auto& line : lines)
        if (line["event"].toString() == event) found.push_back(line);
    return found;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files below a folder, by path relative to it (the resume record left out).
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = entry.path().lexically_relative(folder).generic_string();
        if (relative.rfind(".pixelmend-manifest-", 0) == 0) continue;
        files[relative] = ReadBytes(entry.path());
    }
    return files;
}

// A PNG's samples as libpng reads them, unconverted: RGBA at the file's own depth (8 or 16 bits).
struct PngSamples {
    bool ok = false;
    cv::Mat samples;
    std::string error;
};
PngSamples ReadPngSamples(const std::string& path) {
    PngSamples result;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        result.error = "cannot open " + path;
        return result;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        result.samples.release();
        result.error = "libpng could not read " + path;
        return result;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_RGB_ALPHA && (depth == 8 || depth == 16)) {
        // 16-bit samples in the machine's order.
        if (depth == 16) png_set_swap(png);
        png_read_update_info(png, info);
        result.samples.create(height, width, CV_MAKETYPE(depth == 16 ? CV_16U : CV_8U, 4));
        for (int y = 0; y < height; ++y) rows.push_back(result.samples.ptr(y));
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        result.ok = true;
    } else {
        result.error =
            "colour type " + std::to_string(type) + " at " + std::to_string(depth) + " bits, not RGBA";
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return result;
}

struct WindowChoices;

class CliRun : public ::testing::Test {
protected:
    void SetUp() override {
        inputs = fs::path(temp.path) / "in";
        fs::create_directories(inputs);
        // Open to all with the sticky bit, as /tmp is: runs as another user (setpriv) write in it too.
        fs::create_directories(childTemp);
        ::chmod(childTemp.c_str(), 01777);
    }

    // `count` painted pictures of 64x48 (JPEG with EXIF and PNG in turn).
    std::vector<std::string> MakePictures(int count, const fs::path& folder) {
        fs::create_directories(folder);
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            const cv::Mat picture = exporttest::PaintPicture(64, 48, 3, i);
            char name[32];
            std::snprintf(name, sizeof name, "pic_%03d.%s", i, i % 2 ? "png" : "jpg");
            const std::string path = (folder / name).string();
            if (i % 2)
                EXPECT_TRUE(cv::imwrite(path, picture));
            else
                exporttest::WriteJpegWithExif(path, picture, 1);
            paths.push_back(path);
        }
        return paths;
    }

    std::map<std::string, std::string> Environment() const {
        // Its own data folder (the models are copied there from the program's), no display, and a
        // temporary folder in the test's: what a run killed by the test (SIGKILL, which the program
        // cannot answer) leaves there goes with the test's folder.
        return {{"PIXELMEND_DATA_DIR", temp.path + "/data"},
                {"DISPLAY", ""},
                {"WAYLAND_DISPLAY", ""},
                {"TMPDIR", childTemp.string()}};
    }

    int Cli(std::vector<std::string> arguments, std::string& output, std::string& errors) {
        arguments.insert(arguments.begin(), "enhance");
        return CliProcess::Run(kCli, arguments, output, errors, Environment());
    }

    // The command line over `pictures` with `extra` arguments, then the window's export of them with
    // `choices`, each into its own folder numbered `index`.
    struct BothExports {
        int code = -1;  // the command line's exit code
        std::string output, errors;
        fs::path cliOut;
        std::map<std::string, std::string> cli, window;  // the files each wrote
    };
    BothExports ExportBoth(int index, const std::vector<std::string>& pictures,
                           const std::vector<std::string>& extra, const WindowChoices& choices);

    testsupport::TempFolder temp;
    fs::path inputs;
    const fs::path childTemp = fs::path(temp.path) / "tmp-runs";
};

// The pictures as the window's import adds them to the image list (the program's decoder plug-ins
// through the image list's loader), in the order given; null for a picture it did not add.
// `decoders` keeps the plug-ins for as long as the pictures are used.
std::vector<std::shared_ptr<PackResource>> WindowImport(const std::vector<std::string>& pictures,
                                                        std::shared_ptr<AppPluginManager>& decoders) {
    decoders = std::make_shared<AppPluginManager>();
    decoders->InitStaticPlugin();
    DecoderManager* registry = &decoders->GetDecoderManager();
    LocalResourceManager list(nullptr, nullptr, [registry](const std::string& extension) {
        return registry->GetDecoders(extension);
    });
    restest::Recorder recorder{list.GetEventSender()};
    list.LoadFiles(pictures, PixelBudget::kMaxSide, PixelBudget::kMaxSide, nullptr, false,
                   recorder.Callback(), recorder.User());
    EXPECT_TRUE(recorder.WaitForEnd(2min));
    EXPECT_TRUE(list.WaitWorkerIdle(restest::kWait));
    // The list titles a picture by its file name without the extension.
    std::map<std::string, std::shared_ptr<PackResource>> byTitle;
    for (const auto& cell : list.GetRootFolder()->GetCells())
        if (auto shortcut = std::dynamic_pointer_cast<ResourceShortcut>(cell))
            byTitle[cell->GetTitle()] = shortcut->GetPackResource();
    std::vector<std::shared_ptr<PackResource>> packs;
    for (const auto& path : pictures) {
        packs.push_back(byTitle[fs::path(path).stem().string()]);
        EXPECT_TRUE(packs.back() && packs.back()->GetResource()) << path << " was not imported";
    }
    return packs;
}

// What the export window is set to, beside the settings it always has.
struct WindowChoices {
    int format = 1;  // 0 JPEG, 1 PNG
    bool keepExif = false;
    int dpi = 0;
    SRSScale target = SRSScale::FromRatio(2);
    bool face = false;
    std::string secondStyle;  // a second pass's style; empty for none
};

// The engine as the export window's dialog calls it, with the window's settings for the same
// choices, over single entries of the same pictures as its import opens them.
// `failures`, when given, receives the code of each picture not exported, and the run may then end
// with another code than NoError.
std::map<std::string, std::string> WindowExport(const std::vector<std::string>& pictures, const fs::path& out,
                                                const WindowChoices& choices,
                                                std::vector<PictureOutputError>* failures = nullptr) {
    exporttest::UseShippedModels();
    // Before the plug-ins: the media host channel keeps the first table it is given. The window
    // always has a storage folder (a fresh one here, so nothing is found from an earlier call).
    storetest::Settings().SetString("STORAGED_IMAGE_PATH", out.string() + "-storage");
    fs::create_directories(out);
    std::shared_ptr<AppPluginManager> decoders;
    std::vector<std::shared_ptr<Cell>> entries;
    for (const auto& pack : WindowImport(pictures, decoders)) {
        if (pack) entries.push_back(std::make_shared<ProjectResource>(pack, ""));
    }
    PlayerZELQ player(nullptr, nullptr, nullptr, nullptr, nullptr);
    std::mutex mutex;
    std::condition_variable condition;
    bool ended = false;
    PictureOutputError code = NoError;
    {
        ExportPictures engine;
        engine.setPlayer(&player);
        engine.setOutputPath(out.string());
        engine.setFormat(choices.format);
        if (choices.format == 1) {
            engine.setCompress(3);  // the window's PNG level
            engine.setBitDepth(8);
        } else {
            engine.setQuality(100);  // the window's JPEG quality
        }
        engine.setKeepExif(choices.keepExif);
        engine.setGpuIndex(-1);
        engine.setMemory(exporttest::RoomyMemory());
        engine.setResources(entries);
        // The command line's default style, the catalogue's.
        engine.setStyle("photo");
        engine.setExtraText(choices.secondStyle);
        engine.setFastExport(true);
        engine.setDpi(choices.dpi);
        engine.setOptionList({0, 2, 3, 4, 5});
        engine.setOptionText("");
        engine.setFaceEnhance(choices.face);
        engine.setFaceEnhanceMode(1);
        engine.setTargetScaleRatio(choices.target);
        engine.setBlocks(std::make_shared<ExportPictures::BlockList>());
        engine.setModelDownloadCallback([](std::vector<ModelKey>) { return true; });
        engine.setPictureFailedCallback(
            [&](const std::shared_ptr<Cell>&, const std::string&, const PictureOutputError& why) {
                std::lock_guard<std::mutex> lock(mutex);
                if (failures) failures->push_back(why);
            });
        engine.setFinshCallback([&](const PictureOutputError& finished) {
            std::lock_guard<std::mutex> lock(mutex);
            ended = true;
            code = finished;
            condition.notify_all();
        });
        EXPECT_TRUE(engine.start());
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(condition.wait_for(lock, 5min, [&] { return ended; }));
    }
    if (!failures) {
        EXPECT_EQ(code, NoError);
    }
    return Tree(out);
}

CliRun::BothExports CliRun::ExportBoth(int index, const std::vector<std::string>& pictures,
                                       const std::vector<std::string>& extra, const WindowChoices& choices) {
    BothExports both;
    both.cliOut = fs::path(temp.path) / ("cli" + std::to_string(index));
    std::vector<std::string> arguments = pictures;
    arguments.insert(arguments.end(), {"-o", both.cliOut.string()});
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // The window exports with "photo"; the command line's default may be its light style on this
    // processor (the speed table), so the style is named.
    if (std::find(extra.begin(), extra.end(), "--style") == extra.end() &&
        std::find(extra.begin(), extra.end(), "--model") == extra.end())
        arguments.insert(arguments.end(), {"--style", "photo"});
    both.code = Cli(arguments, both.output, both.errors);
    both.cli = Tree(both.cliOut);
    both.window = WindowExport(pictures, fs::path(temp.path) / ("window" + std::to_string(index)), choices);
    return both;
}

}  // namespace

TEST_F(CliRun, OutputsAreTheWindowsExportByteForByte) {
    struct Case {
        std::vector<std::string> arguments;
        int format;
        bool keepExif;
        int dpi;
    };
    const std::vector<Case> cases{
        {{}, 1, false, 0},
        {{"--format", "jpg", "--keep-exif", "--dpi", "300"}, 0, true, 300},
    };
    std::vector<std::string> pictures = MakePictures(6, inputs);
    // A phone's HEIC, and a camera's DNG taken in portrait (orientation 6), which is developed upright.
    for (const char* name : {"small.heic", "bayer_portrait.dng"}) {
        pictures.push_back((inputs / name).string());
        fs::copy_file(Still(name), pictures.back());
    }
    // The outputs' upright sizes by the stem of their source: twice the source's.
    const std::map<std::string, std::pair<int, int>> sizes{
        {"pic_", {128, 96}}, {"small_", {200, 100}}, {"bayer_portrait_", {800, 1200}}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        WindowChoices choices;
        choices.format = c.format;
        choices.keepExif = c.keepExif;
        choices.dpi = c.dpi;
        const BothExports both = ExportBoth(index++, pictures, c.arguments, choices);
        ASSERT_EQ(both.code, 0) << both.output << both.errors;
        const auto& cli = both.cli;
        const auto& window = both.window;
        const fs::path& cliOut = both.cliOut;
        ASSERT_EQ(cli.size(), pictures.size());
        ASSERT_EQ(window.size(), cli.size());
        for (auto a = cli.begin(), b = window.begin(); a != cli.end(); ++a, ++b) {
            EXPECT_EQ(a->first, b->first);
            EXPECT_TRUE(a->second == b->second) << a->first << " differs from the window's export";
        }
        // And what an independent reader sees: each picture twice the size, upright.
        for (const auto& [name, bytes] : cli) {
            SCOPED_TRACE(name);
            const auto info = exporttest::ReadWithPil((cliOut / name).string());
            EXPECT_TRUE(info.ok) << info.output;
            EXPECT_EQ(info.format, c.format == 1 ? "PNG" : "JPEG");
            auto size = sizes.end();
            for (auto it = sizes.begin(); it != sizes.end(); ++it)
                if (name.rfind(it->first, 0) == 0) size = it;
            ASSERT_NE(size, sizes.end());
            EXPECT_EQ(info.width, size->second.first);
            EXPECT_EQ(info.height, size->second.second);
            // The camera's orientation kept with its EXIF would turn the upright pixels again.
            if (c.keepExif && size->first == "bayer_portrait_") {
                EXPECT_EQ(exporttest::ExifToolTags((cliOut / name).string())["Orientation"], "1");
            }
        }
    }
}

// Choices that take the engine more than one pass (x8 is x4 then x2, a 2K class from a small
// picture, a second pass, face restoration) keep intermediate pictures in the storage folder; the
// command line gave the engine none, so each of them failed as "rendering failed". Each is now the
// window's export byte for byte, at the size an independent reader sees.
TEST_F(CliRun, ChoicesOfSeveralPassesAreTheWindowsExport) {
    const std::vector<std::string> pictures = MakePictures(1, inputs);
    struct Case {
        std::vector<std::string> arguments;
        WindowChoices window;
        int width, height;
    };
    WindowChoices x8, twoK, second, face;
    x8.target = SRSScale::FromRatio(8);
    twoK.target = SRSScale::FromResolution(2);
    second.secondStyle = "photo";
    face.face = true;
    const std::vector<Case> cases{
        {{"--scale", "8"}, x8, 512, 384},
        {{"--preset", "2K"}, twoK, 2048, 1536},
        {{"--two-pass", "on"}, second, 128, 96},
        {{"--face"}, face, 128, 96},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const BothExports both = ExportBoth(index++, pictures, c.arguments, c.window);
        EXPECT_EQ(both.code, 0) << both.output << both.errors;
        const auto& cli = both.cli;
        const auto& window = both.window;
        const fs::path& cliOut = both.cliOut;
        ASSERT_EQ(cli.size(), 1u) << both.output << both.errors;
        ASSERT_EQ(window.size(), 1u);
        EXPECT_EQ(cli.begin()->first, window.begin()->first);
        EXPECT_TRUE(cli.begin()->second == window.begin()->second) << "differs from the window's export";
        const auto info = exporttest::ReadWithPil((cliOut / cli.begin()->first).string());
        EXPECT_TRUE(info.ok) << info.output;
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
    }
}

// A face larger than the restorer's crop shows it, which the crop reduces. Exported at its own
// size, this 523-pixel face came out farther from the photograph with `--face` than without
// it: first as a q60 JPEG (1.7 dB, the restored crop pasted back whole, so the face lost the
// picture's detail finer than the crop), then, with only the restorer's correction pasted back,
// still 0.65 dB as a q60 JPEG and 1.8 dB blurred by sigma 1: the restorer smoothed his skin. A
// face keeps the restorer's output only where the crop enlarges the source's face, so this one is
// left as it is. In a source reduced by 4 the same face is small, and the x4 export still restores
// it, though the crop reduces it in the enlarged picture. Read back with OpenCV, apart from the
// writer.
TEST_F(CliRun, AFaceTheSourceHoldsLargerThanTheCropIsNotSmoothedAway) {
    const cv::Mat photo = cv::imread(PM_TEST_DATA_DIR "/faces/dave.jpg", cv::IMREAD_COLOR);
    ASSERT_EQ(photo.size(), cv::Size(680, 950));
    cv::Mat blurred;
    cv::GaussianBlur(photo, blurred, cv::Size(0, 0), 1.0);
    cv::Mat quarter;
    cv::resize(photo, quarter, cv::Size(170, 237), 0, 0, cv::INTER_AREA);
    cv::GaussianBlur(quarter, quarter, cv::Size(0, 0), 1.0);
    struct Case {
        const char* name;
        cv::Mat source;
        std::vector<int> jpeg;  // imwrite's parameters
        int scale;
        double least;  // the smallest gain in dB the face box may get from --face
    };
    const std::vector<Case> cases{
        {"q60.jpg", photo, {cv::IMWRITE_JPEG_QUALITY, 60}, 1, -0.05},
        {"blurred.png", blurred, {}, 1, -0.05},
        {"small-blurred.png", quarter, {}, 4, 0.3},
    };
    // His face's box in the photograph (OpenCV's frontal-face cascade).
    const cv::Rect box(74, 211, 523, 523);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = (inputs / c.name).string();
        ASSERT_TRUE(cv::imwrite(source, c.source, c.jpeg));
        std::map<bool, double> psnr;
        for (const bool face : {false, true}) {
            const fs::path out = fs::path(temp.path) / (std::string(c.name) + (face ? ".face" : ".plain"));
            std::vector<std::string> arguments{source, "-o", out.string(), "--scale", std::to_string(c.scale),
                                               "--format", "png"};
            if (face) arguments.push_back("--face");
            std::string output, errors;
            ASSERT_EQ(Cli(arguments, output, errors), 0) << output << errors;
            const auto written = Tree(out);
            ASSERT_EQ(written.size(), 1u) << output << errors;
            const cv::Mat picture = cv::imread((out / written.begin()->first).string(), cv::IMREAD_COLOR);
            ASSERT_EQ(picture.size(), c.source.size() * c.scale);
            psnr[face] = exporttest::BoxPsnr(picture, photo(cv::Rect(cv::Point(), picture.size())), box);
        }
        RecordProperty(std::string(c.name) + "_gain_dB", std::to_string(psnr[true] - psnr[false]));
        EXPECT_GE(psnr[true] - psnr[false], c.least) << psnr[false] << " dB without --face, " << psnr[true]
                                                     << " with it";
    }
}

// "png16" of sources stored at 16 bits (PNG, TIFF) keeps their own levels through the enlargement,
// as the window's export does: a fraction of a byte step (257) from the source enlarged at 16 bits,
// where their bytes alone were about 62 off.
TEST_F(CliRun, Png16OfSixteenBitSourcesKeepsTheirLevels) {
    const cv::Mat gradient = exporttest::SixteenBitGradient(256, 64);
    std::vector<std::string> pictures;
    for (const char* name : {"sky16.png", "scan16.tif"}) {
        pictures.push_back((inputs / name).string());
        ASSERT_TRUE(cv::imwrite(pictures.back(), gradient));
    }
    const std::string samples = temp.path + "/gradient.samples";
    exporttest::WriteSourceSamples(samples, gradient);
    const fs::path out = fs::path(temp.path) / "out";
    std::vector<std::string> arguments = pictures;
    arguments.insert(arguments.end(), {"-o", out.string(), "--format", "png16", "--scale", "2"});
    std::string output, errors;
    ASSERT_EQ(Cli(arguments, output, errors), 0) << output << errors;
    const auto written = Tree(out);
    ASSERT_EQ(written.size(), 2u);
    for (const auto& [name, bytes] : written) {
        SCOPED_TRACE(name);
        const auto info = exporttest::ReadWidePng((out / name).string(), "", samples);
        ASSERT_TRUE(info.ok) << info.output;
        EXPECT_EQ(info.depth, 16);
        EXPECT_EQ(info.width, 512);
        EXPECT_EQ(info.height, 128);
        EXPECT_GT(info.levels, 4000) << info.output;
        // A fraction of a byte step (257) from the source's own samples enlarged; from its bytes
        // about 62 (the window's export test has the figures).
        EXPECT_LT(info.sourceError, 24.0) << info.output;
    }
}

// A transparent PNG (a logo: a yellow disc and a blue bar on nothing, black stored under the
// transparent pixels) enlarged: the half-transparent pixels of the enlarged edges came out much
// darker than their shape (a disc of (255, 200, 0) gave (155, 123, 10)), as the network carried the
// hidden black into them. They keep their shape's colour now. A 16-bit source's edges keep their
// 16-bit samples too: where the 16-bit run's colour strays from the bytes the export writes the
// bytes widened, so a fringe left in that run alone showed as edges of multiples of 257 (98 in
// 100 of their samples), the source's samples lying half a byte step from any.
TEST_F(CliRun, TheEdgesOfATransparentPictureKeepTheirShapesColour) {
    struct Case {
        const char* name;
        int depth;
        const char* format;
    };
    // R, G, B as bytes; at 16 bits each sample is the byte widened (257 times) plus half a step.
    const cv::Scalar yellow(235, 185, 25), blue(30, 90, 220);
    for (const Case& c : {Case{"logo.png", CV_8U, "png"}, Case{"logo16.png", CV_16U, "png16"}}) {
        SCOPED_TRACE(c.name);
        const bool wide = c.depth == CV_16U;
        auto bgra = [&](const cv::Scalar& rgb) {
            const cv::Scalar bgr(rgb[2], rgb[1], rgb[0], 255);
            return wide ? bgr * 257.0 + cv::Scalar(128, 128, 128, 0) : bgr;
        };
        cv::Mat logo(80, 120, CV_MAKETYPE(c.depth, 4), cv::Scalar::all(0));
        cv::ellipse(logo, cv::Point(35, 40), cv::Size(27, 27), 0, 0, 360, bgra(yellow), cv::FILLED);
        // The bar leans: an upright one's sides lie on pixel edges, and a sharp network enlarges them
        // with hardly a half-transparent pixel.
        cv::Point2f corners[4];
        cv::RotatedRect(cv::Point2f(94, 40), cv::Size2f(30, 52), 15).points(corners);
        std::vector<cv::Point> bar(corners, corners + 4);
        cv::fillConvexPoly(logo, bar, bgra(blue), cv::LINE_8);
        const std::string path = (inputs / c.name).string();
        ASSERT_TRUE(cv::imwrite(path, logo));
        const fs::path out = fs::path(temp.path) / (std::string("out_") + c.format);
        std::string output, errors;
        ASSERT_EQ(Cli({path, "-o", out.string(), "--scale", "2", "--format", c.format}, output, errors), 0)
            << output << errors;
        const auto written = Tree(out);
        ASSERT_EQ(written.size(), 1u) << output;
        const PngSamples file = ReadPngSamples((out / written.begin()->first).string());
        ASSERT_TRUE(file.ok) << file.error;
        ASSERT_EQ(file.samples.type(), CV_MAKETYPE(c.depth, 4));
        ASSERT_EQ(file.samples.size(), cv::Size(240, 160));
        cv::Mat samples;
        file.samples.convertTo(samples, CV_32SC4);
        const double step = wide ? 257.0 : 1.0;
        // The half-transparent pixels of each shape's edge, apart: left and right of x 140.
        for (const auto& [shape, first, end] : {std::tuple{yellow, 0, 140}, std::tuple{blue, 140, 240}}) {
            cv::Vec3d sum(0, 0, 0);
            long pixels = 0, widened = 0;
            for (int y = 0; y < samples.rows; ++y) {
                for (int x = first; x < end; ++x) {
                    const cv::Vec4i pixel = samples.at<cv::Vec4i>(y, x);
                    if (pixel[3] <= 20 * step || pixel[3] >= 235 * step) continue;
                    ++pixels;
                    for (int k = 0; k < 3; ++k) {
                        sum[k] += pixel[k] / step;
                        if (pixel[k] % 257 == 0) ++widened;
                    }
                }
            }
            // Enough edge pixels for a mean: how many are half-transparent depends on how sharp the
            // network enlarges the alpha (the stepped edges of the disc and the leaning bar give it
            // some whatever its sharpness).
            ASSERT_GT(pixels, 30);
            const cv::Vec3d mean = sum / static_cast<double>(pixels);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(mean[k], shape[k], 6.0) << "channel " << k << " " << mean;
            // A few of them by chance; a tenth at most.
            if (wide) {
                EXPECT_LT(widened, 3 * pixels / 10) << widened << " of " << 3 * pixels << " samples";
            }
        }
    }
}

// --json: one object a line and nothing else on standard output; a picture that cannot be read is
// named with its reason, the others are exported, and the exit code says some were not. A JPEG cut
// short and one whose header claims 30000 x 30000 used to end the whole run with an uncaught
// refusal; they come first here, so the pictures after them show that the run goes on.
TEST_F(CliRun, JsonLinesNameEveryPictureAndTheExitCodeTellsTheOutcome) {
    const std::vector<std::string> pictures = MakePictures(3, inputs);
    std::ofstream(inputs / "broken.png") << "not a picture";
    // Wider than the longest side the writers take (65500): over the limit of one picture, named and
    // skipped.
    ASSERT_TRUE(cv::imwrite((inputs / "wide.png").string(), cv::Mat(1, 70000, CV_8UC3, cv::Scalar(1, 2, 3))));
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", exporttest::PaintPicture(256, 192, 3, 7), jpeg));
    std::ofstream(inputs / "cut.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size() * 6 / 10));
    // The baseline frame header (FF C0, length, precision, height, width) set to 30000 x 30000.
    const uchar startOfFrame[] = {0xFF, 0xC0};
    const auto frame = std::search(jpeg.begin(), jpeg.end(), std::begin(startOfFrame), std::end(startOfFrame));
    ASSERT_NE(frame, jpeg.end());
    for (int at : {5, 7}) {
        frame[at] = uchar(30000 >> 8);
        frame[at + 1] = uchar(30000 & 0xFF);
    }
    std::ofstream(inputs / "bomb.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    const fs::path out = fs::path(temp.path) / "out";
    std::string output, errors;
    const int code =
        Cli({inputs.string(), "-o", out.string(), "--json", "--name-parts", "original"}, output, errors);
    EXPECT_EQ(code, 1) << errors;
    const auto lines = JsonLines(output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["event"].toString(), "start");
    EXPECT_EQ(lines.front()["pictures"].toInt(), 7);
    EXPECT_EQ(lines.back()["event"].toString(), "summary");
    EXPECT_EQ(Events(lines, "done").size(), 3u);
    EXPECT_FALSE(Events(lines, "progress").empty());
    std::map<std::string, std::string> problems;
    for (const char* kind : {"failed", "skipped"})
        for (const auto& line : Events(lines, kind))
            problems[fs::path(line["input"].toString().toStdString()).filename().string()] =
                line["reason"].toString().toStdString();
    ASSERT_EQ(problems.size(), 4u) << output << errors;
    EXPECT_NE(problems["broken.png"].find("cannot be read"), std::string::npos);
    EXPECT_NE(problems["wide.png"].find("70000x1"), std::string::npos) << problems["wide.png"];
    EXPECT_NE(problems["cut.jpg"].find("damaged"), std::string::npos) << problems["cut.jpg"];
    EXPECT_NE(problems["bomb.jpg"].find("30000 x 30000"), std::string::npos) << problems["bomb.jpg"];
    const QJsonObject summary = lines.back();
    EXPECT_EQ(summary["exported"].toInt(), 3);
    EXPECT_EQ(summary["failed"].toArray().size() + summary["skipped"].toArray().size(), 4);
    // The outputs go into a folder named after the input folder, as the window's folder export.
    const auto files = Tree(out);
    EXPECT_EQ(files.size(), 3u);
    for (const auto& [name, bytes] : files) EXPECT_EQ(name.rfind("in/pic_", 0), 0u) << name;
}

TEST_F(CliRun, ExitCodesForUsageAndForNothingToRunWith) {
    MakePictures(1, inputs);
    std::string output, errors;
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string named;
    };
    const std::vector<Case> cases{
        {{inputs.string(), "-o", temp.path + "/out", "--colour", "red"}, 2, "--colour"},
        {{temp.path + "/missing.jpg", "-o", temp.path + "/out"}, 2, "missing.jpg"},
        {{inputs.string(), "-o", (inputs / "enhanced").string(), "--recursive"},
         2,
         "inside the input folder"},
        {{inputs.string(), "-o", temp.path + "/out", "--style", "oilpaint"}, 2, "oilpaint"},
        // A style of the catalogue without networks here is refused, never run by another's network.
        {{inputs.string(), "-o", temp.path + "/out", "--style", "moreDetail"},
         2,
         "styles with networks: photo, smooth, photo-v2"},
        {{inputs.string(), "-o", temp.path + "/out", "--style", "photo-jpeg"}, 2, "photo-jpeg"},
        // An output "folder" that is a file: named, and the file is left as it was.
        {{inputs.string(), "-o", temp.path + "/taken.txt"}, 2, "taken.txt"},
        // No output folder at all: it threw out of the program (an abort, exit 134).
        {{inputs.string(), "-o", ""}, 2, "output folder (-o) is empty"},
        {{inputs.string(), "-o", temp.path}, 2, "inside the output folder"},
    };
    std::ofstream(temp.path + "/taken.txt") << "keep me";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        EXPECT_EQ(Cli(c.arguments, output, errors), c.code) << errors;
        EXPECT_NE(errors.find(c.named), std::string::npos) << errors;
        EXPECT_TRUE(output.empty()) << output;
    }
    EXPECT_FALSE(fs::exists(inputs / "enhanced"));
    EXPECT_EQ(ReadBytes(temp.path + "/taken.txt"), "keep me");
    // A copy of the program in a folder without its engines and models: nothing can run.
    const fs::path lone = fs::path(temp.path) / "lone";
    fs::create_directories(lone);
    fs::copy_file(kCli, lone / "pixelmend-cli");
    const int code = CliProcess::Run((lone / "pixelmend-cli").string(),
                                     {"enhance", inputs.string(), "-o", temp.path + "/out"}, output, errors,
                                     Environment());
    EXPECT_EQ(code, 3) << errors;
    EXPECT_NE(errors.find("inference engine"), std::string::npos) << errors;
    EXPECT_TRUE(Tree(temp.path + "/out").empty());
    // With its engines but without the model folder it ships: the message says where the models were
    // looked for (it said "the models could not be set up: CHECK_FATAL").
    const fs::path bare = fs::path(temp.path) / "bare";
    fs::create_directories(bare);
    for (const auto& entry : fs::directory_iterator(fs::path(kCli).parent_path()))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("lib", 0) == 0)
            fs::copy(entry.path(), bare / entry.path().filename(), fs::copy_options::copy_symlinks);
    fs::copy_file(kCli, bare / "pixelmend-cli");
    EXPECT_EQ(CliProcess::Run((bare / "pixelmend-cli").string(),
                              {"enhance", inputs.string(), "-o", temp.path + "/out"}, output, errors,
                              Environment()),
              3)
        << errors;
    EXPECT_NE(errors.find((bare / "model").string() + " (shipped)"), std::string::npos) << errors;
    EXPECT_NE(errors.find(temp.path + "/data/models"), std::string::npos) << errors;
    EXPECT_TRUE(Tree(temp.path + "/out").empty());
}

// The style --help names as the default is one --style takes; the style that ran names the output.
TEST_F(CliRun, TheHelpsDefaultStyleRunsAndNamesTheOutput) {
    std::string output, errors;
    ASSERT_EQ(CliProcess::Run(kCli, {"enhance", "--help"}, output, errors, Environment()), 0) << errors;
    const auto at = output.find("--style");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string line = output.substr(at, output.find('\n', at) - at);
    const auto open = line.find("=");
    ASSERT_NE(open, std::string::npos) << line;
    const std::string shown = line.substr(open + 1, line.find(' ', open) - open - 1);
    EXPECT_EQ(shown, "photo") << line;
    MakePictures(1, inputs);
    const fs::path out = fs::path(temp.path) / "out";
    ASSERT_EQ(Cli({inputs.string(), "-o", out.string(), "--style", shown, "--name-parts", "original,model"},
                  output, errors),
              0)
        << errors;
    const auto files = Tree(out);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files.begin()->first.find("_Photo"), std::string::npos) << files.begin()->first;
}

// The network follows the picture: the JSON lines (read by Python's json module) name the network
// of the first pass and why, for a clean PNG, a JPEG saved again at quality 97 after 50, the same
// quality-50 picture kept as PNG and a noisy photograph (held-out crops of 256 pixels).
TEST_F(CliRun, TheJsonSaysWhichNetworkRanAndWhy) {
    const std::string crop = std::string(PM_TEST_DATA_DIR) + "/sr_validation/LadyBird_hr.png";
    const cv::Mat picture = cv::imread(crop, cv::IMREAD_COLOR);
    ASSERT_FALSE(picture.empty()) << crop;
    std::vector<uchar> bytes;
    ASSERT_TRUE(cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_QUALITY, 50}));
    const cv::Mat q50 = cv::imdecode(bytes, cv::IMREAD_COLOR);
    cv::Mat noise(picture.size(), CV_16SC3), noisy;
    cv::RNG(11).fill(noise, cv::RNG::NORMAL, 0, 8);
    cv::add(picture, noise, noisy, cv::noArray(), CV_8UC3);
    ASSERT_TRUE(cv::imwrite((inputs / "clean.png").string(), picture));
    ASSERT_TRUE(cv::imwrite((inputs / "resaved.jpg").string(), q50, {cv::IMWRITE_JPEG_QUALITY, 97}));
    ASSERT_TRUE(cv::imwrite((inputs / "fromjpeg.png").string(), q50));
    ASSERT_TRUE(cv::imwrite((inputs / "noisy.png").string(), noisy));
    const fs::path out = fs::path(temp.path) / "out";
    std::string output, errors;
    ASSERT_EQ(Cli({inputs.string(), "-o", out.string(), "--json", "--style", "photo"}, output, errors), 0) << errors;
    const std::string lines = temp.path + "/lines.json";
    std::ofstream(lines) << output;
    std::string parsed, parseErrors;
    ASSERT_EQ(CliProcess::Run("/usr/bin/python3",
                              {"-c",
                               "import json, os, sys\n"
                               "for line in open(sys.argv[1]):\n"
                               "    event = json.loads(line)\n"
                               "    if event['event'] == 'done':\n"
                               "        print(os.path.basename(event['input']), event['network'], '|', "
                               "event['chosen_because'])\n",
                               lines},
                              parsed, parseErrors),
              0)
        << parseErrors;
    std::map<std::string, std::string> networks, reasons;
    std::stringstream in(parsed);
    for (std::string name, network, bar; in >> name >> network >> bar;) {
        std::string reason;
        std::getline(in, reason);
        networks[name] = network;
        reasons[name] = reason;
    }
    EXPECT_EQ(networks, (std::map<std::string, std::string>{{"clean.png", "sr_x2"},
                                                            {"fromjpeg.png", "sr_x2_jpeg"},
                                                            {"noisy.png", "sr_x2_jpeg"},
                                                            {"resaved.jpg", "sr_x2_jpeg"}}))
        << parsed;
    EXPECT_NE(reasons["resaved.jpg"].find("on the 8x8 grid"), std::string::npos) << parsed;
    EXPECT_NE(reasons["fromjpeg.png"].find("on the 8x8 grid"), std::string::npos) << parsed;
    EXPECT_NE(reasons["noisy.png"].find("noise"), std::string::npos) << parsed;
    EXPECT_NE(reasons["clean.png"].find("clean"), std::string::npos) << parsed;
    // The human line says it with --verbose.
    ASSERT_EQ(
        Cli({(inputs / "resaved.jpg").string(), "-o", (out / "again").string(), "--verbose", "--style", "photo"},
            output, errors),
        0)
        << errors;
    EXPECT_NE(output.find("[sr_x2_jpeg: blockiness"), std::string::npos) << output;
    EXPECT_NE(output.find("[style photo: --style]"), std::string::npos) << output;
}

// Without --style the run takes the catalogue's default, or its light style where the measured
// table puts the default's networks over the budget on this processor; the JSON names the style
// and the table row, and the output's name the style that ran. "--style photo-v2" runs the light
// network by name; a copy of the program without the light files refuses it, and its default is
// "photo" with the reason that the light networks are not there.
TEST_F(CliRun, TheDefaultStyleFollowsTheSpeedTableAndTheLightStyleRunsByName) {
    const cv::Mat picture = exporttest::PaintPicture(96, 64, 3, 5);
    ASSERT_TRUE(cv::imwrite((inputs / "clean.png").string(), picture));
    const ModelPrecision precision(ModelPrecision::ThisProcessor(), false);
    const SpeedTable::StyleChoice expected = SpeedTable::ForDefaultStyle(
        "photo", precision.ProcessorClass(), false, [](const std::string&) { return true; });
    struct Case {
        const char* name;
        std::vector<std::string> style;  // the --style arguments
        std::string ran;
        const char* network;
        std::string because;
    };
    const bool light = expected.style == "photo-v2";
    const std::vector<Case> cases = {
        {"default", {}, expected.style, light ? "sr_x2_light" : "sr_x2", "the default style: table row "},
        {"light by name", {"--style", "photo-v2"}, "photo-v2", "sr_x2_light", "--style"},
        {"full by name", {"--style", "photo"}, "photo", "sr_x2", "--style"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = fs::path(temp.path) / ("out_" + std::to_string(&c - cases.data()));
        std::vector<std::string> arguments = {inputs.string(), "-o", out.string(), "--json", "--name-parts",
                                              "original,model"};
        arguments.insert(arguments.end(), c.style.begin(), c.style.end());
        std::string output, errors;
        ASSERT_EQ(Cli(arguments, output, errors), 0) << errors;
        const auto done = Events(JsonLines(output), "done");
        ASSERT_EQ(done.size(), 1u) << output;
        EXPECT_EQ(done[0]["style"].toString().toStdString(), c.ran);
        EXPECT_EQ(done[0]["network"].toString().toStdString(), c.network);
        EXPECT_EQ(done[0]["style_chosen_because"].toString().toStdString().rfind(c.because, 0), 0u)
            << done[0]["style_chosen_because"].toString().toStdString();
        const auto files = Tree(out);
        ASSERT_EQ(files.size(), 1u);
        const std::string token = c.ran == "photo-v2" ? "_Photo-v2." : "_Photo.";
        EXPECT_NE(files.begin()->first.find(token), std::string::npos) << files.begin()->first;
        const auto info = exporttest::ReadWithPil((out / files.begin()->first).string());
        ASSERT_TRUE(info.ok) << info.output;
        EXPECT_EQ(info.width, 192);
        EXPECT_EQ(info.height, 128);
    }

    // The program with its engines and its model folder less the light files.
    const fs::path copy = fs::path(temp.path) / "without_light";
    fs::create_directories(copy);
    for (const auto& entry : fs::directory_iterator(fs::path(kCli).parent_path()))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("lib", 0) == 0)
            fs::copy(entry.path(), copy / entry.path().filename(), fs::copy_options::copy_symlinks);
    fs::copy_file(kCli, copy / "pixelmend-cli");
    fs::copy(fs::path(kCli).parent_path() / "model", copy / "model", fs::copy_options::recursive);
    for (const char* name : {"sr_x2_light", "sr_x4_light"})
        ASSERT_TRUE(fs::remove(copy / "model/super_resolution_v3/onnx" / (std::string(name) + ".brp"))) << name;
    auto env = Environment();
    env["PIXELMEND_DATA_DIR"] = temp.path + "/data_without_light";
    std::string output, errors;
    const fs::path refused = fs::path(temp.path) / "refused";
    EXPECT_EQ(CliProcess::Run((copy / "pixelmend-cli").string(),
                              {"enhance", inputs.string(), "-o", refused.string(), "--style", "photo-v2"}, output,
                              errors, env),
              2)
        << errors;
    EXPECT_NE(errors.find("style \"photo-v2\" has no network at x2"), std::string::npos) << errors;
    EXPECT_TRUE(Tree(refused).empty());
    const fs::path fallback = fs::path(temp.path) / "fallback";
    ASSERT_EQ(CliProcess::Run((copy / "pixelmend-cli").string(),
                              {"enhance", inputs.string(), "-o", fallback.string(), "--json"}, output, errors, env),
              0)
        << errors;
    const auto done = Events(JsonLines(output), "done");
    ASSERT_EQ(done.size(), 1u) << output;
    EXPECT_EQ(done[0]["style"].toString().toStdString(), "photo");
    EXPECT_EQ(done[0]["network"].toString().toStdString(), "sr_x2");
    if (light)
        EXPECT_NE(done[0]["style_chosen_because"].toString().toStdString().find("the photo-v2 networks are not here"),
                  std::string::npos)
            << output;
}

// A composed name longer than this system allows: the dry run plans the shortened name the run then
// writes, and both say which picture got it and from which name, in JSON and in the human lines.
TEST_F(CliRun, AShortenedNameIsToldInThePlanTheRunAndTheSummary) {
    const std::string stem = std::string(246, 'h') + "_bay";
    const fs::path picture = inputs / (stem + ".png");
    ASSERT_TRUE(cv::imwrite(picture.string(), exporttest::PaintPicture(64, 48, 3, 7)));
    const fs::path out = fs::path(temp.path) / "out";
    const std::vector<std::string> common = {picture.string(), "-o", out.string(), "--name-parts",
                                             "original,upscale"};
    std::string output, errors;
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = common;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    ASSERT_EQ(Cli(with({"--json", "--dry-run"}), output, errors), 0) << errors;
    const auto planLines = JsonLines(output);
    const auto plans = Events(planLines, "plan");
    ASSERT_EQ(plans.size(), 1u) << output;
    const std::string composed = plans[0]["shortened_from"].toString().toStdString();
    EXPECT_EQ(composed.rfind(stem + "_", 0), 0u) << composed;
    EXPECT_GT(composed.size(), 255u);
    const fs::path planned(plans[0]["output"].toString().toStdString());
    EXPECT_LE(planned.filename().string().size(), 255u);
    EXPECT_EQ(planLines.back()["names_shortened"].toInt(), 1);

    ASSERT_EQ(Cli(with({"--json"}), output, errors), 0) << errors;
    const auto lines = JsonLines(output);
    const auto done = Events(lines, "done");
    ASSERT_EQ(done.size(), 1u) << output;
    EXPECT_EQ(done[0]["shortened_from"].toString().toStdString(), composed);
    EXPECT_EQ(done[0]["output"].toString().toStdString(), planned.string());
    EXPECT_TRUE(fs::is_regular_file(planned));
    EXPECT_TRUE(exporttest::ReadWithPil(planned.string()).ok);
    EXPECT_EQ(lines.back()["names_shortened"].toInt(), 1);

    // The human lines, numbered after the file now there.
    ASSERT_EQ(Cli(common, output, errors), 0) << errors;
    EXPECT_NE(output.find("(name shortened from " + composed + ", longer than this system allows)"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("1 exported, 0 skipped, 0 failed, 1 name shortened"), std::string::npos) << output;
    EXPECT_EQ(Tree(out).size(), 2u);
}

// An enlargement whose output would pass the limits (200 megapixels, 65500 pixels a side) is planned
// as the largest output within them. The window says so beside its output size; the command line
// printed the smaller size alone, so a script took a 17319x11546 output for x8. The plan and the
// written picture now tell what was asked, in JSON and in the human line, and the summary counts
// them. A request within the limits, or one short only by the rounding of a fitted box, is not told.
TEST_F(CliRun, AnEnlargementCappedByTheLimitsSaysSoInThePlanTheRunAndTheSummary) {
    const fs::path wide = inputs / "wide.png", tall = inputs / "tall.png", small = inputs / "small.png";
    ASSERT_TRUE(cv::imwrite(wide.string(), exporttest::PaintPicture(2400, 1600, 3, 1)));
    // x8 passes the longest side only, so the real run below stays a few megapixels.
    ASSERT_TRUE(cv::imwrite(tall.string(), exporttest::PaintPicture(8, 9000, 3, 2)));
    ASSERT_TRUE(cv::imwrite(small.string(), exporttest::PaintPicture(64, 48, 3, 3)));
    const std::vector<std::string> x8{"--scale", "8"}, box{"--width", "65000", "--height", "65000"};
    const std::string withinBudget =
        "; the output is the largest within 200 megapixels and 65500 pixels a side)";
    struct Case {
        fs::path picture;
        std::vector<std::string> choice;
        int width, height;            // planned
        int askedWidth, askedHeight;  // 0 when not capped
        std::string note;             // in the human line; empty when not capped
    };
    const std::vector<Case> cases{
        {wide, x8, 17319, 11546, 19200, 12800,
         "(x8 capped at 200 MP: x8 would give 19200x12800" + withinBudget},
        {tall, x8, 58, 65500, 64, 72000, "(x8 capped at 200 MP: x8 would give 64x72000" + withinBudget},
        {small, x8, 512, 384, 0, 0, ""},
        {wide, box, 17319, 11546, 65000, 43333,
         "(custom size capped at 200 MP: the custom size 65000x65000 would give 65000x43333" + withinBudget},
        // Whichever limit decides here (the budget or the largest texture side of this machine's
        // OpenGL), the output is far below what was asked.
        {small, box, 0, 0, 65000, 48750,
         "the custom size 65000x65000 would give 65000x48750; the output is the largest "},
        // The fitted box gives 58x65000; the plan's 57 is rounding, not a cap.
        {tall, box, 57, 65000, 0, 0, ""},
    };
    const fs::path out = fs::path(temp.path) / "out";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.filename().string() + " " + c.choice.front());
        std::vector<std::string> arguments{c.picture.string(), "-o", out.string(), "--dry-run"};
        arguments.insert(arguments.end(), c.choice.begin(), c.choice.end());
        std::string output, errors;
        arguments.push_back("--json");
        ASSERT_EQ(Cli(arguments, output, errors), 0) << errors;
        const auto lines = JsonLines(output);
        const auto plans = Events(lines, "plan");
        ASSERT_EQ(plans.size(), 1u) << output;
        if (c.width > 0) {
            EXPECT_EQ(plans[0]["width"].toInt(), c.width);
            EXPECT_EQ(plans[0]["height"].toInt(), c.height);
        }
        const bool capped = c.askedWidth > 0;
        EXPECT_EQ(plans[0].contains("capped_from"), capped) << output;
        if (capped) {
            const QJsonObject from = plans[0]["capped_from"].toObject();
            EXPECT_EQ(from["width"].toInt(), c.askedWidth);
            EXPECT_EQ(from["height"].toInt(), c.askedHeight);
            EXPECT_LT(std::max(plans[0]["width"].toInt(), plans[0]["height"].toInt()),
                      std::max(c.askedWidth, c.askedHeight));
        }
        EXPECT_EQ(lines.back()["outputs_capped"].toInt(), capped ? 1 : 0);
        arguments.pop_back();
        ASSERT_EQ(Cli(arguments, output, errors), 0) << errors;
        if (capped) {
            EXPECT_NE(output.find(c.note), std::string::npos) << output;
            EXPECT_NE(output.find("1 planned, 0 skipped, 0 failed, 1 output capped"), std::string::npos)
                << output;
        } else {
            EXPECT_EQ(output.find(" capped"), std::string::npos) << output;
        }
    }
    EXPECT_FALSE(fs::exists(out));

    // The real run writes the planned size, and its done event and summary tell the cap (the style
    // named, so that the names below are the same on every processor).
    std::string output, errors;
    ASSERT_EQ(Cli({tall.string(), small.string(), "-o", out.string(), "--scale", "8", "--json", "--style", "photo"},
                  output, errors),
              0)
        << errors;
    const auto lines = JsonLines(output);
    const auto done = Events(lines, "done");
    ASSERT_EQ(done.size(), 2u) << output;
    std::map<std::string, QJsonObject> byInput;
    for (const auto& line : done) byInput[line["input"].toString().toStdString()] = line;
    const QJsonObject capped = byInput[tall.string()];
    ASSERT_TRUE(capped.contains("capped_from")) << output;
    EXPECT_EQ(capped["capped_from"].toObject()["width"].toInt(), 64);
    EXPECT_EQ(capped["capped_from"].toObject()["height"].toInt(), 72000);
    EXPECT_FALSE(byInput[small.string()].contains("capped_from")) << output;
    EXPECT_EQ(lines.back()["outputs_capped"].toInt(), 1);
    EXPECT_EQ(lines.back()["names_shortened"].toInt(), 0);
    for (const auto& [input, line] : byInput) {
        SCOPED_TRACE(input);
        const auto info = exporttest::ReadWithPil(line["output"].toString().toStdString());
        ASSERT_TRUE(info.ok) << info.output;
        EXPECT_EQ(info.width, line["width"].toInt());
        EXPECT_EQ(info.height, line["height"].toInt());
    }
    EXPECT_EQ(capped["width"].toInt(), 58);
    EXPECT_EQ(capped["height"].toInt(), 65500);

    // The human lines of a run, numbered after the files now there.
    ASSERT_EQ(Cli({tall.string(), small.string(), "-o", out.string(), "--scale", "8", "--style", "photo"}, output,
                  errors),
              0)
        << errors;
    EXPECT_NE(output.find("tall_Photo_x8_58x65500_1.png (x8 capped at 200 MP: x8 would give 64x72000" +
                          withinBudget),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("small_Photo_x8_512x384_1.png\n"), std::string::npos) << output;
    EXPECT_NE(output.find("2 exported, 0 skipped, 0 failed, 1 output capped"), std::string::npos) << output;
}

// The dry run names each output and its size as the run then writes them, and writes nothing. A
// folder gives what the window's decoders open: besides the painted pictures a phone's HEIC (its
// extension in capitals), a HEIC named ".jpg" (opened by its content) and a camera's DNG taken in
// portrait; a clip and notes are left out (either would fail the run).
TEST_F(CliRun, DryRunPlansWhatTheRunWrites) {
    const fs::path trip = inputs / "trip";
    MakePictures(4, trip);
    for (const auto& [from, to] :
         std::vector<std::pair<std::string, std::string>>{{"small.heic", "phone.HEIC"},
                                                          {"heic_named.jpg", "heic_named.jpg"},
                                                          {"bayer_portrait.dng", "camera.dng"}})
        fs::copy_file(Still(from), trip / to);
    std::ofstream(trip / "clip.mp4") << "not a clip";
    std::ofstream(trip / "notes.txt") << "not a picture";
    // Four times the upright size of each source.
    const std::map<std::string, std::pair<int, int>> sizes{
        {"pic_", {256, 192}}, {"phone_", {400, 200}}, {"heic_named_", {400, 200}}, {"camera_", {1600, 2400}}};
    auto sizeOf = [&](const std::string& name) {
        for (const auto& [stem, size] : sizes)
            if (fs::path(name).filename().string().rfind(stem, 0) == 0) return size;
        ADD_FAILURE() << "no source for " << name;
        return std::pair<int, int>{};
    };
    const fs::path out = fs::path(temp.path) / "out";
    std::string output, errors;
    ASSERT_EQ(Cli({inputs.string(), "-r", "-o", out.string(), "--json", "--dry-run", "--scale", "4"}, output,
                  errors),
              0)
        << output << errors;
    EXPECT_FALSE(fs::exists(out));
    std::map<std::string, std::pair<int, int>> planned;
    for (const auto& line : Events(JsonLines(output), "plan")) {
        const std::string name =
            fs::path(line["output"].toString().toStdString()).lexically_relative(out).generic_string();
        planned[name] = {line["width"].toInt(), line["height"].toInt()};
        EXPECT_EQ(planned[name], sizeOf(name)) << name;
    }
    EXPECT_EQ(planned.size(), 7u) << output;
    ASSERT_EQ(Cli({inputs.string(), "-r", "-o", out.string(), "--scale", "4"}, output, errors), 0) << errors;
    std::map<std::string, std::pair<int, int>> written;
    for (const auto& [name, bytes] : Tree(out)) {
        const cv::Mat picture = cv::imread((out / name).string(), cv::IMREAD_UNCHANGED);
        written[name] = {picture.cols, picture.rows};
    }
    EXPECT_EQ(written, planned);
}

// A name already taken: numbered (the window's way), kept (never), or replaced whole.
TEST_F(CliRun, CollisionsNumberKeepOrReplace) {
    const std::vector<std::string> pictures = MakePictures(2, inputs);
    const fs::path out = fs::path(temp.path) / "out";
    std::string output, errors;
    ASSERT_EQ(Cli({pictures[0], pictures[1], "-o", out.string()}, output, errors), 0) << errors;
    const auto first = Tree(out);
    ASSERT_EQ(first.size(), 2u);
    // A stand-in at the first picture's name shows what "replace" and "never" do with it.
    const std::string taken = first.begin()->first;
    std::ofstream(out / taken, std::ios::trunc) << "older file";

    ASSERT_EQ(Cli({pictures[0], pictures[1], "-o", out.string(), "--overwrite", "never"}, output, errors), 1);
    EXPECT_NE(output.find("exists"), std::string::npos) << output;
    EXPECT_EQ(Tree(out).size(), 2u);
    EXPECT_EQ(ReadBytes(out / taken), "older file");

    ASSERT_EQ(Cli({pictures[0], "-o", out.string(), "--overwrite", "replace"}, output, errors), 0) << errors;
    auto now = Tree(out);
    EXPECT_EQ(now.size(), 2u);
    EXPECT_EQ(now[taken], first.at(taken));
    EXPECT_FALSE(fs::exists(out / (".pixelmend-work-")));  // the private folder is gone
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_EQ(entry.path().filename().string().rfind(".pixelmend-work", 0), std::string::npos);

    ASSERT_EQ(Cli({pictures[0], "-o", out.string()}, output, errors), 0) << errors;
    now = Tree(out);
    EXPECT_EQ(now.size(), 3u);
    const std::string stem = fs::path(taken).stem().string();
    EXPECT_EQ(now.count(stem + "_1" + fs::path(taken).extension().string()), 1u);
}

// SIGTERM ends the run after the picture in progress, leaving whole files only; --resume then does
// the rest, each picture exactly once.
TEST_F(CliRun, SigtermLeavesWholeFilesAndResumeCompletesEachPictureOnce) {
    const std::vector<std::string> pictures = MakePictures(40, inputs);
    const fs::path out = fs::path(temp.path) / "out";
    std::string output, errors;
    CliProcess run(kCli, {"enhance", inputs.string(), "-o", out.string(), "--json", "--resume"},
                   Environment());
    std::string line;
    bool sawDone = false;
    while (!sawDone && run.ReadLine(line, 120s))
        sawDone = line.find("\"event\":\"done\"") != std::string::npos;
    ASSERT_TRUE(sawDone) << run.Errors();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(120s), 143) << run.Errors();
    const auto lines = JsonLines(run.Output());
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back()["interrupted"].toBool());
    const int exported = lines.back()["exported"].toInt();
    EXPECT_GE(exported, 1);
    EXPECT_LT(exported, 40);
    const auto partial = Tree(out);
    EXPECT_EQ(static_cast<int>(partial.size()), exported);
    for (const auto& [name, bytes] : partial) {
        const auto info = exporttest::ReadWithPil((out / name).string());
        EXPECT_TRUE(info.ok) << name << info.output;
    }

    ASSERT_EQ(Cli({inputs.string(), "-o", out.string(), "--json", "--resume"}, output, errors), 0) << errors;
    const auto again = JsonLines(output);
    int resumed = 0;
    for (const auto& done : Events(again, "done")) resumed += done["resumed"].toBool() ? 1 : 0;
    EXPECT_EQ(resumed, exported);
    EXPECT_EQ(again.back()["exported"].toInt(), 40 - exported);
    const auto whole = Tree(out);
    EXPECT_EQ(whole.size(), 40u);
    for (const auto& [name, bytes] : whole) EXPECT_EQ(name.find("_1."), std::string::npos) << name;
    EXPECT_EQ(whole, Tree(out));
}

// The shares of a run cover every picture once, wherever the share comes from.
TEST_F(CliRun, SharesFromOptionAndSlurmCoverEveryPictureOnce) {
    MakePictures(12, inputs);
    std::multiset<std::string> planned;
    for (int share = 0; share < 3; ++share) {
        std::string output, errors;
        std::vector<std::string> arguments{"enhance",          inputs.string(), "-o",
                                           temp.path + "/out", "--json",        "--dry-run"};
        auto environment = Environment();
        if (share == 1) {
            environment["SLURM_ARRAY_TASK_ID"] = "1";
            environment["SLURM_ARRAY_TASK_COUNT"] = "3";
        } else {
            arguments.insert(arguments.end(), {"--shard", std::to_string(share) + "/3"});
        }
        ASSERT_EQ(CliProcess::Run(kCli, arguments, output, errors, environment), 0) << errors;
        const auto lines = JsonLines(output);
        EXPECT_EQ(lines.front()["shard"].toInt(), share);
        EXPECT_EQ(lines.front()["shards"].toInt(), 3);
        for (const auto& line : Events(lines, "plan")) planned.insert(line["input"].toString().toStdString());
    }
    EXPECT_EQ(planned.size(), 12u);
    EXPECT_EQ(std::set<std::string>(planned.begin(), planned.end()).size(), 12u);
}

namespace {

// The opens of `file` made through a held descriptor's path (/proc/self/fd/N) while `command` runs
// under strace: the export's readers of a source's metadata, which read the one file it holds; the
// decoders open the source by its own path.
int OpensThroughHeldPath(const std::string& command, const std::string& traceFolder,
                         const std::string& file) {
    std::vector<testsupport::TracedOpen> opens;
    std::string error;
    EXPECT_TRUE(testsupport::TraceOpens(command, traceFolder, opens, error)) << error;
    int count = 0;
    for (const testsupport::TracedOpen& open : opens)
        count += open.file == file && open.path.rfind("/proc/self/fd/", 0) == 0;
    return count;
}

// The ICC profile exiftool finds in a file; empty for none.
std::string ExifToolProfile(const std::string& path) {
    std::string bytes;
    FILE* pipe = ::popen(("exiftool -b -ICC_Profile '" + path + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return bytes;
    for (int c; (c = std::fgetc(pipe)) != EOF;) bytes.push_back(static_cast<char>(c));
    ::pclose(pipe);
    return bytes;
}

}  // namespace

// A camera JPEG's EXIF block and colour profile are read in one read of the file by the command
// line: the source is opened through the held file as often as reading its EXIF block through it
// does (this program, run again under strace, does that read), not once more for the profile. A
// batch of thousands on a network share paid for a second open and parse of every file. The
// profile still arrives in the JPEG and the PNG, the EXIF not kept.
TEST_F(CliRun, TheMetadataOfEachSourceIsReadOnce) {
    if (const char* source = std::getenv("PM_TRACED_EXIF_READ")) {
        const PinnedSource pinned(source);
        ASSERT_TRUE(pinned.IsOpen()) << source;
        ASSERT_TRUE(ExifMetaData(pinned.Path()).hasResolution()) << source;
        return;
    }
    const std::string source = (inputs / "camera.jpg").string();
    const std::string make =
        "/usr/bin/python3 -c \"import sys; from PIL import Image, ImageCms\n"
        "profile = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()\n"
        "exif = Image.Exif(); exif[0x0110] = 'Fixture Camera'; exif[0x011A] = 300.0; exif[0x011B] = 300.0; "
        "exif[0x0128] = 2\n"
        "Image.new('RGB', (64, 48), (180, 90, 40)).save(sys.argv[1], quality=95, icc_profile=profile, "
        "exif=exif.tobytes())\" '" +
        source + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::string profile = ExifToolProfile(source);
    ASSERT_GT(profile.size(), 128u) << "exiftool finds no profile in " << source;
    const std::string file = fs::canonical(source).string();
    const int oneRead =
        OpensThroughHeldPath("env PM_TRACED_EXIF_READ='" + source + "' '" + testsupport::OwnProgram() +
                                 "' --gtest_filter=CliRun.TheMetadataOfEachSourceIsReadOnce >/dev/null",
                             temp.path + "/trace-read", file);
    ASSERT_GT(oneRead, 0) << "reading the EXIF block opened nothing through the held file";
    for (const std::string format : {"jpg", "png"}) {
        SCOPED_TRACE(format);
        const fs::path out = fs::path(temp.path) / ("out-" + format);
        std::string command = "env";
        for (const auto& [name, value] : Environment()) command += " " + name + "='" + value + "'";
        command += " '" + kCli + "' enhance '" + source + "' -o '" + out.string() + "' --format " + format +
                   " >/dev/null 2>&1";
        EXPECT_EQ(OpensThroughHeldPath(command, temp.path + "/trace-" + format, file), oneRead)
            << "opens through the held file, where one read of the EXIF block takes " << oneRead;
        const auto written = Tree(out);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_TRUE(ExifToolProfile((out / written.begin()->first).string()) == profile)
            << written.begin()->first << " lacks the source's profile";
    }
}

// The first half of a Canon CR2 (LibRaw opens it, cannot unpack it): the window's export wrote the
// 1728x1152 embedded thumbnail enlarged under the name of the 3522x2348 picture. The import keeps
// the thumbnail for the list and says why it is only that; the export fails the picture, writing
// nothing, beside a good picture that it exports.
TEST_F(CliRun, TheWindowDoesNotExportACameraRawFromItsThumbnail) {
    const std::string whole = ReadBytes(PM_RAWTRAN_CR2);
    const std::string half = (inputs / "half.CR2").string();
    std::ofstream(half, std::ios::binary) << whole.substr(0, whole.size() / 2);
    const std::vector<std::string> pictures = {half, MakePictures(1, inputs)[0]};
    {
        std::shared_ptr<AppPluginManager> decoders;
        const auto packs = WindowImport({half}, decoders);
        ASSERT_TRUE(packs[0] && packs[0]->GetResource());
        const std::string note = packs[0]->GetResource()->ImportNote();
        EXPECT_NE(note.find("cannot unpack: Input/output error"), std::string::npos) << note;
        EXPECT_NE(note.find("thumbnail"), std::string::npos) << note;
    }
    std::vector<PictureOutputError> failures;
    const auto files = WindowExport(pictures, fs::path(temp.path) / "window", WindowChoices{}, &failures);
    EXPECT_EQ(failures, std::vector<PictureOutputError>{SourceUnreadable});
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first.rfind("pic_000", 0), 0u) << files.begin()->first;
}

namespace {

// The outputs below a folder by path relative to it: regular files, hidden ones (the resume records,
// a run's work folder) left out.
std::set<std::string> OutputNames(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().rfind('.', 0) == 0) {
            if (it->is_directory(error)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(error)) names.insert(it->path().lexically_relative(folder).generic_string());
    }
    return names;
}

// Whether the child has ended, leaving it to be waited for.
bool Ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// The program started as the unprivileged user "nobody" (setpriv), for what root is never refused.
// Empty when this test is not root or has no setpriv: the reason to skip.
std::string UnprivilegedPrefix(std::vector<std::string>& command) {
    if (::geteuid() != 0) return "the test does not run as root, so it cannot become another user";
    if (!fs::exists("/usr/bin/setpriv")) return "no /usr/bin/setpriv to run the program as another user";
    command = {"--reuid=65534", "--regid=65534", "--clear-groups", kCli};
    return std::string();
}

}  // namespace

// A user's session platform (wayland, xcb) left in the environment of an ssh session, cron or a
// cluster node, where there is no display: the program aborted in Qt. It runs offscreen.
TEST_F(CliRun, ASessionPlatformWithoutADisplayRunsOffscreen) {
    const std::vector<std::string> pictures = MakePictures(1, inputs);
    for (const std::string platform : {"wayland", "xcb"}) {
        SCOPED_TRACE(platform);
        const fs::path out = fs::path(temp.path) / ("out-" + platform);
        auto environment = Environment();
        environment["QT_QPA_PLATFORM"] = platform;
        std::string output, errors;
        EXPECT_EQ(
            CliProcess::Run(kCli, {"enhance", pictures[0], "-o", out.string()}, output, errors, environment),
            0)
            << errors;
        EXPECT_EQ(Tree(out).size(), 1u) << errors;
    }
}

// Links in a loop inside an input folder (a link to itself, two links to each other, two folders
// linked to each other) aborted the whole run, with or without --recursive. They are named as not
// exported, and the pictures are.
TEST_F(CliRun, LinkLoopsInAnInputFolderAreNamedAndTheRunGoesOn) {
    MakePictures(2, inputs);
    MakePictures(1, inputs / "one");
    fs::create_directories(inputs / "two");
    fs::create_symlink("self.jpg", inputs / "self.jpg");
    fs::create_symlink("loop2.png", inputs / "loop1.png");
    fs::create_symlink("loop1.png", inputs / "loop2.png");
    fs::create_directory_symlink("../two", inputs / "one" / "to_two");
    fs::create_directory_symlink("../one", inputs / "two" / "to_one");
    for (const bool recursive : {false, true}) {
        SCOPED_TRACE(recursive ? "--recursive" : "flat");
        const fs::path out = fs::path(temp.path) / (recursive ? "deep" : "flat");
        std::vector<std::string> arguments{inputs.string(), "-o", out.string(), "--json"};
        if (recursive) arguments.push_back("--recursive");
        std::string output, errors;
        EXPECT_EQ(Cli(arguments, output, errors), 1) << errors;
        const auto lines = JsonLines(output);
        std::set<std::string> failed;
        for (const auto& line : Events(lines, "failed"))
            failed.insert(fs::path(line["input"].toString().toStdString()).filename().string());
        EXPECT_EQ(failed, (std::set<std::string>{"self.jpg", "loop1.png", "loop2.png"})) << output;
        EXPECT_EQ(Events(lines, "done").size(), recursive ? 3u : 2u) << output;
        EXPECT_EQ(Tree(out).size(), recursive ? 3u : 2u);
    }
}

// Two cards with the same folder and file names ("100CANON/IMG_0001.JPG"): the second was taken as
// "already exported" by a resumed run after the first had been made, and never made. Each picture
// has its own record (its input root and its path below it), so the second is made.
TEST_F(CliRun, ResumeTellsPicturesOfTheSameNameInTwoFoldersApart) {
    const fs::path card1 = fs::path(temp.path) / "card1" / "100CANON";
    const fs::path card2 = fs::path(temp.path) / "card2" / "100CANON";
    fs::create_directories(card1);
    fs::create_directories(card2);
    exporttest::WriteJpegWithExif((card1 / "IMG_0001.JPG").string(), exporttest::PaintPicture(64, 48, 3, 1),
                                  1);
    exporttest::WriteJpegWithExif((card2 / "IMG_0001.JPG").string(), exporttest::PaintPicture(64, 48, 3, 2),
                                  1);
    const fs::path out = fs::path(temp.path) / "out";
    std::string output, errors;
    // A run stopped after the first card's picture left what this one leaves.
    ASSERT_EQ(Cli({card1.string(), "-o", out.string(), "--resume"}, output, errors), 0) << errors;
    ASSERT_EQ(Cli({card1.string(), card2.string(), "-o", out.string(), "--resume", "--json"}, output, errors),
              0)
        << errors;
    const auto done = Events(JsonLines(output), "done");
    ASSERT_EQ(done.size(), 2u) << output;
    EXPECT_TRUE(done[0]["resumed"].toBool());
    EXPECT_FALSE(done[1]["resumed"].toBool()) << "the second card's picture was taken for the first's";
    const auto files = Tree(out);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files.begin()->second, std::next(files.begin())->second);
    // A third run finds both done, each under its own name.
    ASSERT_EQ(Cli({card1.string(), card2.string(), "-o", out.string(), "--resume", "--json"}, output, errors),
              0);
    std::set<std::string> named;
    for (const auto& line : Events(JsonLines(output), "done")) {
        EXPECT_TRUE(line["resumed"].toBool());
        named.insert(line["output"].toString().toStdString());
    }
    EXPECT_EQ(named.size(), 2u);
    EXPECT_EQ(Tree(out), files);
}

// An output never takes an input's place: with the original name only and "replace", -o the
// source's own folder replaced the source by its enlargement; it is refused and the source kept.
// An output folder that holds an input folder (the outputs would land among its pictures, and the
// next run take them as inputs) is refused before anything is written.
TEST_F(CliRun, AnOutputNeverReplacesAnInput) {
    const fs::path source = inputs / "logo.png";
    ASSERT_TRUE(cv::imwrite(source.string(), exporttest::PaintPicture(64, 48, 3, 4)));
    const std::string before = ReadBytes(source);
    std::string output, errors;
    EXPECT_EQ(
        Cli({source.string(), "-o", inputs.string(), "--name-parts", "original", "--overwrite", "replace"},
            output, errors),
        1)
        << errors;
    EXPECT_NE(output.find("would replace an input"), std::string::npos) << output;
    EXPECT_EQ(ReadBytes(source), before);
    EXPECT_EQ(OutputNames(inputs), (std::set<std::string>{"logo.png"}));
    // The dry run says so too.
    EXPECT_EQ(Cli({source.string(), "-o", inputs.string(), "--name-parts", "original", "--overwrite",
                   "replace", "--dry-run"},
                  output, errors),
              1)
        << errors;
    EXPECT_NE(output.find("would replace an input"), std::string::npos) << output;

    EXPECT_EQ(Cli({inputs.string(), "-o", temp.path, "--name-parts", "original", "--overwrite", "replace"},
                  output, errors),
              2);
    EXPECT_NE(errors.find("inside the output folder"), std::string::npos) << errors;
    EXPECT_EQ(ReadBytes(source), before);
    EXPECT_EQ(OutputNames(inputs), (std::set<std::string>{"logo.png"}));
}

// A record proves its output with its size and digest: an output cut short (a full disk, a copy
// stopped half-way) was taken as whole by --resume and its record rewritten with the cut size. It
// is made again, under its own name, byte for byte what the first run wrote.
TEST_F(CliRun, ResumeMakesATruncatedOutputAgain) {
    const std::vector<std::string> pictures = MakePictures(2, inputs);
    const fs::path out = fs::path(temp.path) / "out";
    std::string output, errors;
    ASSERT_EQ(Cli({inputs.string(), "-o", out.string(), "--resume"}, output, errors), 0) << errors;
    const auto whole = Tree(out);
    ASSERT_EQ(whole.size(), 2u);
    const std::string cut = whole.begin()->first;
    fs::resize_file(out / cut, whole.begin()->second.size() / 2);
    ASSERT_EQ(Cli({inputs.string(), "-o", out.string(), "--resume", "--json"}, output, errors), 0) << errors;
    const auto lines = JsonLines(output);
    EXPECT_EQ(lines.back()["exported"].toInt(), 1);
    EXPECT_EQ(lines.back()["already_exported"].toInt(), 1);
    EXPECT_EQ(Tree(out), whole);
}

// Killed (kill -9: an OOM kill, Slurm after KillWait) while numbered names are being given: a RAW
// and a JPEG of one shot compose one name, the second gets "_1". Records were saved every 2 s and a
// resumed run looked on disk for the unnumbered name only, so rounds of kills turned pictures into
// "_2", "_3"... copies. Each run is killed as soon as a new output appears; after the last round
// every picture is there exactly once, under one name, and the resumed runs gave none a second.
TEST_F(CliRun, KillsDuringNumberedNamesLeaveEachPictureOnceUnderOneName) {
    for (int i = 0; i < 6; ++i) {
        const cv::Mat picture = exporttest::PaintPicture(64, 48, 3, i);
        const std::string stem = "shot" + std::string(1, static_cast<char>('a' + i));
        exporttest::WriteJpegWithExif((inputs / (stem + ".jpg")).string(), picture, 1);
        ASSERT_TRUE(
            cv::imwrite((inputs / (stem + ".png")).string(), exporttest::PaintPicture(64, 48, 3, 10 + i)));
    }
    const fs::path out = fs::path(temp.path) / "out";
    const std::vector<std::string> arguments{"enhance",      inputs.string(), "-o",       out.string(),
                                             "--name-parts", "original",      "--resume", "--json"};
    int kills = 0;
    for (int round = 0; round < 40; ++round) {
        const size_t before = OutputNames(out).size();
        CliProcess run(kCli, arguments, Environment());
        // Killed the moment a new output is in place: between the file and anything after it.
        const auto end = std::chrono::steady_clock::now() + 120s;
        bool appeared = false;
        while (!appeared && std::chrono::steady_clock::now() < end) {
            if (Ended(run.Pid())) break;
            appeared = OutputNames(out).size() > before;
            if (!appeared) std::this_thread::sleep_for(5ms);
        }
        if (!appeared) {
            EXPECT_EQ(run.Wait(120s), 0) << run.Errors();
            break;
        }
        run.Signal(SIGKILL);
        const int code = run.Wait(60s);
        EXPECT_TRUE(code == 128 + SIGKILL || code == 0) << code;
        kills += code == 128 + SIGKILL ? 1 : 0;
    }
    EXPECT_GE(kills, 2);
    std::string output, errors;
    ASSERT_EQ(CliProcess::Run(kCli, arguments, output, errors, Environment()), 0) << errors;
    // Each killed run left its scratch folder (nothing of a program runs on SIGKILL); the runs that
    // ended left none.
    EXPECT_EQ(CliProcess::ScratchFolders(childTemp.string()).size(), static_cast<size_t>(kills));
    const auto done = Events(JsonLines(output), "done");
    ASSERT_EQ(done.size(), 12u) << output;
    std::set<std::string> named;
    for (const auto& line : done) {
        EXPECT_TRUE(line["resumed"].toBool()) << line["input"].toString().toStdString();
        named.insert(
            fs::path(line["output"].toString().toStdString()).lexically_relative(out).generic_string());
    }
    std::set<std::string> expected;
    for (int i = 0; i < 6; ++i) {
        const std::string stem = "in/shot" + std::string(1, static_cast<char>('a' + i));
        expected.insert(stem + ".png");
        expected.insert(stem + "_1.png");
    }
    EXPECT_EQ(named, expected);
    EXPECT_EQ(OutputNames(out), expected);
    // The killed runs' work folders went with the last run.
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_EQ(entry.path().filename().string().rfind(".pixelmend-work", 0), std::string::npos)
            << entry.path();
    for (const auto& name : expected) {
        const auto info = exporttest::ReadWithPil((out / name).string());
        EXPECT_TRUE(info.ok) << name << info.output;
    }
}

// A FIFO named like a picture, as an argument or a list's line, blocked the run in open() for good
// (and the first SIGTERM did not end it). It is named as not a regular file and the run goes on;
// the wait is bounded, so a block fails by the time-out.
TEST_F(CliRun, AFifoNamedLikeAPictureIsRefusedWithoutWaiting) {
    const std::vector<std::string> pictures = MakePictures(1, inputs);
    const fs::path fifo = fs::path(temp.path) / "pipe.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(temp.path + "/list.txt") << "pipe.jpg\n";
    for (const std::string& named : {fifo.string(), "@" + temp.path + "/list.txt"}) {
        SCOPED_TRACE(named);
        const fs::path out = fs::path(temp.path) / "out";
        std::string output, errors;
        EXPECT_EQ(CliProcess::Run(kCli, {"enhance", named, pictures[0], "-o", out.string(), "--json"}, output,
                                  errors, Environment(), 60s),
                  1)
            << errors;
        const auto failed = Events(JsonLines(output), "failed");
        ASSERT_EQ(failed.size(), 1u) << output;
        EXPECT_NE(failed[0]["reason"].toString().indexOf("not a regular file"), -1) << output;
        EXPECT_EQ(Events(JsonLines(output), "done").size(), 1u);
    }
}

// A backslash is a character of a name on this system: "back\slash.png" failed as "No such file or
// directory" (the path was read in the Windows form). It is exported.
TEST_F(CliRun, ANameWithABackslashIsExported) {
    const fs::path picture = inputs / "back\\slash.png";
    ASSERT_TRUE(cv::imwrite((inputs / "plain.png").string(), exporttest::PaintPicture(64, 48, 3, 5)));
    fs::rename(inputs / "plain.png", picture);
    // Named, and found in its folder.
    for (const fs::path& named : {picture, inputs}) {
        SCOPED_TRACE(named);
        const fs::path out = fs::path(temp.path) / (named == inputs ? "out-folder" : "out-file");
        std::string output, errors;
        EXPECT_EQ(Cli({named.string(), "-o", out.string()}, output, errors), 0) << output << errors;
        const auto files = OutputNames(out);
        ASSERT_EQ(files.size(), 1u) << output;
        EXPECT_NE(files.begin()->find("back_slash"), std::string::npos) << *files.begin();
    }
}

// A Latin-1 file name (an old camera card, a Windows share) made the --json lines invalid UTF-8, and
// was counted as a shortened name. Python's json module reads every line, the name's bytes come back
// with os.fsencode, and nothing is counted as shortened.
TEST_F(CliRun, ALatinOneNameKeepsTheJsonLinesValid) {
    const fs::path picture = inputs / "caf\xe9 cr\xe8me.png";
    ASSERT_TRUE(cv::imwrite((inputs / "plain.png").string(), exporttest::PaintPicture(64, 48, 3, 6)));
    fs::rename(inputs / "plain.png", picture);
    const fs::path out = fs::path(temp.path) / "out";
    std::string output, errors;
    ASSERT_EQ(Cli({inputs.string(), "-o", out.string(), "--json", "--style", "photo"}, output, errors), 0) << errors;
    const std::string lines = temp.path + "/lines.json";
    std::ofstream(lines, std::ios::binary) << output;
    const std::string script = R"(import json, os, sys
data = open(sys.argv[1], 'rb').read().decode('utf-8')  # strict: fails on bytes that are not UTF-8
events = [json.loads(line) for line in data.splitlines()]
done = [e for e in events if e['event'] == 'done']
assert len(done) == 1, events
assert os.fsencode(done[0]['input']) == os.fsencode(sys.argv[2]), done[0]['input']
assert os.path.isfile(os.fsencode(done[0]['output'])), done[0]['output']
summary = events[-1]
assert summary['event'] == 'summary' and summary['names_shortened'] == 0, summary
print('ok')
)";
    std::string said, complaints;
    EXPECT_EQ(CliProcess::Run("/usr/bin/python3", {"-c", script, lines, picture.string()}, said, complaints),
              0)
        << complaints << output;
    EXPECT_EQ(said, "ok\n") << complaints;
}

// The shipped models are copied into the model folder before use: with a read-only HOME (and a user
// that is not root) the run ended with exit 3 and "the models could not be set up: CHECK_FATAL".
// Without a HOME, or with one that cannot be written, the run uses the shipped models from its own
// folder in the temporary folder, and leaves nothing behind there.
TEST_F(CliRun, RunsWithoutAWritableHome) {
    std::vector<std::string> command;
    const std::string skip = UnprivilegedPrefix(command);
    if (!skip.empty()) GTEST_SKIP() << skip;
    const std::vector<std::string> pictures = MakePictures(1, inputs);
    const fs::path home = fs::path(temp.path) / "home";
    fs::create_directories(home);
    ::chmod(home.c_str(), 0555);
    const fs::path scratch = fs::path(temp.path) / "tmp";
    fs::create_directories(scratch);
    ::chmod(scratch.c_str(), 0777);
    for (const std::string& homeValue : {std::string(), home.string()}) {
        SCOPED_TRACE(homeValue.empty() ? "HOME unset" : "HOME read-only");
        const fs::path out = fs::path(temp.path) / (homeValue.empty() ? "out-unset" : "out-readonly");
        fs::create_directories(out);
        ::chmod(out.c_str(), 0777);
        auto environment = Environment();
        environment["PIXELMEND_DATA_DIR"] = "";  // unset: the data folder of the user's HOME
        environment["HOME"] = homeValue;
        environment["TMPDIR"] = scratch.string();
        std::vector<std::string> arguments = command;
        arguments.insert(arguments.end(), {"enhance", pictures[0], "-o", out.string()});
        std::string output, errors;
        EXPECT_EQ(CliProcess::Run("/usr/bin/setpriv", arguments, output, errors, environment), 0) << errors;
        EXPECT_EQ(Tree(out).size(), 1u) << errors;
        EXPECT_TRUE(CliProcess::ScratchFolders(scratch.string()).empty()) << "left in the temporary folder";
    }
}

// With --recursive a sub-folder that cannot be read was skipped without a word and the run ended
// with 0. It is named, the rest exported, and the exit code says something was not.
TEST_F(CliRun, AnUnreadableSubFolderIsNamed) {
    std::vector<std::string> command;
    const std::string skip = UnprivilegedPrefix(command);
    if (!skip.empty()) GTEST_SKIP() << skip;
    MakePictures(1, inputs);
    MakePictures(1, inputs / "locked");
    ::chmod((inputs / "locked").c_str(), 0);
    const fs::path out = fs::path(temp.path) / "out";
    fs::create_directories(out);
    ::chmod(out.c_str(), 0777);
    std::vector<std::string> arguments = command;
    arguments.insert(arguments.end(),
                     {"enhance", inputs.string(), "-o", out.string(), "--recursive", "--json"});
    std::string output, errors;
    EXPECT_EQ(CliProcess::Run("/usr/bin/setpriv", arguments, output, errors, Environment()), 1) << errors;
    const auto failed = Events(JsonLines(output), "failed");
    ASSERT_EQ(failed.size(), 1u) << output;
    EXPECT_EQ(fs::path(failed[0]["input"].toString().toStdString()).filename(), "locked");
    EXPECT_NE(failed[0]["reason"].toString().indexOf("Permission denied"), -1) << output;
    EXPECT_EQ(Tree(out).size(), 1u);
}

// SIGHUP (the terminal or ssh session closed) killed the run with its scratch folder left in the
// temporary folder; SIGINT ended with 1. Each ends the run after the picture in progress, leaves no
// scratch folder, and the exit code is the shell's for the signal.
TEST_F(CliRun, SignalsEndTheRunWithTheShellsExitCode) {
    MakePictures(30, inputs);
    for (const auto& [signal, code] : std::vector<std::pair<int, int>>{{SIGHUP, 129}, {SIGINT, 130}}) {
        SCOPED_TRACE(signal);
        const fs::path out = fs::path(temp.path) / ("out-" + std::to_string(signal));
        const fs::path scratch = fs::path(temp.path) / ("tmp-" + std::to_string(signal));
        fs::create_directories(scratch);
        auto environment = Environment();
        environment["TMPDIR"] = scratch.string();
        CliProcess run(kCli, {"enhance", inputs.string(), "-o", out.string(), "--json"}, environment);
        std::string line;
        bool sawDone = false;
        while (!sawDone && run.ReadLine(line, 120s))
            sawDone = line.find("\"event\":\"done\"") != std::string::npos;
        ASSERT_TRUE(sawDone) << run.Errors();
        run.Signal(signal);
        EXPECT_EQ(run.Wait(120s), code) << run.Errors();
        const auto lines = JsonLines(run.Output());
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.back()["interrupted"].toBool());
        EXPECT_EQ(static_cast<int>(Tree(out).size()), lines.back()["exported"].toInt());
        EXPECT_TRUE(CliProcess::ScratchFolders(scratch.string()).empty()) << "the scratch folder was left";
    }
}

// A reader of the output that went away (a pipe into head that ended) killed the run by SIGPIPE,
// leaving its scratch folder in the temporary folder and its work folder in the output folder. The
// run ends after the picture in progress with the shell's code for the signal, leaving whole files
// and neither folder.
TEST_F(CliRun, AReaderOfTheOutputThatWentAwayEndsTheRunWithoutLeavingItsFolders) {
    MakePictures(30, inputs);
    const fs::path out = fs::path(temp.path) / "out";
    const fs::path scratch = fs::path(temp.path) / "tmp-pipe";
    fs::create_directories(scratch);
    auto environment = Environment();
    environment["TMPDIR"] = scratch.string();
    CliProcess run(kCli, {"enhance", inputs.string(), "-o", out.string(), "--json"}, environment);
    std::string line;
    bool sawDone = false;
    while (!sawDone && run.ReadLine(line, 120s))
        sawDone = line.find("\"event\":\"done\"") != std::string::npos;
    ASSERT_TRUE(sawDone) << run.Errors();
    run.CloseOutput();
    EXPECT_EQ(run.Wait(120s), 128 + SIGPIPE) << run.Errors();
    EXPECT_TRUE(CliProcess::ScratchFolders(scratch.string()).empty()) << "the scratch folder was left";
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_EQ(entry.path().filename().string().rfind(".pixelmend-work", 0), std::string::npos)
            << entry.path();
    const std::set<std::string> written = OutputNames(out);
    EXPECT_GE(written.size(), 1u);
    for (const auto& name : written) {
        const auto info = exporttest::ReadWithPil((out / name).string());
        EXPECT_TRUE(info.ok) << name << info.output;
    }
}

// --strip-metadata writes no EXIF (camera, date, place, comment), --no-gps all but the position;
// the colour profile and the density stay. By exiftool.
TEST_F(CliRun, MetadataCanBeStrippedOrLeftWithoutThePosition) {
    const fs::path source = inputs / "camera.jpg";
    exporttest::WriteJpegWithExif(source.string(), exporttest::PaintPicture(64, 48, 3, 8), 1);
    ASSERT_EQ(exporttest::ExifToolTags(source.string()).count("GPSLatitude"), 1u);
    struct Case {
        const char* option;
        bool model;
        bool position;
    };
    for (const Case& c : {Case{"--no-gps", true, false}, Case{"--strip-metadata", false, false}}) {
        SCOPED_TRACE(c.option);
        for (const std::string format : {"jpg", "png"}) {
            SCOPED_TRACE(format);
            const fs::path out = fs::path(temp.path) / (std::string(c.option + 2) + "-" + format);
            std::string output, errors;
            ASSERT_EQ(Cli({source.string(), "-o", out.string(), "--format", format, c.option, "--dpi", "300"},
                          output, errors),
                      0)
                << errors;
            const auto files = Tree(out);
            ASSERT_EQ(files.size(), 1u);
            const auto tags = exporttest::ExifToolTags((out / files.begin()->first).string());
            EXPECT_EQ(tags.count("Model") > 0, c.model);
            EXPECT_EQ(tags.count("DateTimeOriginal") > 0, c.model);
            EXPECT_EQ(tags.count("GPSLatitude") > 0, c.position);
            EXPECT_EQ(tags.count("GPSLongitude") > 0, c.position);
            const auto info = exporttest::ReadWithPil((out / files.begin()->first).string());
            EXPECT_TRUE(info.ok) << info.output;
        }
    }
}

// WebP and TIFF beside JPEG and PNG: each named with its extension, read by PIL at the size asked,
// the lossless ones with exactly the PNG's pixels and lossy WebP close to them, the source's EXIF and
// the density asked in the file (exiftool), and a 16-bit TIFF holding the enlargement's own
// precision (tifffile: not only bytes widened).
TEST_F(CliRun, WebpAndTiffOutputsCarryThePixelsAndTheMetadata) {
    const fs::path source = inputs / "camera.jpg";
    exporttest::WriteJpegWithExif(source.string(), exporttest::PaintPicture(64, 48, 3, 8), 1);
    const auto run = [&](const std::string& format) {
        const fs::path out = fs::path(temp.path) / ("as-" + format);
        std::string output, errors;
        EXPECT_EQ(Cli({source.string(), "-o", out.string(), "--format", format, "--dpi", "300", "--scale", "2"},
                      output, errors),
                  0)
            << errors;
        const auto files = Tree(out);
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : out / files.begin()->first;
    };
    const fs::path png = run("png");
    ASSERT_FALSE(png.empty());
    struct Case {
        const char* format;
        const char* extension;
        const char* pilFormat;
        double largestMeanError;
    };
    for (const Case& c : {Case{"webp-lossless", ".webp", "WEBP", 0.0}, Case{"webp", ".webp", "WEBP", 3.0},
                          Case{"tiff", ".tif", "TIFF", 0.0}}) {
        SCOPED_TRACE(c.format);
        const fs::path file = run(c.format);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(file.extension().string(), c.extension);
        const auto info = exporttest::ReadWithPil(file.string(), png.string());
        ASSERT_TRUE(info.ok) << info.output;
        EXPECT_EQ(info.format, c.pilFormat);
        EXPECT_EQ(info.width, 128);
        EXPECT_EQ(info.height, 96);
        EXPECT_LE(info.meanError, c.largestMeanError) << info.output;
        const auto tags = exporttest::ExifToolTags(file.string());
        EXPECT_GT(tags.count("Model"), 0u) << tags.count("(output)");
        EXPECT_EQ(tags.count("XResolution") ? tags.at("XResolution") : "", "300");
    }
    const fs::path wide = run("tiff16");
    ASSERT_FALSE(wide.empty());
    EXPECT_EQ(wide.extension().string(), ".tif");
    std::string said;
    {
        const std::string command = "/usr/bin/python3 -c \"import sys, numpy, tifffile; a = tifffile.imread(sys.argv[1]); "
                                    "print(a.dtype, a.shape, int((a % 257 != 0).sum()))\" '" + wide.string() + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
        ::pclose(pipe);
    }
    ASSERT_EQ(said.rfind("uint16 (96, 128, 3) ", 0), 0u) << said;
    EXPECT_GT(std::stol(said.substr(std::string("uint16 (96, 128, 3) ").size())), 1000) << said;
    EXPECT_GT(exporttest::ExifToolTags(wide.string()).count("Model"), 0u);
}

namespace {

// What ONNX Runtime was asked for during a run of the command line, as the preloaded recorder
// (tests/support/preload/OrtRecord.cpp) saw it at the runtime's entry points.
struct RuntimeRecord {
    struct Session {
        int intraOpThreads = 0;
        bool released = false;
    };
    struct Run {
        int session = 0, inFlight = 0, busyThreads = 0, wallMs = 0;
    };
    std::map<int, Session> sessions;
    std::vector<Run> runs;

    static RuntimeRecord Read(const fs::path& path) {
        RuntimeRecord record;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string kind, label;
            int id = 0;
            words >> kind >> id;
            if (kind == "session") {
                words >> label >> record.sessions[id].intraOpThreads;
            } else if (kind == "release") {
                record.sessions[id].released = true;
            } else if (kind == "run") {
                Run run;
                run.session = id;
                words >> label >> run.inFlight >> label >> run.busyThreads >> label >> run.wallMs;
                record.runs.push_back(run);
            }
        }
        return record;
    }
};

}  // namespace

// A batch sets each model up once: the pictures' engines leave it to the next picture, so a run of
// one model makes one runtime session however many pictures it takes, a run of two passes (x8:
// the x2 and x4 models) two, each released at the end. Each picture set its model up again before.
TEST_F(CliRun, OneRuntimeSessionPerModelForTheWholeRun) {
    MakePictures(8, inputs);
    struct Case {
        std::vector<std::string> arguments;
        size_t sessions;
    };
    for (const Case& test : {Case{{"--scale", "2"}, 1}, Case{{"--scale", "8"}, 2}}) {
        SCOPED_TRACE(test.arguments[1]);
        const fs::path record = fs::path(temp.path) / ("sessions-" + test.arguments[1] + ".txt");
        const fs::path out = fs::path(temp.path) / ("out-" + test.arguments[1]);
        std::vector<std::string> arguments{"enhance", inputs.string(), "-o", out.string()};
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        auto environment = Environment();
        environment["LD_PRELOAD"] = PM_ORT_RECORD_LIBRARY;
        environment["PM_ORT_RECORD"] = record.string();
        std::string output, errors;
        ASSERT_EQ(CliProcess::Run(kCli, arguments, output, errors, environment), 0) << errors;
        EXPECT_EQ(Tree(out).size(), 8u);
        const RuntimeRecord runtime = RuntimeRecord::Read(record);
        EXPECT_EQ(runtime.sessions.size(), test.sessions) << "sessions for 8 pictures";
        for (const auto& [id, session] : runtime.sessions) EXPECT_TRUE(session.released) << "session " << id;
        EXPECT_GE(runtime.runs.size(), 8u * test.sessions);
    }
}

// --threads N is the number of threads that compute: two windows run at once on one session,
// whose pool then has N - 1 threads (the two runs' own threads compute in it as well), or, with one
// thread, one window at a time. Counted at the runtime (the pool size asked for, the runs in
// flight) and in the process (its threads on a processor for a quarter of a run or more). Before,
// the pool had N threads beside the two runs' own: N + 1 computed.
TEST_F(CliRun, ThreadsIsTheNumberOfThreadsThatCompute) {
    // Large enough for several windows of a run of more than a few milliseconds.
    const std::string picture = (inputs / "large.png").string();
    ASSERT_TRUE(cv::imwrite(picture, exporttest::PaintPicture(640, 480, 3, 7)));
    for (const int threads : {1, 3, 5}) {
        SCOPED_TRACE("--threads " + std::to_string(threads));
        const fs::path record = fs::path(temp.path) / ("threads-" + std::to_string(threads) + ".txt");
        const fs::path out = fs::path(temp.path) / ("out-" + std::to_string(threads));
        auto environment = Environment();
        environment["LD_PRELOAD"] = PM_ORT_RECORD_LIBRARY;
        environment["PM_ORT_RECORD"] = record.string();
        std::string output, errors;
        ASSERT_EQ(CliProcess::Run(
                      kCli, {"enhance", picture, "-o", out.string(), "--threads", std::to_string(threads)},
                      output, errors, environment),
                  0)
            << errors;
        const RuntimeRecord runtime = RuntimeRecord::Read(record);
        ASSERT_EQ(runtime.sessions.size(), 1u);
        ASSERT_FALSE(runtime.runs.empty());
        int inFlight = 0;
        for (const auto& run : runtime.runs) inFlight = std::max(inFlight, run.inFlight);
        EXPECT_EQ(inFlight, threads == 1 ? 1 : 2);
        const int pool = runtime.sessions.begin()->second.intraOpThreads;
        EXPECT_EQ(pool - 1 + inFlight, threads)
            << "a pool of " << pool << " threads, " << inFlight << " runs at once";
        int judged = 0;
        for (const auto& run : runtime.runs) {
            if (run.wallMs < 50) continue;
            ++judged;
            EXPECT_LE(run.busyThreads, threads) << "a run of " << run.wallMs << " ms";
        }
        EXPECT_GT(judged, 0) << "no run long enough to count its threads";
    }
}
