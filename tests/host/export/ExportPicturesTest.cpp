// The batch export engine: its settings and refusals, the stop protocol, the writer pixel format,
// the output paths of the fast path, and whole exports of painted pictures through both roads on
// the CPU with the shipped x2 model, checked with PIL and exiftool.

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/host/export/ExportPictures.h"
#include "src/base/imageoutput/ExportFile.h"
#include "src/base/imageoutput/ExportNameInfo.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/pipeline/player/ExportResource.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "tests/host/export/ExportTestSupport.h"
#include "tests/base/imageoutput/IccFixtures.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/pipeline/player/StoreTestSupport.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"

extern char** environ;

using namespace std::chrono_literals;
using namespace exporttest;

namespace {

// What the engine reported, waited on with a time-out.
class Reports {
public:
    void Attach(ExportPictures& engine) {
        engine.setFinshCallback([this](const PictureOutputError& code) {
            std::lock_guard<std::mutex> lock(mutex);
            codes.push_back(code);
            condition.notify_all();
        });
        engine.setProcessCallback([this](const double& value) {
            std::lock_guard<std::mutex> lock(mutex);
            progress.push_back(value);
        });
        engine.setExportInfoUpdataCallback([this](const std::shared_ptr<Cell>&, const std::string& path,
                                                  const PairF& size, const std::pair<int, int>& pass) {
            std::lock_guard<std::mutex> lock(mutex);
            paths.push_back(path);
            passes.push_back(pass);
            sizes.emplace_back(size.x.ToInt(), size.y.ToInt());
        });
        engine.setModelDownloadCallback([this](std::vector<ModelKey> keys) {
            std::lock_guard<std::mutex> lock(mutex);
            downloads.push_back(keys);
            return allowDownload;
        });
        engine.setPictureFailedCallback([this](const std::shared_ptr<Cell>& cell, const std::string& source,
                                               const PictureOutputError& code) {
            std::lock_guard<std::mutex> lock(mutex);
            failures.emplace_back(source, code);
            failedCells.push_back(cell);
        });
        engine.setNameShortenedCallback([this](const std::shared_ptr<Cell>&, const std::string& source,
                                               const std::string& composed, const std::string& written) {
            std::lock_guard<std::mutex> lock(mutex);
            shortenings.push_back({source, composed, written});
        });
    }
    std::vector<std::vector<std::string>> Shortenings() {
        std::lock_guard<std::mutex> lock(mutex);
        return shortenings;
    }
    std::vector<std::pair<std::string, PictureOutputError>> Failures() {
        std::lock_guard<std::mutex> lock(mutex);
        return failures;
    }
    bool WaitCodes(size_t count, std::chrono::milliseconds timeout = 120s) {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, timeout, [&] { return codes.size() >= count; });
    }
    std::vector<PictureOutputError> Codes() {
        std::lock_guard<std::mutex> lock(mutex);
        return codes;
    }
    std::vector<double> Progress() {
        std::lock_guard<std::mutex> lock(mutex);
        return progress;
    }
    std::vector<std::string> Paths() {
        std::lock_guard<std::mutex> lock(mutex);
        return paths;
    }

    std::mutex mutex;
    std::condition_variable condition;
    std::vector<PictureOutputError> codes;
    std::vector<double> progress;
    std::vector<std::string> paths;
    std::vector<std::pair<int, int>> passes;
    // The output size each announcement named.
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::vector<ModelKey>> downloads;
    std::vector<std::pair<std::string, PictureOutputError>> failures;
    std::vector<std::shared_ptr<Cell>> failedCells;
    // Source, name composed, path written.
    std::vector<std::vector<std::string>> shortenings;
    bool allowDownload = true;
};

// Every setting start checks, valid, and a stand-in player pointer that start only compares.
void Configure(ExportPictures& engine, const std::string& out, IPlayerZELQ* player) {
    engine.setPlayer(player);
    engine.setOutputPath(out);
    engine.setGpuIndex(-1);
    engine.setMemory(RoomyMemory());
    engine.setStyle("smooth");
    engine.setTargetScaleRatio(SRSScale::FromRatio(2));
    engine.setBlocks(std::make_shared<ExportPictures::BlockList>());
    engine.setOptionList({0, 2, 3});
}

TEST(ExportPicturesSettings, QualityAndCompressionOutOfRangeWarnAndKeepTheirValues) {
    ExportPictures engine;
    imageaitest::LogCapture log;
    for (int bad : {0, 101}) engine.setQuality(bad);
    EXPECT_EQ(engine.getQuality(), 100);
    EXPECT_TRUE(log.Contains("ExportPictures::setQuality not support 0"));
    EXPECT_TRUE(log.Contains("ExportPictures::setQuality not support 101"));
    for (int bad : {-1, 10}) engine.setCompress(bad);
    EXPECT_EQ(engine.getCompress(), 9);
    EXPECT_TRUE(log.Contains("ExportPictures::setCompress not support -1"));
    engine.setQuality(1);
    engine.setCompress(0);
    EXPECT_EQ(engine.getQuality(), 1);
    EXPECT_EQ(engine.getCompress(), 0);
}

TEST(ExportPicturesSettings, OutputPathGetsOneTrailingSlash) {
    const std::vector<std::pair<std::string, std::string>> table{
        {"/out", "/out/"}, {"/out/", "/out/"}, {"", ""}, {"C:\\out\\", "C:\\out\\/"}};
    for (const auto& [given, stored] : table) {
        ExportPictures engine;
        engine.setOutputPath(given);
        EXPECT_EQ(engine.getOutputPath(), stored) << given;
    }
}

TEST(ExportPicturesSettings, StartRefusesInOrderWithItsMessage) {
    testsupport::TempFolder temp;
    auto* player = reinterpret_cast<IPlayerZELQ*>(0x1);  // never called: every case is refused first
    struct Case {
        const char* message;
        std::function<void(ExportPictures&)> spoil;
    };
    const std::vector<Case> cases{
        {"iPlayerZELQ nullptr.", [](ExportPictures& e) { e.setPlayer(nullptr); }},
        {"path not exist :", [&](ExportPictures& e) { e.setOutputPath(temp.path + "/missing"); }},
        {"gpuIndex not exist", [](ExportPictures& e) { e.setGpuIndex(-2); }},
        {"styleIndex not exist", [](ExportPictures& e) { e.setStyle(""); }},
        {"memory not exist", [](ExportPictures& e) { e.setMemory(MemoryRecord()); }},
        {"targetscaleratio targetscaleratio invalid.",
         [](ExportPictures& e) { e.setTargetScaleRatio(SRSScale::FromRatio(0)); }},
        {"tBlockVeco nullptr.", [](ExportPictures& e) { e.setBlocks(nullptr); }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        ExportPictures engine;
        Configure(engine, temp.path, player);
        // This case's fault and every later one: the first message must win.
        for (size_t j = i; j < cases.size(); ++j) cases[j].spoil(engine);
        imageaitest::LogCapture log;
        EXPECT_FALSE(engine.start()) << cases[i].message;
        EXPECT_TRUE(log.Contains(cases[i].message)) << cases[i].message;
        for (size_t j = i + 1; j < cases.size(); ++j)
            EXPECT_FALSE(log.Contains(cases[j].message)) << cases[j].message;
        engine.setPlayer(nullptr);
    }
}

TEST(ExportPicturesStop, ASecondStopWarnsAndBothCallbacksGetTrueOnce) {
    ExportPictures engine;
    Reports reports;
    reports.Attach(engine);
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<std::pair<int, bool>> answers;
    auto answer = [&](int which) {
        return [&, which](bool value) {
            std::lock_guard<std::mutex> lock(mutex);
            answers.emplace_back(which, value);
            condition.notify_all();
        };
    };
    imageaitest::LogCapture log;
    EXPECT_FALSE(engine.stop(nullptr));
    EXPECT_TRUE(log.Contains("ExportPictures::stop  callback null"));
    EXPECT_TRUE(engine.stop(answer(1)));
    EXPECT_TRUE(engine.stop(answer(2)));
    EXPECT_TRUE(log.Contains("ExportPictures::stop  stopFlag=true"));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(condition.wait_for(lock, 20s, [&] { return answers.size() >= 2; }));
    }
    ASSERT_TRUE(reports.WaitCodes(1));
    std::this_thread::sleep_for(50ms);  // a duplicate would have arrived by now
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& [which, value] : answers) EXPECT_TRUE(value) << which;
    EXPECT_NE(answers[0].first, answers[1].first);
    EXPECT_EQ(reports.Codes(), std::vector<PictureOutputError>{UserInterrupted});
}

TEST(ExportPicturesFormat, WriterPixelFormatFollowsChannelsAndOutput) {
    testsupport::TempFolder temp;
    struct Case {
        int channels;
        int format;
        int expected;
    };
    const std::vector<Case> table{{1, 1, 8}, {1, 0, 8}, {3, 0, 0}, {3, 1, 2}, {4, 1, 26}, {4, 0, 0}};
    for (const Case& c : table) {
        const std::string path = temp.path + "/p" + std::to_string(c.channels) + ".png";
        ASSERT_TRUE(cv::imwrite(path, PaintPicture(40, 30, c.channels, 1)));
        auto resource = LoadPicture(path);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(ExportPictures::WriterPixelFormat(resource, c.format), c.expected)
            << c.channels << " channels, format " << c.format;
    }
}

// ---- output paths of the fast path ----------------------------------------------------------------------

class ExportPaths : public ::testing::Test {
protected:
    void SetUp() override {
        UseShippedModels();
        out = temp.path + "/out";
        std::filesystem::create_directories(out);
        Configure(engine, out, nullptr);
        engine.setFormat(1);
        reports.Attach(engine);
    }
    std::shared_ptr<ExportResource> Output(const std::string& name,
                                           std::shared_ptr<LocalResourceFolder> folder = nullptr) {
        const std::string path = temp.path + "/" + name + ".png";
        cv::imwrite(path, PaintPicture(40, 30, 3, 2));
        auto resource = LoadPicture(path);
        auto entry = MakeEntry(resource);
        ExportPictures::PictureRecord record{nullptr, "", entry};
        if (folder) {
            folder->Append(entry);
            auto& dir = folderDirs[folder.get()];
            if (!dir) dir = std::make_shared<std::string>();
            record = {dir, folder->GetTitle(), entry};
        }
        ExportPictures::AddToMap(map, resource, record);
        return MakeExportResource(resource, -1, 0, PairF(80, 60), nullptr);
    }
    std::string PathOf(const std::shared_ptr<ExportResource>& output, bool report = true) {
        std::shared_ptr<Cell> cell;
        std::string path;
        if (!engine.getExportFile(output, map, used, report, cell, path)) return "(failed)";
        return path;
    }

    testsupport::TempFolder temp;
    std::string out;
    ExportPictures engine;
    Reports reports;
    ExportPictures::ProjectResourceMap map;
    ExportPictures::UsedPaths used;
    std::map<void*, std::shared_ptr<std::string>> folderDirs;
};

TEST_F(ExportPaths, TakenNamesGetNumbersAfterTheWholeName) {
    auto first = Output("N");
    ASSERT_TRUE(cv::imwrite(out + "/N_Smooth_x2.png", PaintPicture(4, 4, 3, 0)));
    EXPECT_EQ(PathOf(first), out + "/N_Smooth_x2_1.png");
    // The same picture asked again keeps its path; another picture of the same name goes on.
    EXPECT_EQ(PathOf(first, false), out + "/N_Smooth_x2_1.png");
    std::filesystem::create_directories(temp.path + "/other");
    auto path = temp.path + "/other/N.png";
    cv::imwrite(path, PaintPicture(40, 30, 3, 2));
    auto twin = LoadPicture(path);
    ExportPictures::AddToMap(map, twin, {nullptr, "", MakeEntry(twin)});
    EXPECT_EQ(PathOf(MakeExportResource(twin, -1, 0, PairF(80, 60), nullptr)), out + "/N_Smooth_x2_2.png");
    EXPECT_EQ(ListFiles(out), std::vector<std::string>{"N_Smooth_x2.png"});  // nothing written yet
}

TEST_F(ExportPaths, AFolderGetsOneSubFolderReusedWhenPresent) {
    auto folder = MakeFolder("Holiday*", {});
    std::vector<std::shared_ptr<ExportResource>> outputs;
    for (const char* name : {"a", "b", "c"}) outputs.push_back(Output(name, folder));
    std::filesystem::create_directories(out + "/Holiday");
    for (const auto& output : outputs) EXPECT_EQ(PathOf(output).rfind(out + "/Holiday/", 0), 0u);
    EXPECT_EQ(ListFiles(out), std::vector<std::string>{"Holiday"});
    EXPECT_EQ(reports.Codes().size(), 0u);
}

TEST_F(ExportPaths, ATitleThatCleansToNothingIsNotCreatable) {
    auto folder = MakeFolder("..", {});
    auto output = Output("a", folder);
    imageaitest::LogCapture log;
    EXPECT_EQ(PathOf(output, false), "(failed)");
    EXPECT_TRUE(reports.Codes().empty());
    EXPECT_EQ(PathOf(output, true), "(failed)");
    EXPECT_EQ(reports.Codes(), std::vector<PictureOutputError>{PathNotCreatable});
}

TEST_F(ExportPaths, AnOutputTheRunDoesNotKnowFailsAndIsReportedOnlyWhenAsked) {
    const std::string path = temp.path + "/stranger.png";
    ASSERT_TRUE(cv::imwrite(path, PaintPicture(40, 30, 3, 2)));
    auto stranger = MakeExportResource(LoadPicture(path), -1, 0, PairF(80, 60), nullptr);
    for (const auto& output : {stranger, std::shared_ptr<ExportResource>()}) {
        imageaitest::LogCapture log;
        EXPECT_EQ(PathOf(output, false), "(failed)");
        EXPECT_TRUE(log.Contains("projectResourceMap not find"));
        EXPECT_TRUE(reports.Codes().empty());
    }
    EXPECT_EQ(PathOf(stranger, true), "(failed)");
    EXPECT_EQ(reports.Codes(), std::vector<PictureOutputError>{SourceNotFound});
    ASSERT_EQ(reports.Failures().size(), 1u);
    EXPECT_EQ(reports.Failures()[0], std::make_pair(path, SourceNotFound));
    EXPECT_TRUE(reports.Paths().empty());
    EXPECT_TRUE(ListFiles(out).empty());
}

TEST_F(ExportPaths, AFileInTheFolderSubFoldersPlaceIsNotCreatableAndStaysAsItWas) {
    auto folder = MakeFolder("Holiday", {});
    auto output = Output("a", folder);
    {
        std::ofstream blocker(out + "/Holiday");
        blocker << "not a folder";
    }
    EXPECT_EQ(PathOf(output, false), "(failed)");
    EXPECT_TRUE(reports.Codes().empty());
    EXPECT_EQ(PathOf(output, true), "(failed)");
    EXPECT_EQ(reports.Codes(), std::vector<PictureOutputError>{PathNotCreatable});
    EXPECT_EQ(ListFiles(out), std::vector<std::string>{"Holiday"});
    std::ifstream blocker(out + "/Holiday");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(blocker), {}), "not a folder");
}

TEST_F(ExportPaths, ANameThatCleansToNothingTakesTheSourcesName) {
    engine.setOptionList({1});
    struct Case {
        const char* text;
        const char* expected;
    };
    // A custom text alone that leaves no usable file name: never a hidden or empty ".png".
    const std::vector<Case> table{{"", "a.png"}, {"...", "a.png"}, {"?*", "a.png"}};
    for (const Case& c : table) {
        engine.setOptionText(c.text);
        map.clear();
        used.clear();
        auto output = Output("a");
        EXPECT_EQ(PathOf(output), out + "/" + c.expected) << '"' << c.text << '"';
    }
}

TEST_F(ExportPaths, TheAnnouncedSizeIsThePlannedOneElseTheOutputsOwn) {
    // The output at an intermediate size: the announcement names where the picture ends.
    auto output = Output("a");
    output->size = PairF(55, 44);
    ASSERT_NE(PathOf(output), "(failed)");
    ASSERT_EQ(reports.sizes.size(), 1u);
    EXPECT_EQ(reports.sizes.back(), std::make_pair(80, 60));
    // No plan for this style: the output's own size is all there is to name.
    engine.setStyle("no-such-style");
    auto unplanned = Output("b");
    unplanned->size = PairF(55, 44);
    ASSERT_NE(PathOf(unplanned), "(failed)");
    ASSERT_EQ(reports.sizes.size(), 2u);
    EXPECT_EQ(reports.sizes.back(), std::make_pair(55, 44));
}

TEST_F(ExportPaths, CustomTextCannotLeaveTheOutputFolder) {
    engine.setOptionList({1, 0});
    engine.setOptionText("../x");
    auto output = Output("a");
    const std::string path = PathOf(output);
    ASSERT_NE(path, "(failed)");
    EXPECT_EQ(std::filesystem::path(path).parent_path().string(), out);
    EXPECT_EQ(std::filesystem::path(path).filename().string().find('/'), std::string::npos);
    // Announced with the pass pair of the output.
    ASSERT_FALSE(reports.passes.empty());
    EXPECT_EQ(reports.passes.back(), std::make_pair(0, 1));
}

// ---- whole exports ----------------------------------------------------------------------------------------

struct Source {
    std::string path;
    cv::Mat upright;  // BGR, BGRA or grey, as it should look upright
    std::string mode;
};

class ExportRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        UseModels();
        storetest::Settings().SetString("STORAGED_IMAGE_PATH", temp.path + "/cache");
        std::filesystem::create_directories(temp.path + "/cache");
        out = temp.path + "/out";
        std::filesystem::create_directories(out);
        player = std::make_unique<PlayerZELQ>(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        engine.reset();
        player.reset();
        storetest::Settings().SetString("STORAGED_IMAGE_PATH", "");
    }
    virtual void UseModels() { UseShippedModels(); }

    // Three pictures in the folder "Trip" (JPEG with EXIF turned by a quarter, RGBA PNG, grey PNG)
    // and one single JPEG.
    void MakeSources() {
        const cv::Mat colour = PaintPicture(96, 64, 3, 1);
        sources.push_back({temp.path + "/turned.jpg", cv::Mat(), "RGB"});
        WriteJpegWithExif(sources.back().path, colour, 6);
        cv::rotate(colour, sources.back().upright, cv::ROTATE_90_CLOCKWISE);
        sources.push_back({temp.path + "/alpha.png", PaintPicture(80, 60, 4, 2), "RGBA"});
        sources.push_back({temp.path + "/grey.png", PaintPicture(72, 56, 1, 3), "L"});
        sources.push_back({temp.path + "/single.jpg", PaintPicture(88, 48, 3, 4), "RGB"});
        ASSERT_TRUE(cv::imwrite(sources[1].path, sources[1].upright));
        ASSERT_TRUE(cv::imwrite(sources[2].path, sources[2].upright));
        ASSERT_TRUE(cv::imwrite(sources[3].path, sources[3].upright, {cv::IMWRITE_JPEG_QUALITY, 97}));
        std::vector<std::shared_ptr<ProjectResource>> trip;
        for (int i = 0; i < 3; ++i) {
            auto resource = LoadPicture(sources[i].path);
            ASSERT_NE(resource, nullptr) << sources[i].path;
            trip.push_back(MakeEntry(resource));
        }
        auto single = LoadPicture(sources[3].path);
        ASSERT_NE(single, nullptr);
        entries = {MakeFolder("Trip", trip), MakeEntry(single)};
    }

    void Run(bool fast, int format, size_t codes = 1) {
        engine = std::make_unique<ExportPictures>();
        reports = std::make_unique<Reports>();
        Configure(*engine, out, player.get());
        if (target) {
            engine->setTargetScaleRatio(*target);
        } else if (customSize) {
            SRSScale custom;
            custom.SetCustomSize(*customSize);
            engine->setTargetScaleRatio(custom);
        } else {
            engine->setTargetScaleRatio(SRSScale::FromRatio(ratio));
        }
        engine->setFormat(format);
        engine->setBitDepth(bitDepth);
        if (faceEnhance) {
            engine->setFaceEnhance(true);
            engine->setFaceEnhanceMode(1);
        }
        engine->setFastExport(fast);
        engine->setResources(entries);
        reports->Attach(*engine);
        log.Clear();
        const bool started = engine->start();
        const bool ended = started && reports->WaitCodes(codes, runLimit);
        if (!ended || reports->Codes() != std::vector<PictureOutputError>(codes, NoError)) {
            for (const auto& line : log.Messages(LOGLEVEL_WARN)) std::cerr << "WARN " << line << "\n";
            for (const auto& line : log.Messages(LOGLEVEL_ERROR)) std::cerr << "ERROR " << line << "\n";
        }
        ASSERT_TRUE(started);
        ASSERT_TRUE(ended);
        std::this_thread::sleep_for(100ms);  // a late duplicate code would show now
    }

    // The expected name of a source's output for parts {0, 2, 3} at ratio 2.
    static std::string ExpectedName(const std::string& source, int format) {
        ExportNameInfo info;
        info.setNameOriginal(std::filesystem::path(source).stem().string());
        info.setNameStyle("smooth");
        info.setNameScale(SRSScale::FromRatio(2));
        return info.GenerateExportName({OriginalName, AIModel, Upscale}) + (format == 0 ? ".jpeg" : ".png");
    }

    // Checks one written file with PIL against a bicubic 2x enlargement of its upright source.
    void CheckPicture(const std::string& path, const Source& source, int format) {
        SCOPED_TRACE(path);
        cv::Mat reference;
        cv::resize(source.upright, reference, cv::Size(), 2.0, 2.0, cv::INTER_CUBIC);
        std::string mode = source.mode;
        if (format == 0) mode = source.mode == "L" ? "L" : "RGB";
        cv::Mat asMode = reference;
        if (mode == "RGB" && reference.channels() == 4) {
            // A JPEG keeps no alpha: the picture is laid over white by its coverage.
            cv::Mat bgra, colour, alpha;
            reference.convertTo(bgra, CV_32F, 1.0 / 255.0);
            cv::cvtColor(bgra, colour, cv::COLOR_BGRA2BGR);
            cv::extractChannel(bgra, alpha, 3);
            cv::cvtColor(alpha, alpha, cv::COLOR_GRAY2BGR);
            cv::Mat flat = colour.mul(alpha) + (cv::Scalar::all(1.0) - alpha);
            flat.convertTo(asMode, CV_8U, 255.0);
        }
        const std::string referencePath = temp.path + "/reference.png";
        ASSERT_TRUE(cv::imwrite(referencePath, asMode));
        const PilInfo info = ReadWithPil(path, referencePath);
        ASSERT_TRUE(info.ok) << info.output;
        EXPECT_EQ(info.format, format == 0 ? "JPEG" : "PNG");
        EXPECT_EQ(info.mode, mode);
        EXPECT_EQ(info.width, source.upright.cols * 2);
        EXPECT_EQ(info.height, source.upright.rows * 2);
        EXPECT_GE(info.meanError, 0.0) << info.output;
        EXPECT_LT(info.meanError, kTolerance) << info.output;
        RecordProperty(std::filesystem::path(path).filename().string(), std::to_string(info.meanError));
        // The tolerance separates: the reference flipped is far off.
        cv::Mat flipped;
        cv::flip(asMode, flipped, 1);
        ASSERT_TRUE(cv::imwrite(referencePath, flipped));
        EXPECT_GT(ReadWithPil(path, referencePath).meanError, 2 * kTolerance);
    }

    void CheckRun(int format, const std::string& suffix = "", size_t files = 3) {
        const auto trip = ListFiles(out + "/Trip");
        ASSERT_EQ(trip.size(), files) << ::testing::PrintToString(trip);
        for (int i = 0; i < 3; ++i) {
            std::string name = ExpectedName(sources[i].path, format);
            if (!suffix.empty()) name.insert(name.rfind('.'), suffix);
            const std::string path = out + "/Trip/" + name;
            ASSERT_TRUE(std::filesystem::exists(path)) << path << " among " << ::testing::PrintToString(trip);
            CheckPicture(path, sources[i], format);
        }
        std::string single = ExpectedName(sources[3].path, format);
        if (!suffix.empty()) single.insert(single.rfind('.'), suffix);
        ASSERT_TRUE(std::filesystem::exists(out + "/" + single)) << ::testing::PrintToString(ListFiles(out));
        CheckPicture(out + "/" + single, sources[3], format);
        EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{NoError});
        const auto progress = reports->Progress();
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 1.0);
        for (double value : progress) EXPECT_LE(value, 1.0);
        // The turned JPEG keeps its GPS and date, is upright now and lost its prompt.
        std::string turnedName = ExpectedName(sources[0].path, format);
        turnedName.insert(turnedName.rfind('.'), suffix);
        const std::string turned = out + "/Trip/" + turnedName;
        const auto tags = ExifToolTags(turned);
        const auto sourceTags = ExifToolTags(sources[0].path);
        ASSERT_TRUE(sourceTags.count("GPSLatitude")) << ::testing::PrintToString(sourceTags);
        EXPECT_EQ(tags.count("GPSLatitude") ? tags.at("GPSLatitude") : "", sourceTags.at("GPSLatitude"));
        EXPECT_EQ(tags.count("GPSLongitude") ? tags.at("GPSLongitude") : "", sourceTags.at("GPSLongitude"));
        ASSERT_TRUE(tags.count("Orientation"))
            << turned << ": " << (tags.count("(output)") ? tags.at("(output)") : "");
        EXPECT_EQ(tags.at("Orientation"), "1");
        EXPECT_EQ(tags.count("GPSLatitudeRef") ? tags.at("GPSLatitudeRef") : "", "N")
            << ::testing::PrintToString(tags);
        EXPECT_EQ(tags.count("GPSLongitudeRef") ? tags.at("GPSLongitudeRef") : "", "E");
        EXPECT_EQ(tags.count("DateTimeOriginal") ? tags.at("DateTimeOriginal") : "", "2024:01:31 23:59:59");
        const std::string comment = tags.count("UserComment") ? tags.at("UserComment") : "";
        EXPECT_EQ(comment.find("a prompt"), std::string::npos) << comment;
        EXPECT_EQ(tags.count("XResolution") ? tags.at("XResolution") : "", "300");
    }

    static constexpr double kTolerance = 8.0;
    int bitDepth = 8;
    std::chrono::milliseconds runLimit = 120s;
    int ratio = 2;
    // A custom size instead of the ratio, when set.
    std::optional<PairF> customSize;
    bool faceEnhance = false;
    std::optional<SRSScale> target;  // instead of the ratio and the custom size
    imageaitest::LogCapture log;
    testsupport::TempFolder temp;
    std::string out;
    std::unique_ptr<PlayerZELQ> player;
    std::unique_ptr<ExportPictures> engine;
    std::unique_ptr<Reports> reports;
    std::vector<Source> sources;
    std::vector<std::shared_ptr<Cell>> entries;
};

// The astronaut portrait with her head (hair to chin) blurred by sigma 1.5, written as a JPEG of
// quality 95 at `path`: the face pass restores only faces the source shows degraded.
void WriteBlurredHeadPortrait(const std::string& path) {
    const cv::Mat portrait =
        cv::imread(std::string(PM_TEST_DATA_DIR) + "/faces/astronaut.jpg", cv::IMREAD_COLOR);
    ASSERT_FALSE(portrait.empty());
    const cv::Rect head(130, 10, 190, 210);
    cv::Mat soft;
    cv::GaussianBlur(portrait, soft, cv::Size(0, 0), 1.5);
    cv::Mat picture = portrait.clone();
    soft(head).copyTo(picture(head));
    ASSERT_TRUE(cv::imwrite(path, picture, {cv::IMWRITE_JPEG_QUALITY, 95}));
}

TEST_F(ExportRun, RenderingPathWritesJpegAndASecondRunAddsNumberedFiles) {
    MakeSources();
    Run(false, 0);
    CheckRun(0);
    // Once a picture, and the RGBA picture's alpha in a run of its own.
    EXPECT_EQ(log.Count("[ImageAI]Model Key    :smooth_x2"), 5) << "the model did not run on every picture";
    Run(false, 0);
    CheckRun(0, "_1", 6);
    EXPECT_EQ(ListFiles(out).size(), 3u) << ::testing::PrintToString(ListFiles(out));  // Trip and two singles
}

TEST_F(ExportRun, FastPathWritesPngWithTheSameNames) {
    MakeSources();
    Run(true, 1);
    CheckRun(1);
    // Once a picture, and the RGBA picture's alpha in a run of its own.
    EXPECT_EQ(log.Count("[ImageAI]Model Key    :smooth_x2"), 5) << "the model did not run on every picture";
}

TEST_F(ExportRun, FastPathWritesJpeg) {
    MakeSources();
    Run(true, 0);
    CheckRun(0);
}

TEST_F(ExportRun, RenderingPathWritesPng) {
    MakeSources();
    Run(false, 1);
    CheckRun(1);
}

// A photo's colour profile (Display P3 in a colour JPEG, a grey one in a grey JPEG) goes into its
// output byte for byte on both roads, as JPEG, PNG and 16-bit PNG: the pixels are enhanced in the
// source's colour space, and a file without the profile would be shown as sRGB.
TEST_F(ExportRun, TheSourcesColourProfileIsCarriedOnBothRoads) {
    const std::vector<std::tuple<std::string, const char*, std::vector<uint8_t>>> pictures = {
        {temp.path + "/p3.jpg", "RGB", iccfixture::DisplayP3()},
        {temp.path + "/grey.jpg", "L", iccfixture::GreyGamma22()}};
    for (const auto& [path, mode, profile] : pictures) {
        std::string said;
        ASSERT_TRUE(iccfixture::WritePictureWithProfile(path, mode, profile, &said)) << said;
        auto resource = LoadPicture(path);
        ASSERT_NE(resource, nullptr) << path;
        entries.push_back(MakeEntry(resource));
    }
    struct Road {
        bool fast;
        int format;
        int depth;
    };
    for (const Road road : {Road{true, 0, 8}, Road{true, 1, 8}, Road{false, 0, 8}, Road{false, 1, 16}}) {
        const std::string name = std::string(road.fast ? "fast" : "rendering") +
                                 (road.format == 0 ? "_jpeg" : "_png") + std::to_string(road.depth);
        SCOPED_TRACE(name);
        out = temp.path + "/" + name;
        std::filesystem::create_directories(out);
        bitDepth = road.depth;
        Run(road.fast, road.format);
        for (const auto& [path, mode, profile] : pictures) {
            const std::string written = out + "/" + ExpectedName(path, road.format);
            ASSERT_TRUE(std::filesystem::exists(written))
                << written << " among " << ::testing::PrintToString(ListFiles(out));
            EXPECT_EQ(iccfixture::ExifToolProfile(written), profile) << written;
        }
    }
}

// A 16-bit PNG of 16-bit gradients (colour, grey, colour with alpha) holds what the model computed: more levels than
// bytes can have and not bytes widened (v * 257), while every colour and alpha sample still rounds
// to the 8-bit export of the same picture. On both roads (the quick one hands a 16-bit export to the rendering
// road, whose results are not only bytes).
TEST_F(ExportRun, SixteenBitPngHoldsTheModelsPrecision) {
    cv::Mat colour(48, 160, CV_16UC3);
    cv::Mat grey(40, 150, CV_16UC1);
    for (int y = 0; y < colour.rows; ++y) {
        for (int x = 0; x < colour.cols; ++x) {
            colour.at<cv::Vec3w>(y, x) = cv::Vec3w(static_cast<uint16_t>(65535 * x / (colour.cols - 1)),
                                                   static_cast<uint16_t>(65535 * y / (colour.rows - 1)),
                                                   static_cast<uint16_t>(20000 + 200 * (x + y)));
        }
    }
    for (int y = 0; y < grey.rows; ++y) {
        for (int x = 0; x < grey.cols; ++x)
            grey.at<uint16_t>(y, x) = static_cast<uint16_t>(30000 + 150 * x + 40 * y);
    }
    // With alpha, a disc of transparency in the middle.
    cv::Mat alpha;
    cv::cvtColor(colour, alpha, cv::COLOR_BGR2BGRA);
    alpha.forEach<cv::Vec4w>([](cv::Vec4w& pixel, const int* at) {
        const int dx = at[1] - 80;
        const int dy = at[0] - 24;
        pixel[3] = dx * dx + dy * dy < 400 ? 9000 : 65535;
    });
    const std::vector<std::pair<std::string, cv::Mat>> pictures = {{temp.path + "/colour16.png", colour},
                                                                   {temp.path + "/grey16.png", grey},
                                                                   {temp.path + "/alpha16.png", alpha}};
    for (const auto& [path, picture] : pictures) {
        ASSERT_TRUE(cv::imwrite(path, picture));
        auto resource = LoadPicture(path);
        ASSERT_NE(resource, nullptr) << path;
        entries.push_back(MakeEntry(resource));
    }
    const std::string eight = temp.path + "/out8";
    std::filesystem::create_directories(eight);
    out = eight;
    Run(false, 1);
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "quick road" : "rendering road");
        out = temp.path + (fast ? "/out16_quick" : "/out16_rendering");
        std::filesystem::create_directories(out);
        bitDepth = 16;
        Run(fast, 1);
        for (const auto& [path, picture] : pictures) {
            const std::string name = ExpectedName(path, 1);
            const WideInfo info = ReadWidePng(out + "/" + name, eight + "/" + name);
            ASSERT_TRUE(info.ok) << name << ": " << info.output;
            EXPECT_EQ(info.depth, 16) << name;
            EXPECT_EQ(info.channels, picture.channels()) << name;
            EXPECT_EQ(info.width, picture.cols * 2) << name;
            EXPECT_EQ(info.height, picture.rows * 2) << name;
            EXPECT_GT(info.levels, 256) << name << ": " << info.output;
            EXPECT_LT(info.multiples * 10, info.samples) << name << ": " << info.output;
            if (picture.channels() != 1) {
                EXPECT_EQ(info.disagreeing, 0) << name << ": " << info.output;
            } else {
                // Grey is weighed from the colour at either depth, each rounded once: a rare step.
                EXPECT_LE(info.worst, 1) << name << ": " << info.output;
                EXPECT_LT(info.disagreeing * 1000, info.samples) << name << ": " << info.output;
            }
        }
    }
}

// A source stored at 16 bits a sample (PNG, TIFF, PNG with alpha) holding smooth gradients, about 16
// of its levels to a byte step, exported at x2 as a 16-bit PNG: the model enlarges the source's own
// samples, so the file is a fraction of a byte step from the source enlarged at 16 bits, where the
// bytes' staircase left it half a step off and more. Every sample still rounds to the 8-bit export
// of the same picture, which the 16-bit decode leaves as it was.
TEST_F(ExportRun, ASixteenBitSourceKeepsItsOwnLevelsInASixteenBitPng) {
    const cv::Mat colour = SixteenBitGradient(256, 64);
    cv::Mat alpha;
    cv::cvtColor(colour, alpha, cv::COLOR_BGR2BGRA);
    alpha.forEach<cv::Vec4w>(
        [](cv::Vec4w& pixel, const int* at) { pixel[3] = static_cast<uint16_t>(65535 - 300 * at[0]); });
    const std::vector<std::pair<std::string, cv::Mat>> pictures = {{temp.path + "/sky16.png", colour},
                                                                   {temp.path + "/scan16.tif", colour},
                                                                   {temp.path + "/skyalpha16.png", alpha}};
    for (const auto& [path, picture] : pictures) {
        ASSERT_TRUE(cv::imwrite(path, picture));
        WriteSourceSamples(path + ".samples", picture);
        auto resource = LoadPicture(path);
        ASSERT_NE(resource, nullptr) << path;
        entries.push_back(MakeEntry(resource));
    }
    const std::string eight = temp.path + "/out8";
    std::filesystem::create_directories(eight);
    out = eight;
    Run(false, 1);
    out = temp.path + "/out16";
    std::filesystem::create_directories(out);
    bitDepth = 16;
    Run(false, 1);
    EXPECT_EQ(log.Count("stores 16-bit samples; the enlargement starts from them"), 3);
    for (const auto& [path, picture] : pictures) {
        const std::string name = ExpectedName(path, 1);
        SCOPED_TRACE(name);
        const WideInfo info = ReadWidePng(out + "/" + name, eight + "/" + name, path + ".samples");
        ASSERT_TRUE(info.ok) << info.output;
        EXPECT_EQ(info.depth, 16);
        EXPECT_EQ(info.channels, picture.channels());
        EXPECT_EQ(info.width, 512);
        EXPECT_EQ(info.height, 128);
        // From the source's samples about 8400 levels; from its bytes (its 8-bit decode) about 2600.
        EXPECT_GT(info.levels, 4000) << info.output;
        // A byte step is 257: from the bytes the file is about 62 off on average (the 8-bit decode's
        // rounding), from the source's own samples 16.4 with the x2 network now shipped (the detail
        // it adds on the gradient, against a bicubic reference; the earlier networks stayed below 16).
        EXPECT_LT(info.sourceError, 24.0) << info.output;
        EXPECT_EQ(info.disagreeing, 0) << info.output;
        RecordProperty(name + " mean difference to the source", std::to_string(info.sourceError));
        RecordProperty(name + " levels", std::to_string(info.levels));
    }
}

// A custom size between the model's scales (x1.5: the model's x2, then a plain resize) resizes the
// 16-bit result carried from the source's samples, not one made from bytes.
TEST_F(ExportRun, ACustomSizeOfASixteenBitSourceResizesItsOwnSamples) {
    const cv::Mat colour = SixteenBitGradient(256, 64);
    const std::string path = temp.path + "/sky16.png";
    ASSERT_TRUE(cv::imwrite(path, colour));
    WriteSourceSamples(path + ".samples", colour);
    auto resource = LoadPicture(path);
    ASSERT_NE(resource, nullptr);
    entries.push_back(MakeEntry(resource));
    customSize = PairF(384, 96);
    bitDepth = 16;
    Run(false, 1);
    const auto files = ListFiles(out);
    ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
    const WideInfo info = ReadWidePng(out + "/" + files.front(), "", path + ".samples");
    ASSERT_TRUE(info.ok) << info.output;
    EXPECT_EQ(info.width, 384);
    EXPECT_EQ(info.height, 96);
    // The model's x2 (over the bytes, then over the 16-bit samples) and a resize.
    EXPECT_GE(log.Count("[ImageAI]Model Key    :smooth_x2"), 1);
    EXPECT_EQ(log.Count("[ImageAI]Model Key    :smooth_x4"), 0);
    // As above: a fraction of a byte step (257), where the bytes' road is about 62 off.
    EXPECT_LT(info.sourceError, 24.0) << info.output;
}

// Face restoration changes the picture at 8 bits before the enlargement, so the source's 16 bits
// are not carried then: the 16-bit PNG is made as for an 8-bit source (the model's precision over
// the bytes), never from a 16-bit picture that is no longer the enlargement's input.
TEST_F(ExportRun, WithFaceRestorationASixteenBitSourceGetsTheModelsPrecisionOverItsBytes) {
    const cv::Mat colour = SixteenBitGradient(256, 64);
    const std::string path = temp.path + "/sky16.png";
    ASSERT_TRUE(cv::imwrite(path, colour));
    WriteSourceSamples(path + ".samples", colour);
    auto resource = LoadPicture(path);
    ASSERT_NE(resource, nullptr);
    entries.push_back(MakeEntry(resource));
    faceEnhance = true;
    bitDepth = 16;
    Run(false, 1);
    EXPECT_EQ(log.Count("stores 16-bit samples; the enlargement starts from them"), 0);
    const auto files = ListFiles(out);
    ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
    const WideInfo info = ReadWidePng(out + "/" + files.front(), "", path + ".samples");
    ASSERT_TRUE(info.ok) << info.output;
    EXPECT_EQ(info.depth, 16);
    EXPECT_EQ(info.width, 512);
    // The model's values over the bytes (more levels than bytes have), as far from the source as
    // its bytes are (about 62).
    EXPECT_GT(info.levels, 256) << info.output;
    EXPECT_GT(info.sourceError, 32.0) << info.output;
}

// At ratio 1 the shipped identity model enlarges nothing: a 16-bit PNG of a 16-bit source is the
// source's own samples, not its bytes widened.
TEST_F(ExportRun, RatioOneOfASixteenBitSourceWritesItsOwnSamples) {
    cv::Mat colour(48, 96, CV_16UC3);
    colour.forEach<cv::Vec3w>([](cv::Vec3w& pixel, const int* at) {
        pixel =
            cv::Vec3w(static_cast<uint16_t>(1000 + 37 * at[1] + 11 * at[0]),
                      static_cast<uint16_t>(40000 + 5 * at[1]), static_cast<uint16_t>(65535 - 301 * at[0]));
    });
    const std::string path = temp.path + "/flat16.png";
    ASSERT_TRUE(cv::imwrite(path, colour));
    WriteSourceSamples(path + ".samples", colour);
    auto resource = LoadPicture(path);
    ASSERT_NE(resource, nullptr);
    entries.push_back(MakeEntry(resource));
    ratio = 1;
    bitDepth = 16;
    Run(false, 1);
    const auto files = ListFiles(out);
    ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
    const WideInfo info = ReadWidePng(out + "/" + files.front(), "", path + ".samples");
    ASSERT_TRUE(info.ok) << info.output;
    EXPECT_EQ(info.depth, 16);
    EXPECT_EQ(info.width, 96);
    EXPECT_EQ(info.height, 48);
    // Enlarged by 1, the source itself: no sample off.
    EXPECT_EQ(info.sourceError, 0.0) << info.output;
    EXPECT_LT(info.multiples * 2, info.samples) << info.output;
}

// The wide pictures below run on the bicubic test upscaler: they check that the picture is written
// whole and in place, and the shipped network would make them wait minutes on how fast this machine
// runs it (its speed is the benchmarks'). The output then is a bicubic enlargement of the source up
// to rounding and the JPEG's loss (below one level here), across the joins of its tiles too, so the
// tolerance is tight: a part cut off, repeated or shifted by two pixels is well above it.
class ExportWideRun : public ExportRun {
protected:
    void UseModels() override { UseBicubicX2(); }
    static constexpr double kBicubicTolerance = 2.0;
};

// A panorama wider than any texture (17000 x 400: a JPEG with EXIF and 300 dpi, a PNG of 150 dpi)
// was refused; it is enhanced on the host and written whole on both roads: 34000 x 800 as PIL
// reads it, the enlargement in place up to the far end (crops, the last ones beyond the texture
// side, against a bicubic enlargement of the same part of the source) with the source's EXIF.
TEST_F(ExportWideRun, APanoramaWiderThanAnyTextureIsExportedWholeOnBothRoads) {
    // Wide is what it is about; no taller than the crops below need.
    constexpr int kWidth = 17000, kHeight = 400;
    ASSERT_GT(kWidth, GetMaxTextureSize());
    cv::Mat picture = PaintPicture(kWidth, kHeight, 3, 6);
    // Detail where a picture cut at the texture side would end: bars and discs, one in the far corner.
    for (int x = 16200; x < kWidth - 40; x += 24)
        cv::rectangle(picture, cv::Rect(x, 50, 10, 300), cv::Scalar(250, 250, 250), cv::FILLED);
    for (int x = 16300; x < kWidth; x += 300)
        cv::circle(picture, cv::Point(x, 200), 90, cv::Scalar(20, 40, 200), cv::FILLED, cv::LINE_AA);
    cv::circle(picture, cv::Point(16890, 370), 40, cv::Scalar(230, 60, 20), cv::FILLED, cv::LINE_AA);
    cv::GaussianBlur(picture, picture, cv::Size(3, 3), 0.8);
    sources.push_back({temp.path + "/camera.jpg", cv::Mat(), "RGB"});
    WriteJpegWithExif(sources[0].path, picture, 1);
    sources[0].upright = cv::imread(sources[0].path, cv::IMREAD_COLOR);  // what the model is given
    ASSERT_EQ(sources[0].upright.cols, kWidth);
    sources.push_back({temp.path + "/stitched.png", picture, "RGB"});
    ASSERT_TRUE(WritePngWithDpi(sources[1].path, picture, 150));
    std::vector<std::shared_ptr<Cell>> pictures;
    for (const Source& source : sources) {
        auto resource = LoadPicture(source.path);
        ASSERT_NE(resource, nullptr) << source.path;
        pictures.push_back(MakeEntry(resource));
    }
    // Decoding 7 megapixels and encoding 27 of output on a loaded machine; the bicubic model itself
    // takes seconds.
    runLimit = 300s;

    // Output crops (x, y) of 256 x 256: the start, around the texture side of the source (16384
    // output pixels), and beyond it up to the far corner.
    const std::vector<cv::Point> corners = {{0, 0}, {16256, 500}, {32900, 300}, {34000 - 256, 800 - 256}};
    // The camera's JPEG as PNG on the fast road, the stitched PNG as JPEG on the rendering road.
    for (size_t road = 0; road < 2; ++road) {
        const bool fast = road == 0;
        const int format = fast ? 1 : 0;
        const Source& source = sources[road];
        SCOPED_TRACE(fast ? "fast road, PNG" : "rendering road, JPEG");
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        entries = {pictures[road]};
        Run(fast, format);
        {
            const std::string path = out + "/" + ExpectedName(source.path, format);
            SCOPED_TRACE(path);
            ASSERT_TRUE(std::filesystem::exists(path)) << ::testing::PrintToString(ListFiles(out));
            const PilInfo info = ReadWithPil(path);
            ASSERT_TRUE(info.ok) << info.output;
            EXPECT_EQ(info.format, format == 0 ? "JPEG" : "PNG");
            EXPECT_EQ(info.mode, "RGB");
            EXPECT_EQ(info.width, 2 * kWidth);
            EXPECT_EQ(info.height, 2 * kHeight);

            std::vector<std::pair<cv::Rect, std::string>> crops;
            for (size_t i = 0; i < corners.size(); ++i) {
                const cv::Rect box(corners[i].x, corners[i].y, 256, 256);
                // The bicubic enlargement of the source part with a margin, cut to the box.
                const cv::Rect part = cv::Rect(box.x / 2 - 16, box.y / 2 - 16, 160, 160) &
                                      cv::Rect(0, 0, kWidth, kHeight);
                cv::Mat enlarged;
                cv::resize(source.upright(part), enlarged, cv::Size(), 2.0, 2.0, cv::INTER_CUBIC);
                const cv::Mat reference = enlarged(cv::Rect(box.x - 2 * part.x, box.y - 2 * part.y, 256, 256));
                cv::Mat flipped;
                cv::flip(reference, flipped, 1);
                const std::string name = temp.path + "/crop" + std::to_string(i);
                ASSERT_TRUE(cv::imwrite(name + ".png", reference));
                ASSERT_TRUE(cv::imwrite(name + "_flipped.png", flipped));
                crops.push_back({box, name + ".png"});
                crops.push_back({box, name + "_flipped.png"});
            }
            std::string output;
            const std::vector<double> errors = PilCropErrors(path, crops, &output);
            ASSERT_EQ(errors.size(), crops.size()) << output;
            for (size_t i = 0; i < corners.size(); ++i) {
                SCOPED_TRACE(corners[i]);
                EXPECT_GE(errors[2 * i], 0.0);
                EXPECT_LT(errors[2 * i], kBicubicTolerance);
                // The tolerance separates where the crop has detail: mirrored, it is far off.
                if (i >= 2) {
                    EXPECT_GT(errors[2 * i + 1], 2 * kTolerance);
                }
            }
        }
        // The source's EXIF and density went along: the camera's GPS, date and 300 dpi, the
        // stitched picture's 150 dpi.
        const auto tags = ExifToolTags(out + "/" + ExpectedName(source.path, format));
        if (fast) {
            const auto sourceTags = ExifToolTags(source.path);
            ASSERT_TRUE(sourceTags.count("GPSLatitude"));
            EXPECT_EQ(tags.count("GPSLatitude") ? tags.at("GPSLatitude") : "", sourceTags.at("GPSLatitude"));
            EXPECT_EQ(tags.count("DateTimeOriginal") ? tags.at("DateTimeOriginal") : "", "2024:01:31 23:59:59");
        }
        EXPECT_EQ(tags.count("XResolution") ? tags.at("XResolution") : "", fast ? "300" : "150")
            << ::testing::PrintToString(tags);
        EXPECT_TRUE(reports->Failures().empty());
    }
}

// A custom size wider than any texture was cut to the texture side: 8600 x 400 into a box of
// 17000 x 1000 is written 17000 wide on both roads (as PIL reads it), the whole picture in place up
// to its far end.
TEST_F(ExportWideRun, ACustomSizeWiderThanAnyTextureIsExportedAtThatSize) {
    constexpr int kWidth = 8600, kHeight = 400, kCustomWidth = 17000;
    ASSERT_GT(kCustomWidth, GetMaxTextureSize());
    cv::Mat picture = PaintPicture(kWidth, kHeight, 3, 7);
    // A disc and bars over it near the far end, where an output cut at the texture side would stop
    // (the bars show a shift of a pixel or two).
    cv::circle(picture, cv::Point(kWidth - 150, 200), 90, cv::Scalar(20, 40, 200), cv::FILLED, cv::LINE_AA);
    for (int x = kWidth - 400; x < kWidth - 40; x += 24)
        cv::rectangle(picture, cv::Rect(x, 40, 10, 320), cv::Scalar(250, 250, 250), cv::FILLED);
    cv::GaussianBlur(picture, picture, cv::Size(3, 3), 0.8);
    sources.push_back({temp.path + "/strip.png", picture, "RGB"});
    ASSERT_TRUE(cv::imwrite(sources[0].path, picture));
    auto resource = LoadPicture(sources[0].path);
    ASSERT_NE(resource, nullptr);
    entries = {MakeEntry(resource)};
    SRSScale custom;
    custom.SetCustomSize(PairF(kCustomWidth, 1000));
    target = custom;
    // Decoding, enlarging 3.4 megapixels and encoding 13 on a loaded machine.
    runLimit = 180s;
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast road" : "rendering road");
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        Run(fast, 1);
        const auto files = ListFiles(out);
        ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
        const std::string path = out + "/" + files.front();
        const PilInfo shape = ReadWithPil(path);
        ASSERT_TRUE(shape.ok) << shape.output;
        EXPECT_EQ(shape.width, kCustomWidth);
        EXPECT_NEAR(shape.height, kHeight * double(kCustomWidth) / kWidth, 1.0);
        // The whole picture, enlarged: close to a bicubic enlargement of the source, far from it mirrored.
        cv::Mat reference;
        cv::resize(picture, reference, cv::Size(shape.width, shape.height), 0, 0, cv::INTER_CUBIC);
        const std::string referencePath = temp.path + "/reference.png";
        ASSERT_TRUE(cv::imwrite(referencePath, reference));
        const PilInfo pixels = ReadWithPil(path, referencePath);
        EXPECT_GE(pixels.meanError, 0.0) << pixels.output;
        EXPECT_LT(pixels.meanError, kBicubicTolerance) << pixels.output;
        cv::Mat flipped;
        cv::flip(reference, flipped, 1);
        ASSERT_TRUE(cv::imwrite(referencePath, flipped));
        EXPECT_GT(ReadWithPil(path, referencePath).meanError, 2 * kTolerance);
        // The far end with the disc, beyond the texture side, on its own (the whole picture's mean
        // would barely move for a few hundred columns lost there): in place, far off mirrored.
        const cv::Rect end(shape.width - 256, shape.height / 2 - 128, 256, 256);
        cv::Mat endFlipped;
        cv::flip(reference(end), endFlipped, 1);
        ASSERT_TRUE(cv::imwrite(temp.path + "/end.png", reference(end)));
        ASSERT_TRUE(cv::imwrite(temp.path + "/end_flipped.png", endFlipped));
        std::string output;
        const std::vector<double> errors =
            PilCropErrors(path, {{end, temp.path + "/end.png"}, {end, temp.path + "/end_flipped.png"}}, &output);
        ASSERT_EQ(errors.size(), 2u) << output;
        EXPECT_GE(errors[0], 0.0) << output;
        EXPECT_LT(errors[0], kBicubicTolerance);
        EXPECT_GT(errors[1], 2 * kTolerance);
    }
}

// The network follows the picture on both roads: a JPEG saved again at quality 97 after 50, the
// same quality-50 picture kept as PNG and a noisy photograph (held-out crops of 256 pixels) are
// enlarged by the network for degraded sources, whose headers say nothing of it; the clean PNG by
// the clean network.
TEST_F(ExportRun, TheNetworkFollowsThePicturesPixelsOnBothRoads) {
    const cv::Mat picture =
        cv::imread(std::string(PM_TEST_DATA_DIR) + "/sr_validation/Path_hr.png", cv::IMREAD_COLOR);
    ASSERT_FALSE(picture.empty());
    std::vector<uchar> bytes;
    ASSERT_TRUE(cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_QUALITY, 50}));
    const cv::Mat q50 = cv::imdecode(bytes, cv::IMREAD_COLOR);
    cv::Mat noise(picture.size(), CV_16SC3), noisy;
    cv::RNG(5).fill(noise, cv::RNG::NORMAL, 0, 8);
    cv::add(picture, noise, noisy, cv::noArray(), CV_8UC3);
    struct Case {
        const char* name;
        cv::Mat pixels;
        std::vector<int> parameters;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"clean.png", picture, {}, "smooth_x2"},
        {"resaved.jpg", q50, {cv::IMWRITE_JPEG_QUALITY, 97}, "smooth-jpeg_x2"},
        {"was_jpeg.png", q50, {}, "smooth-jpeg_x2"},
        {"noisy.png", noisy, {}, "smooth-jpeg_x2"},
    };
    for (const Case& c : cases) {
        const std::string path = temp.path + "/" + c.name;
        ASSERT_TRUE(cv::imwrite(path, c.pixels, c.parameters));
        for (bool fast : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (fast ? " fast road" : " rendering road"));
            out = temp.path + "/out_" + c.name + (fast ? "_fast" : "_rendering");
            std::filesystem::create_directories(out);
            auto resource = LoadPicture(path);
            ASSERT_NE(resource, nullptr);
            entries = {MakeEntry(resource)};
            Run(fast, 1);
            const std::string other = std::string(c.key) == "smooth_x2" ? "smooth-jpeg_x2" : "smooth_x2";
            EXPECT_GE(log.Count(std::string("[ImageAI]Model Key    :") + c.key), 1);
            EXPECT_EQ(log.Count("[ImageAI]Model Key    :" + other), 0);
            EXPECT_EQ(ListFiles(out).size(), 1u);
        }
    }
}

// A photograph saved as JPEG quality 75 (held-out crops, reduced by 4) exported at x4 on both roads:
// the network for compressed sources makes it (not the clean one), and the picture PIL reads is
// closer to the photograph than OpenCV's bicubic enlargement of the same JPEG.
TEST_F(ExportRun, AJpegPhotoIsEnlargedByTheNetworkForCompressedSourcesOnBothRoads) {
    ratio = 4;
    for (const char* crop : {"LadyBird", "cincinnati-bridge"}) {
        const std::string base = std::string(PM_TEST_DATA_DIR) + "/sr_validation/" + crop;
        const std::string photo = temp.path + "/" + crop + ".jpg";
        std::filesystem::copy_file(base + "_x4_q75.jpg", photo);
        cv::Mat bicubic;
        cv::resize(cv::imread(photo, cv::IMREAD_COLOR), bicubic, cv::Size(), 4.0, 4.0, cv::INTER_CUBIC);
        const std::string bicubicPath = temp.path + "/" + crop + "_bicubic.png";
        ASSERT_TRUE(cv::imwrite(bicubicPath, bicubic));
        const PilInfo baseline = ReadWithPil(bicubicPath, base + "_hr.png");
        ASSERT_TRUE(baseline.ok) << baseline.output;
        for (bool fast : {true, false}) {
            SCOPED_TRACE(std::string(crop) + (fast ? " fast road" : " rendering road"));
            out = temp.path + "/out_" + crop + (fast ? "_fast" : "_rendering");
            std::filesystem::create_directories(out);
            auto resource = LoadPicture(photo);
            ASSERT_NE(resource, nullptr);
            entries = {MakeEntry(resource)};
            Run(fast, 1);
            EXPECT_GE(log.Count("[ImageAI]Model Key    :smooth-jpeg_x4"), 1);
            EXPECT_EQ(log.Count("[ImageAI]Model Key    :smooth_x4"), 0);
            const auto files = ListFiles(out);
            ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
            const PilInfo made = ReadWithPil(out + "/" + files[0], base + "_hr.png");
            ASSERT_TRUE(made.ok) << made.output;
            EXPECT_EQ(made.width, 256);
            EXPECT_EQ(made.height, 256);
            EXPECT_LT(made.meanError, baseline.meanError * 0.97)
                << "mean error " << made.meanError << " against bicubic's " << baseline.meanError;
        }
    }
}

// Face restoration in a real export, with the shipped face detector and restorer: the astronaut
// portrait with her head blurred (512 x 512; her face, forehead to chin, about x 165..285, y 50..185)
// exported at x2 with and without it. The face is found and changed; away from it the two pictures
// are the same (the scaled picture is kept, not replaced by a plain resize of the original).
TEST_F(ExportRun, FaceRestorationChangesTheFaceAndLeavesTheRest) {
    const std::string portrait = temp.path + "/astronaut.jpg";
    WriteBlurredHeadPortrait(portrait);
    auto resource = LoadPicture(portrait);
    ASSERT_NE(resource, nullptr);
    entries = {MakeEntry(resource)};

    const std::string plainOut = out;
    Run(false, 1);
    EXPECT_EQ(log.Count("Detect Result Count"), 0) << "no face pass without face restoration";
    const auto plainFiles = ListFiles(plainOut);
    ASSERT_EQ(plainFiles.size(), 1u) << ::testing::PrintToString(plainFiles);

    out = temp.path + "/faces_out";
    std::filesystem::create_directories(out);
    engine = std::make_unique<ExportPictures>();
    reports = std::make_unique<Reports>();
    Configure(*engine, out, player.get());
    engine->setFormat(1);
    engine->setFaceEnhance(true);
    engine->setFaceEnhanceMode(0);
    engine->setResources(entries);
    reports->Attach(*engine);
    log.Clear();
    ASSERT_TRUE(engine->start());
    ASSERT_TRUE(reports->WaitCodes(1));
    if (reports->Codes() != std::vector<PictureOutputError>{NoError}) {
        for (const auto& line : log.Messages(LOGLEVEL_WARN)) std::cerr << "WARN " << line << "\n";
        for (const auto& line : log.Messages(LOGLEVEL_ERROR)) std::cerr << "ERROR " << line << "\n";
    }
    ASSERT_EQ(reports->Codes(), std::vector<PictureOutputError>{NoError});
    const auto faceFiles = ListFiles(out);
    ASSERT_EQ(faceFiles.size(), 1u) << ::testing::PrintToString(faceFiles);
    EXPECT_GE(log.Count("Yolov7-face Detect Result Count :    1"), 1) << "one face found";
    EXPECT_EQ(log.Count("[FaceEnhancer]inference face (1/1)"), 1) << "one face restored";

    // Read back with OpenCV, apart from the writer.
    const cv::Mat plain = cv::imread(plainOut + "/" + plainFiles[0], cv::IMREAD_COLOR);
    const cv::Mat restored = cv::imread(out + "/" + faceFiles[0], cv::IMREAD_COLOR);
    ASSERT_EQ(plain.size(), cv::Size(1024, 1024));
    ASSERT_EQ(restored.size(), plain.size());
    cv::Mat difference, grey;
    cv::absdiff(plain, restored, difference);
    cv::cvtColor(difference, grey, cv::COLOR_BGR2GRAY);
    const cv::Rect face(330, 100, 240, 270);  // the face at x2
    const double changedOnFace = cv::countNonZero(grey(face) > 2) / static_cast<double>(face.area());
    // The blurred face is sharpened: about 36% of the face box changes by more than 2 levels.
    RecordProperty("changed_on_face", std::to_string(changedOnFace));
    EXPECT_GT(changedOnFace, 0.25) << "the face was restored";
    // The restored crop takes in the face with a margin of about half its size on each side (hair,
    // ears): nothing beyond that changed.
    const cv::Rect around(face.x - face.width / 2, 0, face.width * 2, face.y + face.height * 3 / 2);
    cv::Mat outside = grey.clone();
    outside(around).setTo(0);
    EXPECT_EQ(cv::countNonZero(outside), 0) << "changes reach " << cv::boundingRect(grey > 0);
    if (cv::countNonZero(outside) != 0) cv::imwrite(temp.path + "/face_difference.png", difference * 4);
}

// A noisy photograph saved as a JPEG of quality 60 at half the portrait's size, exported at x2: its
// face measures sharp in the source (the noise raises its detail), so the restorer's first network
// leaves it, and the compression sends it to the second, which brings it nearer the photograph than
// the export without face restoration (0.13 dB). On both roads: the group road (the command line's)
// gave the face pass after the scaling no source, so it measured the enlarged face, where the
// network had taken out the quantisation and most of the noise. Here it left the face as it was;
// through the command line, the same portrait reduced by PIL got the first network at weight 0.68
// and came out 0.06 to 0.21 dB farther from the photograph. Read back with OpenCV, apart from the
// writer.
TEST_F(ExportRun, ANoisyCompressedFaceTheExportEnlargesGoesToTheSecondNetwork) {
    const cv::Mat portrait =
        cv::imread(std::string(PM_TEST_DATA_DIR) + "/faces/astronaut.jpg", cv::IMREAD_COLOR);
    ASSERT_EQ(portrait.size(), cv::Size(512, 512));
    cv::Mat half;
    cv::resize(portrait, half, cv::Size(256, 256), 0, 0, cv::INTER_CUBIC);
    cv::Mat noise(half.size(), CV_16SC3);
    cv::RNG(20261229).fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(8));
    cv::Mat wide, noisy;
    half.convertTo(wide, CV_16SC3);
    cv::Mat(wide + noise).convertTo(noisy, CV_8UC3);
    const std::string path = temp.path + "/noisy.jpg";
    ASSERT_TRUE(cv::imwrite(path, noisy, {cv::IMWRITE_JPEG_QUALITY, 60}));
    auto resource = LoadPicture(path);
    ASSERT_NE(resource, nullptr);
    entries = {MakeEntry(resource)};
    // Her face's box in the photograph (OpenCV's frontal-face cascade).
    const auto boxPsnr = [&portrait](const cv::Mat& picture) {
        return exporttest::BoxPsnr(picture, portrait, cv::Rect(176, 65, 97, 97));
    };
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "group road" : "rendering road");
        const std::string plainOut = temp.path + (fast ? "/fast_plain" : "/plain");
        const std::string faceOut = temp.path + (fast ? "/fast_faces" : "/faces");
        std::filesystem::create_directories(plainOut);
        std::filesystem::create_directories(faceOut);
        out = plainOut;
        faceEnhance = false;
        Run(fast, 1);
        const auto plainFiles = ListFiles(plainOut);
        ASSERT_EQ(plainFiles.size(), 1u) << ::testing::PrintToString(plainFiles);
        out = faceOut;
        faceEnhance = true;
        Run(fast, 1);
        const auto faceFiles = ListFiles(faceOut);
        ASSERT_EQ(faceFiles.size(), 1u) << ::testing::PrintToString(faceFiles);
        EXPECT_EQ(log.Count("inference success, second network"), 1);
        EXPECT_EQ(log.Count("inference success, first network"), 0);

        const cv::Mat plain = cv::imread(plainOut + "/" + plainFiles[0], cv::IMREAD_COLOR);
        const cv::Mat restored = cv::imread(faceOut + "/" + faceFiles[0], cv::IMREAD_COLOR);
        ASSERT_EQ(plain.size(), portrait.size());
        ASSERT_EQ(restored.size(), portrait.size());
        const double gain = boxPsnr(restored) - boxPsnr(plain);
        RecordProperty(fast ? "gain_group_road_dB" : "gain_rendering_road_dB", std::to_string(gain));
        EXPECT_GE(gain, 0.03) << boxPsnr(plain) << " dB without face restoration, " << boxPsnr(restored)
                              << " with it";
    }
}

// A 16-bit PNG of a restored face: the face pass runs on the bytes, and the file's samples in the
// face box were the bytes widened (v * 257, 63 in 100 of the mid-tones). They keep the face's bytes
// (every sample rounds to the 8-bit export) and have levels between them. Read back with OpenCV.
TEST_F(ExportRun, ARestoredFaceInASixteenBitPngHasLevelsBetweenTheBytes) {
    const std::string portrait = temp.path + "/astronaut.jpg";
    WriteBlurredHeadPortrait(portrait);
    auto resource = LoadPicture(portrait);
    ASSERT_NE(resource, nullptr);
    entries = {MakeEntry(resource)};
    faceEnhance = true;
    const std::string eight = out;
    Run(false, 1);
    EXPECT_EQ(log.Count("[FaceEnhancer]inference face (1/1)"), 1) << "one face restored";
    out = temp.path + "/out16";
    std::filesystem::create_directories(out);
    bitDepth = 16;
    Run(false, 1);
    EXPECT_EQ(log.Count("[FaceEnhancer]inference face (1/1)"), 1) << "one face restored";
    const auto bytesFiles = ListFiles(eight);
    const auto wideFiles = ListFiles(out);
    ASSERT_EQ(bytesFiles.size(), 1u);
    ASSERT_EQ(wideFiles.size(), 1u);
    const cv::Mat bytes = cv::imread(eight + "/" + bytesFiles[0], cv::IMREAD_UNCHANGED);
    const cv::Mat wide = cv::imread(out + "/" + wideFiles[0], cv::IMREAD_UNCHANGED);
    ASSERT_EQ(bytes.type(), CV_8UC3);
    ASSERT_EQ(wide.type(), CV_16UC3);
    ASSERT_EQ(wide.size(), cv::Size(1024, 1024));
    const cv::Rect face(330, 100, 240, 270);  // the face at x2
    int midTones = 0, multiples = 0, disagreeing = 0;
    for (int y = face.y; y < face.br().y; ++y) {
        for (int x = face.x; x < face.br().x; ++x) {
            const cv::Vec3w w = wide.at<cv::Vec3w>(y, x);
            const cv::Vec3b b = bytes.at<cv::Vec3b>(y, x);
            for (int k = 0; k < 3; ++k) {
                if ((w[k] + 128) / 257 != b[k]) ++disagreeing;
                if (b[k] < 32 || b[k] > 223) continue;
                ++midTones;
                if (w[k] % 257 == 0) ++multiples;
            }
        }
    }
    ASSERT_GT(midTones, face.area());
    EXPECT_EQ(disagreeing, 0) << "samples that do not round to the 8-bit export";
    EXPECT_LT(multiples * 20, midTones)
        << multiples << " of " << midTones << " mid-tone samples are bytes widened";
}

}  // namespace

namespace {

// Every file under a folder, with its path relative to it.
std::vector<std::string> AllFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        if (item.is_regular_file()) names.push_back(std::filesystem::relative(item.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

class ExportFailures : public ExportRun {
protected:
    // A folder "Set" of `count` small RGB PNGs.
    void MakeFolderOf(int count) {
        std::vector<std::shared_ptr<ProjectResource>> set;
        for (int i = 0; i < count; ++i) {
            const std::string path = temp.path + "/pic" + std::to_string(i) + ".png";
            ASSERT_TRUE(cv::imwrite(path, PaintPicture(48, 32, 3, i)));
            auto resource = LoadPicture(path);
            ASSERT_NE(resource, nullptr);
            set.push_back(MakeEntry(resource));
            paths.push_back(path);
        }
        entries = {MakeFolder("Set", set)};
    }
    // A new engine over `entries` with its reports, not started.
    void Prepare(bool fast, int format) {
        engine = std::make_unique<ExportPictures>();
        reports = std::make_unique<Reports>();
        Configure(*engine, out, player.get());
        engine->setFormat(format);
        engine->setFastExport(fast);
        engine->setResources(entries);
        reports->Attach(*engine);
    }
    void Start(bool fast, int format) {
        Prepare(fast, format);
        ASSERT_TRUE(engine->start());
    }
    // Each file of `written` (relative to the output folder) decodes whole in PIL, at the x2 width.
    void ExpectWholePictures(const std::vector<std::string>& written) {
        for (const auto& name : written) {
            const PilInfo info = ReadWithPil(out + "/" + name);
            EXPECT_TRUE(info.ok) << name << ": " << info.output;
            EXPECT_EQ(info.width, 96) << name;
        }
    }
    std::vector<std::string> paths;
};

TEST_F(ExportFailures, MissingFilesEndTheRenderingRunWithSourcesMissingOnly) {
    MakeFolderOf(5);
    std::filesystem::remove(paths[1]);
    std::filesystem::remove(paths[3]);
    Start(false, 1);
    ASSERT_TRUE(reports->WaitCodes(1));
    std::this_thread::sleep_for(100ms);
    // One code for the run: a NoError first would close the dialog as if all went well.
    EXPECT_EQ(reports->Codes(), (std::vector<PictureOutputError>{SourcesMissing}));
    EXPECT_EQ(ListFiles(out + "/Set").size(), 3u);
    EXPECT_EQ(engine->getMissingFiles(), (std::vector<std::string>{paths[1], paths[3]}));
}

TEST_F(ExportFailures, MissingFilesEndTheFastRunWithSourcesMissing) {
    MakeFolderOf(5);
    std::filesystem::remove(paths[0]);
    std::filesystem::remove(paths[4]);
    Start(true, 1);
    ASSERT_TRUE(reports->WaitCodes(1));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{SourcesMissing});
    EXPECT_EQ(ListFiles(out + "/Set").size(), 3u);
}

TEST_F(ExportFailures, EveryFileMissingIsSourcesMissingOnBothRoads) {
    MakeFolderOf(2);
    for (const auto& path : paths) std::filesystem::remove(path);
    for (bool fast : {false, true}) {
        Start(fast, 0);
        ASSERT_TRUE(reports->WaitCodes(1));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{SourcesMissing}) << fast;
    }
    // An empty selection has nothing to find.
    entries.clear();
    Start(true, 0);
    ASSERT_TRUE(reports->WaitCodes(1));
    EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{SourceNotFound});
    EXPECT_TRUE(AllFiles(out).empty());
}

TEST_F(ExportFailures, ARefusedDownloadWritesNothing) {
    MakeFolderOf(3);
    for (bool fast : {false, true}) {
        engine = std::make_unique<ExportPictures>();
        reports = std::make_unique<Reports>();
        reports->allowDownload = false;
        Configure(*engine, out, player.get());
        engine->setFastExport(fast);
        engine->setResources(entries);
        reports->Attach(*engine);
        ASSERT_TRUE(engine->start());
        ASSERT_TRUE(reports->WaitCodes(1));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{ModelFileError}) << fast;
        ASSERT_FALSE(reports->downloads.empty());
        EXPECT_EQ(reports->downloads[0].at(0).name, "smooth_x2");
        EXPECT_TRUE(AllFiles(out).empty()) << ::testing::PrintToString(AllFiles(out));
    }
}

// Holds an engine thread at a chosen point until the test has acted.
class Gate {
public:
    void Arrive() {
        std::unique_lock<std::mutex> lock(mutex);
        arrived = true;
        condition.notify_all();
        condition.wait_for(lock, 60s, [&] { return opened; });
    }
    bool WaitArrived() {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, 60s, [&] { return arrived; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
        condition.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool arrived = false;
    bool opened = false;
};

TEST_F(ExportFailures, AStopDuringTheSecondPictureReportsOnlyUserInterrupted) {
    MakeFolderOf(4);
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "rendering");
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        Prepare(fast, 1);
        // The rendering road asks for the models of every picture: the second asking holds it.
        // The fast road announces each picture's path from its worker: the second picture's holds it.
        Gate gate;
        int asked = 0;
        std::set<std::string> announced;
        engine->setModelDownloadCallback([&](std::vector<ModelKey>) {
            if (!fast && ++asked == 2) gate.Arrive();
            return true;
        });
        engine->setExportInfoUpdataCallback([&](const std::shared_ptr<Cell>&, const std::string& path,
                                                const PairF&, const std::pair<int, int>&) {
            if (!fast || path.empty() || !announced.insert(path).second) return;
            if (announced.size() == 2) gate.Arrive();
        });
        ASSERT_TRUE(engine->start());
        ASSERT_TRUE(gate.WaitArrived());
        std::mutex mutex;
        std::condition_variable condition;
        bool answered = false;
        ASSERT_TRUE(engine->stop([&](bool) {
            std::lock_guard<std::mutex> lock(mutex);
            answered = true;
            condition.notify_all();
        }));
        gate.Open();
        {
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(condition.wait_for(lock, 60s, [&] { return answered; }));
        }
        EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{UserInterrupted});
        const auto written = AllFiles(out);
        EXPECT_LE(written.size(), 1u) << ::testing::PrintToString(written);
        // Whatever was written is a whole picture.
        ExpectWholePictures(written);
        engine.reset();
    }
}

TEST_F(ExportFailures, DebugDumpsOnlyForExactlyOne) {
    MakeFolderOf(2);
    for (const char* value : {"1", "true", "0"}) {
        SCOPED_TRACE(value);
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        ::setenv("PX_DMP_TEST", value, 1);
        for (int format : {1, 0}) {
            Start(true, format);
            ASSERT_TRUE(reports->WaitCodes(1));
        }
        ::unsetenv("PX_DMP_TEST");
        const auto files = AllFiles(out);
        size_t dumps = 0;
        for (const auto& name : files) {
            if (name.find(".test") == std::string::npos) continue;
            ++dumps;
            const std::string picture = name.substr(0, name.find(".test"));
            EXPECT_TRUE(std::count(files.begin(), files.end(), picture)) << name;
            const bool png = picture.size() > 4 && picture.substr(picture.size() - 4) == ".png";
            EXPECT_EQ(name.substr(name.size() - 4), png ? ".png" : ".jpg") << name;
        }
        EXPECT_EQ(dumps, std::string(value) == "1" ? 8u : 0u) << ::testing::PrintToString(files);
    }
}

TEST_F(ExportFailures, ATwoPassExportReportsHalfAfterItsFirstOutputAndOneAtTheEnd) {
    const std::string path = temp.path + "/two.png";
    const cv::Mat picture = PaintPicture(48, 32, 3, 5);
    ASSERT_TRUE(cv::imwrite(path, picture));
    entries = {MakeEntry(LoadPicture(path))};
    engine = std::make_unique<ExportPictures>();
    reports = std::make_unique<Reports>();
    Configure(*engine, out, player.get());
    engine->setFormat(1);
    engine->setFastExport(true);
    engine->setExtraText("photo");
    engine->setResources(entries);
    reports->Attach(*engine);
    ASSERT_TRUE(engine->start());
    ASSERT_TRUE(reports->WaitCodes(1));
    EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{NoError});
    const auto progress = reports->Progress();
    EXPECT_NE(std::find(progress.begin(), progress.end(), 0.5), progress.end())
        << ::testing::PrintToString(progress);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
    // Both outputs were announced with the same path, the pass pairs telling them apart.
    std::set<std::string> announced;
    for (const auto& p : reports->Paths())
        if (!p.empty()) announced.insert(p);
    EXPECT_EQ(announced.size(), 1u) << ::testing::PrintToString(reports->Paths());
    EXPECT_NE(std::find(reports->passes.begin(), reports->passes.end(), std::make_pair(1, 2)),
              reports->passes.end());
    EXPECT_NE(std::find(reports->passes.begin(), reports->passes.end(), std::make_pair(2, 2)),
              reports->passes.end());
    // Every announcement of the picture names the size it ends at, the first pass's too.
    for (size_t i = 0; i < reports->paths.size(); ++i) {
        if (!reports->paths[i].empty()) {
            EXPECT_EQ(reports->sizes[i], std::make_pair(96, 64)) << "pass " << reports->passes[i].first;
        }
    }
    const auto files = ListFiles(out);
    ASSERT_EQ(files.size(), 1u);
    const PilInfo info = ReadWithPil(out + "/" + files[0]);
    EXPECT_EQ(info.width, 96);
    EXPECT_EQ(info.height, 64);
    // The intermediate raw file was read once and removed.
    for (const auto& name : ListFiles(temp.path + "/cache"))
        EXPECT_EQ(name.find(".modetailtemp"), std::string::npos) << name;
}

}  // namespace

namespace {

// A player whose single export refuses every picture, as it does while a group export runs.
class RefusingPlayer : public PlayerZELQ {
public:
    RefusingPlayer() : PlayerZELQ(nullptr, nullptr, nullptr, nullptr, nullptr) {}
    bool ExportSingle(const std::shared_ptr<Resource>&, const std::shared_ptr<SRScalingPipeline>&,
                      const std::shared_ptr<FaceEnhancer>&, const std::shared_ptr<BlockList>&,
                      ProgressCallback, void*, const std::shared_ptr<HostImage>&) override {
        return false;
    }
};

TEST_F(ExportFailures, ARefusedSingleExportEndsTheRunInsteadOfWaiting) {
    MakeFolderOf(2);
    RefusingPlayer refusing;
    engine = std::make_unique<ExportPictures>();
    reports = std::make_unique<Reports>();
    Configure(*engine, out, &refusing);
    engine->setResources(entries);
    reports->Attach(*engine);
    ASSERT_TRUE(engine->start());
    ASSERT_TRUE(reports->WaitCodes(1, 60s));
    EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{RenderFailed});
    EXPECT_TRUE(log.Contains("refused the picture"));
    engine.reset();
}

// A picture beyond the pixel budget that still reaches the export (the import refuses such
// files; a resource can still say so) is skipped and named; the two around it are written.
TEST_F(ExportFailures, AnOversizedPictureInABatchOfThreeIsSkippedAndNamed) {
    MakeFolderOf(3);
    auto entry = std::dynamic_pointer_cast<ProjectResource>(entries[0]->GetCells().at(1));
    auto stream = entry->GetPackResource()->GetResource()->GetVideoStream();
    stream->width = 20000;
    stream->height = 12000;
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "rendering");
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        Start(fast, 0);
        ASSERT_TRUE(reports->WaitCodes(1, 60s));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{PicturesSkipped});
        EXPECT_EQ(reports->Failures(),
                  (std::vector<std::pair<std::string, PictureOutputError>>{{paths[1], PictureTooLarge}}));
        ASSERT_EQ(reports->failedCells.size(), 1u);
        EXPECT_EQ(reports->failedCells[0], entry);
        const auto written = AllFiles(out);
        EXPECT_EQ(written, (std::vector<std::string>{"Set/" + ExpectedName(paths[0], 0),
                                                     "Set/" + ExpectedName(paths[2], 0)}));
        ExpectWholePictures(written);
        engine.reset();
    }
}

// An enlargement no network can plan (a style the catalogue does not have): each road names every
// picture once as not rendered, asks for no model, writes nothing and ends as a run of skipped
// pictures, not as a failed one.
TEST_F(ExportFailures, PicturesTheEnlargementCannotPlanAreSkippedAndNamedOnBothRoads) {
    MakeFolderOf(2);
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "rendering");
        Prepare(fast, 1);
        engine->setStyle("noSuchStyle");
        ASSERT_TRUE(engine->start());
        ASSERT_TRUE(reports->WaitCodes(1, 60s)) << "the run never ended";
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{PicturesSkipped});
        EXPECT_EQ(reports->Failures(), (std::vector<std::pair<std::string, PictureOutputError>>{
                                           {paths[0], RenderFailed}, {paths[1], RenderFailed}}));
        EXPECT_EQ(reports->failedCells.size(), 2u);
        EXPECT_TRUE(reports->downloads.empty());
        EXPECT_TRUE(AllFiles(out).empty()) << ::testing::PrintToString(AllFiles(out));
        const auto progress = reports->Progress();
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 1.0);
        engine.reset();
    }
}

// A single picture deleted after it was added, before the run or while it runs: skipped and named
// as missing, the others written, and neither road waits for it (the rendering road used to wait
// for ever; the fast road ended the batch with the wrong code and the wrong picture).
TEST_F(ExportFailures, ADeletedSinglePictureIsSkippedAndNamedOnBothRoads) {
    for (bool fast : {false, true}) {
        for (bool duringTheRun : {false, true}) {
            SCOPED_TRACE(std::string(fast ? "fast" : "rendering") + (duringTheRun ? ", during the run" : ""));
            std::filesystem::remove_all(out);
            std::filesystem::create_directories(out);
            entries.clear();
            paths.clear();
            for (int i = 0; i < 3; ++i) {
                const std::string path = temp.path + "/single" + std::to_string(i) + ".png";
                ASSERT_TRUE(cv::imwrite(path, PaintPicture(48, 32, 3, i)));
                auto resource = LoadPicture(path);
                ASSERT_NE(resource, nullptr);
                entries.push_back(MakeEntry(resource));
                paths.push_back(path);
            }
            if (!duringTheRun) std::filesystem::remove(paths[1]);
            Prepare(fast, 1);
            if (duringTheRun) {
                // After the sources were looked at: the rendering road asks for the models of each
                // picture, the fast road of each group, before the picture is decoded.
                engine->setModelDownloadCallback([&](std::vector<ModelKey>) {
                    std::filesystem::remove(paths[1]);
                    return true;
                });
            }
            ASSERT_TRUE(engine->start());
            ASSERT_TRUE(reports->WaitCodes(1, 60s)) << "the run never ended";
            std::this_thread::sleep_for(50ms);
            EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{SourcesMissing});
            EXPECT_EQ(reports->Failures(),
                      (std::vector<std::pair<std::string, PictureOutputError>>{{paths[1], SourceNotFound}}));
            EXPECT_EQ(engine->getMissingFiles(), std::vector<std::string>{paths[1]});
            const auto written = AllFiles(out);
            EXPECT_EQ(written,
                      (std::vector<std::string>{ExpectedName(paths[0], 1), ExpectedName(paths[2], 1)}));
            for (const auto& name : written) EXPECT_TRUE(ReadWithPil(out + "/" + name).ok) << name;
            engine.reset();
        }
    }
}

// A name taken on disk after it was chosen (another export into the folder) gives the next number
// of the one sequence, as a name taken in the run does: "_1", never the general rule's "_2". The
// file that took the name is left as it is.
TEST_F(ExportFailures, ANameTakenMeanwhileGetsTheNextNumberOfTheOneSequence) {
    MakeFolderOf(1);
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "rendering");
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        Prepare(fast, 1);
        std::set<std::string> claimed;
        engine->setExportInfoUpdataCallback([&](const std::shared_ptr<Cell>&, const std::string& path,
                                                const PairF&, const std::pair<int, int>&) {
            {
                std::lock_guard<std::mutex> lock(reports->mutex);
                reports->paths.push_back(path);
            }
            if (path.empty() || !claimed.empty()) return;
            if (FILE* file = std::fopen(path.c_str(), "wbx")) {
                std::fputs("another export", file);
                std::fclose(file);
                claimed.insert(path);
            }
        });
        ASSERT_TRUE(engine->start());
        ASSERT_TRUE(reports->WaitCodes(1, 60s));
        EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{NoError});
        const std::string name = ExpectedName(paths[0], 1);
        const std::string numbered = name.substr(0, name.size() - 4) + "_1.png";
        EXPECT_EQ(claimed, std::set<std::string>{out + "/Set/" + name});
        EXPECT_EQ(testsupport::ReadText(out + "/Set/" + name), "another export");
        EXPECT_EQ(AllFiles(out), (std::vector<std::string>{"Set/" + name, "Set/" + numbered}));
        EXPECT_TRUE(ReadWithPil(out + "/Set/" + numbered).ok);
        // The name the picture ended under was announced.
        const auto announced = reports->Paths();
        ASSERT_FALSE(announced.empty());
        EXPECT_EQ(announced.back(), out + "/Set/" + numbered);
        engine.reset();
    }
}

}  // namespace

namespace {

// Bytes malloc holds for the program (arenas and mapped blocks), after giving back what it can:
// the pictures and buffers in use, not what the allocator keeps cached.
size_t HeapInUse() {
    ::malloc_trim(0);
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The batch below enlarges on the bicubic test upscaler: 44 output megapixels through the shipped
// network took minutes on a loaded machine, and what it checks is what the engine keeps between
// pictures, whichever model made them.
class ExportBatchMemory : public ExportFailures {
protected:
    void UseModels() override { UseBicubicX2(); }
};

// Memory is flat in the number of pictures on both roads: what the engine holds after the 10th
// picture of a batch of 32 does not grow by the last one (the fast road kept one copy of every
// written picture, about 3 MB per output megapixel, until the batch ended: some 60 MB here).
TEST_F(ExportBatchMemory, MemoryStaysFlatOverABatchOnBothRoads) {
    constexpr int kPictures = 32;
    std::vector<std::shared_ptr<ProjectResource>> batch;
    for (int i = 0; i < kPictures; ++i) {
        const std::string path = temp.path + "/batch" + std::to_string(i) + ".png";
        ASSERT_TRUE(cv::imwrite(path, PaintPicture(480, 360, 3, i), {cv::IMWRITE_PNG_COMPRESSION, 1}));
        auto resource = LoadPicture(path);
        ASSERT_NE(resource, nullptr);
        batch.push_back(MakeEntry(resource));
    }
    entries = {MakeFolder("Batch", batch)};
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "rendering");
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        Prepare(fast, 0);
        // Sampled on the engine's thread when the count of finished pictures moves on.
        std::mutex mutex;
        std::map<int, size_t> inUse;
        int counted = -1;
        engine->setProcessCallback([&](const double& value) {
            const int finished = static_cast<int>(value * kPictures + 1e-6);
            std::lock_guard<std::mutex> lock(mutex);
            if (finished <= counted) return;
            counted = finished;
            inUse[finished] = HeapInUse();
        });
        ASSERT_TRUE(engine->start());
        // Reading and writing 32 small pictures, on a loaded machine.
        ASSERT_TRUE(reports->WaitCodes(1, 180s));
        EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{NoError});
        EXPECT_EQ(ListFiles(out + "/Batch").size(), static_cast<size_t>(kPictures));
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_TRUE(inUse.count(10)) << "no sample after the 10th picture";
        size_t highest = 0;
        for (const auto& [finished, bytes] : inUse)
            if (finished > 10) highest = std::max(highest, bytes);
        ASSERT_GE(inUse.rbegin()->first, kPictures - 1) << "no sample near the end of the batch";
        const double growth = (static_cast<double>(highest) - static_cast<double>(inUse[10])) / (1 << 20);
        RecordProperty(fast ? "fast_growth_mb" : "rendering_growth_mb", std::to_string(growth));
        // 22 more pictures of 960x720 held would be over 45 MB.
        EXPECT_LT(growth, 16.0) << "MB held more after the last picture than after the 10th";
        engine.reset();
    }
}

// A stop returns at once, never waiting for a picture being written (the caller is the window's
// thread), and the complete file in hand does not take its final name afterwards: the writer is
// held just before the name, the stop is asked for from another thread and must return while it
// is still held.
TEST_F(ExportFailures, AStopReturnsAtOnceAndTheFileBeingWrittenTakesNoName) {
    MakeFolderOf(2);
    for (bool fast : {false, true}) {
        for (int format : {0, 1}) {
            SCOPED_TRACE(std::string(fast ? "fast" : "rendering") + (format == 0 ? " JPEG" : " PNG"));
            std::filesystem::remove_all(out);
            std::filesystem::create_directories(out);
            Prepare(fast, format);
            Gate gate;
            engine->setBeforeNamingHook([&](const std::string&) { gate.Arrive(); });
            ASSERT_TRUE(engine->start());
            ASSERT_TRUE(gate.WaitArrived());
            std::mutex mutex;
            std::condition_variable condition;
            bool returned = false;
            bool answered = false;
            std::thread window([&] {
                engine->stop([&](bool) {
                    std::lock_guard<std::mutex> lock(mutex);
                    answered = true;
                    condition.notify_all();
                });
                std::lock_guard<std::mutex> lock(mutex);
                returned = true;
                condition.notify_all();
            });
            {
                std::unique_lock<std::mutex> lock(mutex);
                EXPECT_TRUE(condition.wait_for(lock, 30s, [&] { return returned; }))
                    << "stop() waited for the writer";
            }
            gate.Open();
            window.join();
            {
                std::unique_lock<std::mutex> lock(mutex);
                ASSERT_TRUE(condition.wait_for(lock, 60s, [&] { return answered; }));
            }
            EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{UserInterrupted});
            // Nothing under a final name, no temporary left.
            EXPECT_TRUE(AllFiles(out).empty()) << ::testing::PrintToString(AllFiles(out));
            engine.reset();
        }
    }
}

// A source replaced by another file since it was added is skipped and named with the true reason,
// the same on both roads: another picture (the fast road turned it by the old EXIF orientation and
// stretched it to the old plan; the rendering road said rendering failed) or no picture at all.
// Another picture of the very same size, and the same bytes written again later (a touch), count as
// changed too: what the user saw and approved was made from the file as it was added.
TEST_F(ExportFailures, ASourceReplacedSinceItWasAddedIsSkippedWithTheTrueReasonOnBothRoads) {
    enum class Put { OtherSize, SameSize, SameBytesLater, Text };
    struct Case {
        const char* name;
        Put put;
        bool duringTheRun;
        PictureOutputError expected;
    };
    const Case cases[] = {
        {"another picture", Put::OtherSize, false, SourceChanged},
        {"another picture during the run", Put::OtherSize, true, SourceChanged},
        {"another picture of the same size", Put::SameSize, false, SourceChanged},
        {"another picture of the same size during the run", Put::SameSize, true, SourceChanged},
        {"the same bytes with a later time", Put::SameBytesLater, false, SourceChanged},
        {"a text file", Put::Text, false, SourceUnreadable},
    };
    for (const Case& c : cases) {
        for (bool fast : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fast ? ", fast" : ", rendering"));
            std::filesystem::remove_all(out);
            std::filesystem::create_directories(out);
            const std::string first = temp.path + "/first.png";
            const std::string turned = temp.path + "/turned.jpg";
            const std::string last = temp.path + "/last.png";
            ASSERT_TRUE(cv::imwrite(first, PaintPicture(48, 32, 3, 1)));
            WriteJpegWithExif(turned, PaintPicture(64, 48, 3, 2), 8);
            // Room after the picture's end, where a decoder reads nothing, for a replacement of
            // exactly the same byte count.
            if (c.put == Put::SameSize)
                std::filesystem::resize_file(turned, std::filesystem::file_size(turned) + 65536);
            ASSERT_TRUE(cv::imwrite(last, PaintPicture(40, 40, 3, 3)));
            entries.clear();
            for (const auto& path : {first, turned, last}) {
                auto resource = LoadPicture(path);
                ASSERT_NE(resource, nullptr) << path;
                entries.push_back(MakeEntry(resource));
            }
            const auto replace = [&] {
                const auto added = std::filesystem::last_write_time(turned);
                const auto size = std::filesystem::file_size(turned);
                switch (c.put) {
                    case Put::OtherSize:
                        std::filesystem::remove(turned);
                        ASSERT_TRUE(cv::imwrite(turned, PaintPicture(40, 24, 3, 4)));
                        break;
                    case Put::SameSize: {
                        // Same dimensions and orientation, same byte count and time: only the
                        // picture (and the file's identity) differs.
                        const std::string other = temp.path + "/other.jpg";
                        WriteJpegWithExif(other, PaintPicture(64, 48, 3, 5), 8);
                        ASSERT_LE(std::filesystem::file_size(other), size);
                        std::filesystem::resize_file(other, size);
                        std::filesystem::rename(other, turned);
                        std::filesystem::last_write_time(turned, added);
                        break;
                    }
                    case Put::SameBytesLater:
                        std::filesystem::last_write_time(turned, added + std::chrono::seconds(2));
                        break;
                    case Put::Text:
                        std::filesystem::remove(turned);
                        testsupport::WriteText(turned, "not a picture at all");
                        break;
                }
            };
            if (!c.duringTheRun) replace();
            Prepare(fast, 0);
            bool done = false;
            if (c.duringTheRun) {
                engine->setModelDownloadCallback([&](std::vector<ModelKey>) {
                    if (!done) replace();
                    done = true;
                    return true;
                });
            }
            ASSERT_TRUE(engine->start());
            ASSERT_TRUE(reports->WaitCodes(1, 60s));
            std::this_thread::sleep_for(50ms);
            EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{PicturesSkipped});
            EXPECT_EQ(reports->Failures(),
                      (std::vector<std::pair<std::string, PictureOutputError>>{{turned, c.expected}}));
            const auto written = AllFiles(out);
            EXPECT_EQ(written, (std::vector<std::string>{ExpectedName(first, 0), ExpectedName(last, 0)}));
            for (const auto& name : written) EXPECT_TRUE(ReadWithPil(out + "/" + name).ok) << name;
            engine.reset();
        }
    }
}

// A deep output folder keeps whole names: only this system's limits count (a folder path of 258
// bytes failed the whole batch, one of 241 cut every name to 9 characters).
TEST_F(ExportFailures, ADeepOutputFolderKeepsWholeNamesOnBothRoads) {
    const std::string source = temp.path + "/a_picture_with_a_long_name.png";
    ASSERT_TRUE(cv::imwrite(source, PaintPicture(48, 32, 3, 1)));
    auto resource = LoadPicture(source);
    ASSERT_NE(resource, nullptr);
    entries = {MakeEntry(resource)};
    const std::string shallow = out;
    for (size_t depth : {241u, 258u, 1500u}) {
        std::string deep = temp.path + "/deep";
        ASSERT_LT(deep.size() + 2, depth);
        while (deep.size() < depth) {
            const size_t left = depth - deep.size();
            // A last part of at least two characters: "/" and a name.
            const size_t part = left > 102 ? 100 : (left > 1 ? left - 1 : 1);
            deep += "/" + std::string(part, 'd');
        }
        std::filesystem::create_directories(deep);
        for (bool fast : {false, true}) {
            SCOPED_TRACE(std::to_string(deep.size()) + (fast ? " bytes, fast" : " bytes, rendering"));
            out = deep;
            Start(fast, 0);
            ASSERT_TRUE(reports->WaitCodes(1, 60s));
            EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{NoError});
            const std::string name = ExpectedName(source, 0);
            EXPECT_EQ(AllFiles(deep), (std::vector<std::string>{name}));
            EXPECT_TRUE(ReadWithPil(deep + "/" + name).ok);
            EXPECT_FALSE(log.Contains("was shortened"));
            engine.reset();
            std::filesystem::remove(deep + "/" + name);
        }
    }
    out = shallow;
}

// A composed name beyond this system's 255 bytes is shortened, and the engine says which picture
// got which name (the log alone told it): two sources of the same long name from two folders end
// in one output folder as the shortened name and its "_1", each reported with the file it became.
TEST_F(ExportFailures, AShortenedNameIsReportedWithThePictureOnBothRoads) {
    const std::string longName = std::string(240, 'h') + "_harbour";
    std::vector<std::string> sources;
    entries.clear();
    for (const char* sub : {"a", "b"}) {
        std::filesystem::create_directories(temp.path + "/" + sub);
        sources.push_back(temp.path + "/" + sub + "/" + longName + ".png");
        ASSERT_TRUE(cv::imwrite(sources.back(), PaintPicture(48, 32, 3, sub[0])));
        auto resource = LoadPicture(sources.back());
        ASSERT_NE(resource, nullptr);
        entries.push_back(MakeEntry(resource));
    }
    const std::string composed = ExpectedName(sources[0], 0);
    ASSERT_GT(composed.size(), 255u);
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "rendering");
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        Start(fast, 0);
        ASSERT_TRUE(reports->WaitCodes(1, 60s));
        EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{NoError});
        const auto written = AllFiles(out);
        ASSERT_EQ(written.size(), 2u) << ::testing::PrintToString(written);
        const auto told = reports->Shortenings();
        ASSERT_EQ(told.size(), 2u);
        std::set<std::string> toldFiles;
        for (size_t i = 0; i < told.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(told[i][0], sources[i]);
            EXPECT_EQ(told[i][1], composed);
            const std::filesystem::path file(told[i][2]);
            EXPECT_EQ(file.parent_path(), std::filesystem::path(out));
            EXPECT_TRUE(std::filesystem::is_regular_file(file)) << told[i][2];
            EXPECT_LE(file.filename().string().size(), 255u);
            // Only the end of the stem went.
            EXPECT_EQ(composed.compare(0, 200, file.filename().string(), 0, 200), 0) << file.filename();
            EXPECT_TRUE(ReadWithPil(file.string()).ok) << told[i][2];
            toldFiles.insert(file.filename().string());
        }
        EXPECT_EQ(toldFiles, std::set<std::string>(written.begin(), written.end()));
        const auto kept = engine->getShortenings();
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[1].source, sources[1]);
        EXPECT_EQ(kept[1].writtenPath, told[1][2]);
        engine.reset();
    }
}

// A source deleted after its picture was made (the picture may come from the store) is skipped and
// named, the same on both roads, never written without its EXIF and density.
TEST_F(ExportFailures, ASourceDeletedAfterItsPictureWasMadeIsSkippedNotWrittenWithoutItsExif) {
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "rendering");
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        entries.clear();
        paths.clear();
        for (int i = 0; i < 3; ++i) {
            const std::string path = temp.path + "/photo" + std::to_string(i) + ".jpg";
            WriteJpegWithExif(path, PaintPicture(48, 32, 3, i), 1);
            auto resource = LoadPicture(path);
            ASSERT_NE(resource, nullptr);
            entries.push_back(MakeEntry(resource));
            paths.push_back(path);
        }
        Prepare(fast, 0);
        // The output's path is announced once its picture is made (the fast road: as the
        // enhancement reports progress on it; the rendering road: when the writer takes it).
        const std::string doomed = out + "/" + ExpectedName(paths[1], 0);
        engine->setExportInfoUpdataCallback([&](const std::shared_ptr<Cell>&, const std::string& path,
                                                const PairF&, const std::pair<int, int>&) {
            if (path == doomed) std::filesystem::remove(paths[1]);
        });
        ASSERT_TRUE(engine->start());
        ASSERT_TRUE(reports->WaitCodes(1, 60s));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{SourcesMissing});
        EXPECT_EQ(reports->Failures(),
                  (std::vector<std::pair<std::string, PictureOutputError>>{{paths[1], SourceNotFound}}));
        EXPECT_EQ(engine->getMissingFiles(), std::vector<std::string>{paths[1]});
        const auto written = AllFiles(out);
        EXPECT_EQ(written, (std::vector<std::string>{ExpectedName(paths[0], 0), ExpectedName(paths[2], 0)}));
        for (const auto& name : written) {
            const auto tags = ExifToolTags(out + "/" + name);
            EXPECT_TRUE(tags.count("GPSLatitude")) << name << ": " << ::testing::PrintToString(tags);
            EXPECT_EQ(tags.count("XResolution") ? tags.at("XResolution") : "", "300") << name;
        }
        engine.reset();
    }
}

TEST_F(ExportFailures, HiddenEntriesAreSkippedWithoutAWord) {
    MakeFolderOf(3);
    auto folder = std::dynamic_pointer_cast<LocalResourceFolder>(entries[0]);
    folder->GetCells().at(1)->SetVisible(false, false);
    Start(true, 0);
    ASSERT_TRUE(reports->WaitCodes(1));
    EXPECT_EQ(reports->Codes(), std::vector<PictureOutputError>{NoError});
    EXPECT_EQ(ListFiles(out + "/Set").size(), 2u);
    EXPECT_TRUE(engine->getMissingFiles().empty());
    EXPECT_FALSE(log.Contains("file not exist"));
}

}  // namespace

namespace {

// ---- exports in a process of their own: killed part way, writes that fail, the temporary folder ----

// What a run of pm_export_child gave: how it ended, and its output lines.
struct ChildRun {
    bool exited = false;
    int status = -1;
    int signal = 0;
    std::string output;
    // "failed <code> <source>" lines, as (source, code).
    std::vector<std::pair<std::string, int>> Failures() const {
        std::vector<std::pair<std::string, int>> found;
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("failed ", 0) != 0) continue;
            const size_t blank = line.find(' ', 7);
            if (blank == std::string::npos) continue;
            found.emplace_back(line.substr(blank + 1), std::stoi(line.substr(7, blank - 7)));
        }
        return found;
    }
};

// Runs the export child with `arguments`. A file size limit (bytes, 0 for none) meets the child's
// first write beyond it: with `failWrites` that write fails (EFBIG, as on a full disk), else the
// child is killed by SIGXFSZ right there. `environment` entries are added, `removed` names dropped.
ChildRun RunExportChild(const std::vector<std::string>& arguments, rlim_t fileLimit, bool failWrites,
                        const std::vector<std::string>& environment = {},
                        const std::vector<std::string>& removed = {}) {
    const std::string program = PM_TEST_BIN_DIR "/pm_export_child";
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // Everything the child needs is made before the fork: only system calls follow it.
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (std::find(removed.begin(), removed.end(), name) == removed.end()) env.push_back(text);
    }
    // The size limit is for the export's files: no shader cache, and no cache folder at all for a
    // font cache or anything else to be written to (a path below a file can never be made).
    env.push_back("MESA_SHADER_CACHE_DISABLE=true");
    if (std::find(removed.begin(), removed.end(), "XDG_CACHE_HOME") == removed.end()) {
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [](const std::string& e) { return e.rfind("XDG_CACHE_HOME=", 0) == 0; }),
                  env.end());
        env.push_back("XDG_CACHE_HOME=/dev/null/no-cache");
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int fds[2];
    ChildRun run;
    if (::pipe2(fds, O_CLOEXEC) != 0) return run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (fileLimit > 0) {
            const rlimit size{fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        ::signal(SIGXFSZ, failWrites ? SIG_IGN : SIG_DFL);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.output.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

// Files under final names (not the export's temporaries) below `folder`, relative to it.
std::vector<std::string> FinalFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& name : AllFiles(folder))
        if (!ExportFile::IsTemporaryName(std::filesystem::path(name).filename().string()))
            names.push_back(name);
    return names;
}

std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& name : AllFiles(folder))
        if (ExportFile::IsTemporaryName(std::filesystem::path(name).filename().string()))
            names.push_back(name);
    return names;
}

// Two pictures exported from a process of their own, by road and format: a JPEG turned by EXIF
// (with GPS, a date and 300 dpi) and a larger PNG at 96 dpi, written in that order.
class ExportInAChild : public ::testing::TestWithParam<std::tuple<bool, int>> {
protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        first = temp.path + "/turned.jpg";
        WriteJpegWithExif(first, PaintPicture(96, 64, 3, 1), 6);
        second = temp.path + "/wide.png";
        // Grain, so that the second export outgrows the first by far whatever the model makes of
        // smooth areas (the kill points below are placed by the two files' sizes).
        cv::Mat wide = PaintPicture(200, 150, 3, 2);
        cv::Mat grain(wide.size(), CV_8UC3);
        cv::RNG(7).fill(grain, cv::RNG::UNIFORM, 0, 48);
        wide += grain;
        ASSERT_TRUE(WritePngWithDpi(second, wide, 96));
        fast = std::get<0>(GetParam());
        format = std::get<1>(GetParam());
        // The names the child's parts {0, 2, 3} give at ratio 2.
        for (const std::string& source : {first, second}) {
            ExportNameInfo info;
            info.setNameOriginal(std::filesystem::path(source).stem().string());
            info.setNameStyle("smooth");
            info.setNameScale(SRSScale::FromRatio(2));
            names.push_back(info.GenerateExportName({OriginalName, AIModel, Upscale}) +
                            (format == 0 ? ".jpeg" : ".png"));
        }
        std::sort(names.begin(), names.end());
    }
    ChildRun Export(const std::string& folder, rlim_t fileLimit = 0, bool failWrites = false) {
        std::filesystem::create_directories(folder);
        return RunExportChild({folder, fast ? "1" : "0", std::to_string(format), first, second}, fileLimit,
                              failWrites);
    }
    // Every file under a final name decodes completely, at the size of its picture.
    void CheckWhole(const std::string& folder) {
        for (const auto& name : FinalFiles(folder)) {
            const PilInfo info = ReadWithPil(folder + "/" + name);
            EXPECT_TRUE(info.ok) << folder << "/" << name << ": " << info.output;
            const bool turned = name.rfind("turned", 0) == 0;
            EXPECT_EQ(info.width, turned ? 128 : 400) << name;
            EXPECT_EQ(info.height, turned ? 192 : 300) << name;
        }
    }

    testsupport::TempFolder temp;
    std::string first;
    std::string second;
    bool fast = false;
    int format = 0;
    std::vector<std::string> names;
};

std::string RoadName(const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
    return std::string(std::get<0>(info.param) ? "Fast" : "Rendering") +
           (std::get<1>(info.param) == 0 ? "Jpeg" : "Png");
}

// A kill at any point of a write leaves under final names only files that decode completely; the
// next export into the folder removes what the killed one left and writes the plain names again.
TEST_P(ExportInAChild, AKillAtAnyPointOfAWriteLeavesOnlyWholeFilesUnderFinalNames) {
    const std::string reference = temp.path + "/reference";
    const ChildRun whole = Export(reference);
    ASSERT_TRUE(whole.exited && whole.status == 0) << whole.output;
    ASSERT_EQ(FinalFiles(reference), names);
    const auto size = [&](const char* stem) {
        for (const auto& name : names)
            if (name.rfind(stem, 0) == 0)
                return static_cast<rlim_t>(std::filesystem::file_size(reference + "/" + name));
        return rlim_t(0);
    };
    const rlim_t firstSize = size("turned");
    const rlim_t secondSize = size("wide");
    ASSERT_GT(secondSize, firstSize + 256) << "the second picture must outgrow the first";
    // The first write; the middle of the first file; just before its end (a JPEG's EXIF segment
    // and its last rows); the middle of the second file, the first one complete.
    const std::vector<rlim_t> points{1, firstSize / 2, firstSize - 32, (firstSize + secondSize) / 2};
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE("killed at byte " + std::to_string(points[i]));
        const std::string folder = temp.path + "/killed" + std::to_string(i);
        const ChildRun killed = Export(folder, points[i]);
        ASSERT_EQ(killed.signal, SIGXFSZ) << "the child was not killed in a write: " << killed.output;
        CheckWhole(folder);
        const auto left = FinalFiles(folder);
        EXPECT_EQ(left.size(), i + 1 == points.size() ? 1u : 0u) << ::testing::PrintToString(left);
        // The next export into the folder: the plain names, nothing of the killed run left over.
        const ChildRun again = Export(folder);
        ASSERT_TRUE(again.exited && again.status == 0) << again.output;
        if (i + 1 < points.size()) {
            EXPECT_EQ(FinalFiles(folder), names);
        } else {
            // The first picture of the killed run stands; the second takes its plain name now.
            EXPECT_EQ(FinalFiles(folder).size(), 3u) << ::testing::PrintToString(FinalFiles(folder));
        }
        EXPECT_TRUE(TemporaryFiles(folder).empty()) << ::testing::PrintToString(TemporaryFiles(folder));
        CheckWhole(folder);
    }
    // EXIF and density kept, as another reader sees them: the turned JPEG upright with its GPS, date
    // and 300 dpi; the PNG's 96 dpi (3780 pixels per metre) still 96 dpi, not 37 per centimetre.
    const auto turned = ExifToolTags(reference + "/" + names[0]);
    EXPECT_EQ(turned.count("Orientation") ? turned.at("Orientation") : "", "1")
        << ::testing::PrintToString(turned);
    EXPECT_EQ(turned.count("DateTimeOriginal") ? turned.at("DateTimeOriginal") : "", "2024:01:31 23:59:59");
    EXPECT_TRUE(turned.count("GPSLatitude")) << ::testing::PrintToString(turned);
    EXPECT_EQ(turned.count("XResolution") ? turned.at("XResolution") : "", "300");
    EXPECT_EQ(turned.count("ResolutionUnit") ? turned.at("ResolutionUnit") : "", "2");
    const auto wide = ExifToolTags(reference + "/" + names[1]);
    EXPECT_EQ(wide.count("XResolution") ? wide.at("XResolution") : "", "96")
        << ::testing::PrintToString(wide);
    EXPECT_EQ(wide.count("ResolutionUnit") ? wide.at("ResolutionUnit") : "", "2");
}

// A write that fails (the disk full, here a file size limit) names the picture; its file is gone,
// temporary included, the picture written before it stays, and the run ends as one that went
// through with pictures not exported.
TEST_P(ExportInAChild, AWriteThatFailsNamesThePictureAndKeepsTheOneBefore) {
    const std::string reference = temp.path + "/reference";
    const ChildRun whole = Export(reference);
    ASSERT_TRUE(whole.exited && whole.status == 0) << whole.output;
    ASSERT_EQ(FinalFiles(reference), names);
    const rlim_t secondSize = std::filesystem::file_size(reference + "/" + names[1]);
    // Short of the second file's end: past its pixels, in what a rewrite for the EXIF block adds.
    const std::string folder = temp.path + "/full";
    const ChildRun full = Export(folder, secondSize - 32, true);
    ASSERT_TRUE(full.exited) << full.output;
    EXPECT_EQ(full.status, PicturesSkipped) << full.output;
    EXPECT_EQ(full.Failures(), (std::vector<std::pair<std::string, int>>{{second, SaveFailed}}))
        << full.output;
    EXPECT_EQ(FinalFiles(folder), std::vector<std::string>{names[0]});
    EXPECT_TRUE(TemporaryFiles(folder).empty()) << ::testing::PrintToString(TemporaryFiles(folder));
    CheckWhole(folder);
}

// Writes that fail do not end the batch: every picture whose file does not fit is named, every one
// that fits is written, and the run ends as one that went through (it stopped at the first failed
// write, naming only that picture and neither writing nor naming the rest).
TEST_P(ExportInAChild, WritesThatFailNameEveryPictureNotExportedAndTheRestAreWritten) {
    // Small and large (grainy) pictures in turn; the limit lets only the small files through.
    std::vector<std::string> pictures;
    for (int i = 0; i < 4; ++i) {
        const bool large = i % 2 == 1;
        const std::string path = temp.path + (large ? "/large" : "/small") + std::to_string(i) + ".png";
        cv::Mat picture = PaintPicture(large ? 200 : 48, large ? 150 : 32, 3, i);
        if (large) {
            cv::Mat grain(picture.size(), CV_8UC3);
            cv::RNG(i).fill(grain, cv::RNG::UNIFORM, 0, 64);
            picture += grain;
        }
        ASSERT_TRUE(cv::imwrite(path, picture));
        pictures.push_back(path);
    }
    const auto exportInto = [&](const std::string& folder, rlim_t limit) {
        std::filesystem::create_directories(folder);
        std::vector<std::string> arguments{folder, fast ? "1" : "0", std::to_string(format)};
        arguments.insert(arguments.end(), pictures.begin(), pictures.end());
        return RunExportChild(arguments, limit, limit > 0);
    };
    const std::string reference = temp.path + "/reference";
    const ChildRun whole = exportInto(reference, 0);
    ASSERT_TRUE(whole.exited && whole.status == 0) << whole.output;
    uintmax_t smallest = UINTMAX_MAX, smallMax = 0;
    for (const auto& name : FinalFiles(reference)) {
        const uintmax_t size = std::filesystem::file_size(reference + "/" + name);
        if (name.rfind("large", 0) == 0) smallest = std::min(smallest, size);
        if (name.rfind("small", 0) == 0) smallMax = std::max(smallMax, size);
    }
    ASSERT_GT(smallest, smallMax + 1024) << "the large pictures must outgrow the small ones";
    const std::string folder = temp.path + "/full";
    const ChildRun full = exportInto(folder, static_cast<rlim_t>((smallest + smallMax) / 2));
    ASSERT_TRUE(full.exited) << full.output;
    EXPECT_EQ(full.status, PicturesSkipped) << full.output;
    EXPECT_EQ(full.Failures(),
              (std::vector<std::pair<std::string, int>>{{pictures[1], SaveFailed}, {pictures[3], SaveFailed}}))
        << full.output;
    std::vector<std::string> small;
    for (const auto& name : FinalFiles(reference))
        if (name.rfind("small", 0) == 0) small.push_back(name);
    EXPECT_EQ(FinalFiles(folder), small);
    EXPECT_TRUE(TemporaryFiles(folder).empty()) << ::testing::PrintToString(TemporaryFiles(folder));
    for (const auto& name : FinalFiles(folder)) {
        const PilInfo info = ReadWithPil(folder + "/" + name);
        EXPECT_TRUE(info.ok) << name << ": " << info.output;
        EXPECT_EQ(info.width, 96) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, ExportInAChild,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1)), RoadName);

// The bundled ONNX Runtime's telemetry layer wrote an empty mat-debug-<pid>.log into the temporary
// folder of every process that made a runtime environment, and kept a device id and a growing
// SQLite store under the user's cache folder (Microsoft/DeveloperTools/.onnxruntime); an export
// leaves neither now.
TEST(ExportRuntime, AnExportLeavesNoRuntimeTelemetryFiles) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    testsupport::TempFolder temp;
    const std::string tmp = temp.path + "/tmp";
    const std::string home = temp.path + "/home";
    std::filesystem::create_directories(tmp);
    std::filesystem::create_directories(home + "/.cache");
    const std::string source = temp.path + "/p.png";
    ASSERT_TRUE(cv::imwrite(source, PaintPicture(48, 32, 3, 1)));
    const std::string out = temp.path + "/out";
    std::filesystem::create_directories(out);
    const ChildRun run =
        RunExportChild({out, "1", "1", source}, 0, false,
                       {"TMPDIR=" + tmp, "HOME=" + home, "XDG_CACHE_HOME=" + home + "/.cache"},
                       {"TMPDIR", "HOME", "XDG_CACHE_HOME", "ORT_DISABLE_TELEMETRY"});
    ASSERT_TRUE(run.exited && run.status == 0) << run.output;
    ASSERT_EQ(FinalFiles(out).size(), 1u);
    std::vector<std::string> left;
    for (const auto& folder : {tmp, home})
        for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
            const std::string path = item.path().string();
            if (path.find("mat-debug") != std::string::npos ||
                path.find("onnxruntime") != std::string::npos || path.find("Microsoft") != std::string::npos)
                left.push_back(path);
        }
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
}

}  // namespace
