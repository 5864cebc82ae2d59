// A text block as "Add Text" makes it, exported through both roads of the batch export engine (the
// player's single export and the group export) to JPEG and PNG on the CPU with the shipped x2
// model: each file is compared by PIL with the same export without the text. The title must be
// drawn over the enlarged picture in the middle, and the rest of the picture must stay as it was.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/host/export/ExportPictures.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/gl/frames/CVFrame.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/pipeline/player/ImageAIProcessor.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/host/resources/ProjectResource.h"
#include "tests/host/export/ExportTestSupport.h"
#include "tests/inference/imageai/ImageAITestSupport.h"
#include "tests/pipeline/player/StoreTestSupport.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/effects/Text/TextStyleFixture.h"
#include "tests/foundation/utils/FileTestSupport.h"

using namespace std::chrono_literals;
using namespace exporttest;

namespace {

// How two decoded pictures of one size differ, as PIL and NumPy see them: the box of the pixels
// that differ by more than `strong` levels in some channel, how many they are, and the mean
// difference of the pixels more than `margin` pixels outside that box.
struct Difference {
    bool ok = false;
    int width = 0;
    int height = 0;
    int changed = 0;
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    double outsideMean = -1;
    std::string output;
};

// Runs a PIL script (written once per process, as test programs run side by side) with its
// arguments; what it printed, errors included.
std::string RunPilScript(const std::string& tag, const char* script, const std::string& arguments) {
    const std::string path =
        (std::filesystem::temp_directory_path() / (tag + std::to_string(::getpid()) + ".py")).string();
    {
        std::ofstream out(path);
        out << script;
    }
    std::string output;
    FILE* pipe = popen(("/usr/bin/python3 '" + path + "' " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
    return output;
}

Difference CompareWithPil(const std::string& with, const std::string& without, int strong, int margin) {
    static const char* const kScript = R"PY(
import sys
import numpy as np
from PIL import Image
a = Image.open(sys.argv[1]); a.load()
b = Image.open(sys.argv[2]); b.load()
if a.size != b.size or a.mode != b.mode:
    print("mismatch", a.size, a.mode, b.size, b.mode)
    sys.exit(0)
strong, margin = int(sys.argv[3]), int(sys.argv[4])
x = np.asarray(a.convert("RGB"), dtype=np.int32)
y = np.asarray(b.convert("RGB"), dtype=np.int32)
d = np.abs(x - y).max(axis=2)
rows, cols = np.nonzero(d > strong)
h, w = d.shape
if len(rows) == 0:
    print(w, h, 0, 0, 0, 0, 0, float(d.mean()))
    sys.exit(0)
l, t, r, bt = int(cols.min()), int(rows.min()), int(cols.max()) + 1, int(rows.max()) + 1
mask = np.ones(d.shape, dtype=bool)
mask[max(0, t - margin):min(h, bt + margin), max(0, l - margin):min(w, r + margin)] = False
outside = float(np.abs(x - y)[mask].mean()) if mask.any() else 0.0
print(w, h, len(rows), l, t, r, bt, outside)
)PY";
    Difference result;
    result.output = RunPilScript(
        "pm_text_pil_", kScript,
        "'" + with + "' '" + without + "' " + std::to_string(strong) + " " + std::to_string(margin));
    std::istringstream words(result.output);
    result.ok = static_cast<bool>(words >> result.width >> result.height >> result.changed >> result.left >>
                                  result.top >> result.right >> result.bottom >> result.outsideMean);
    return result;
}

// The box of the pixels PIL reads as near white in every channel (the white title over a picture
// darkened to half its levels), as fractions of the picture's width and height.
struct BrightBox {
    bool ok = false;
    int width = 0;
    int height = 0;
    double left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    std::string output;
};

BrightBox BrightBoxWithPil(const std::string& path) {
    static const char* const kScript = R"PY(
import sys
import numpy as np
from PIL import Image
a = Image.open(sys.argv[1]); a.load()
x = np.asarray(a.convert("RGB"), dtype=np.int32)
rows, cols = np.nonzero(x.min(axis=2) > 190)
h, w = x.shape[:2]
if len(rows) == 0:
    print("none", w, h)
    sys.exit(0)
print(w, h, cols.min() / w, rows.min() / h, (cols.max() + 1) / w, (rows.max() + 1) / h)
)PY";
    BrightBox result;
    result.output = RunPilScript("pm_text_box_", kScript, "'" + path + "'");
    std::istringstream words(result.output);
    result.ok = static_cast<bool>(words >> result.width >> result.height >> result.left >> result.top >>
                                  result.right >> result.bottom);
    return result;
}

class TextOverlayExport : public ::testing::TestWithParam<std::tuple<bool, int>> {
protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        UseShippedModels();
        storetest::Settings().SetString("STORAGED_IMAGE_PATH", temp.path + "/cache");
        std::filesystem::create_directories(temp.path + "/cache");
        // The built-in title of the shipped text styles, as the program's text plug-in makes it:
        // "Title" in white in the middle of the picture.
        textHost = std::make_unique<texteffecttest::FakeTextHost>(std::vector<texteffecttest::StyleItem>{});
        ASSERT_TRUE(textHost->InitWithTitleOf(PM_SHIPPED_TEXT_STYLES_DIR));
        ASSERT_EQ(textHost->registrations.size(), 1u);
        ASSERT_NE(GetBuiltinTextResource(), nullptr);
        player = std::make_unique<PlayerZELQ>(nullptr, nullptr, nullptr, nullptr, nullptr);

        // A darkened painted picture: the white title stands out wherever it is drawn.
        source = temp.path + "/photo.png";
        cv::Mat picture = PaintPicture(240, 160, 3, 1) * 0.5;
        ASSERT_TRUE(cv::imwrite(source, picture));
        auto resource = LoadPicture(source);
        ASSERT_NE(resource, nullptr);
        entries = {MakeEntry(resource)};
    }
    void TearDown() override {
        player.reset();
        SetBuiltinTextResource(nullptr);
        storetest::Settings().SetString("STORAGED_IMAGE_PATH", "");
    }

    // One export run of the picture into `folder`; the path of its one file.
    std::string Export(const std::string& folder, bool fast, int format,
                       const std::shared_ptr<ExportPictures::BlockList>& blocks, int ratio = 2) {
        std::filesystem::create_directories(folder);
        ExportPictures engine;
        std::mutex mutex;
        std::condition_variable condition;
        std::vector<PictureOutputError> codes;
        engine.setFinshCallback([&](const PictureOutputError& code) {
            std::lock_guard<std::mutex> lock(mutex);
            codes.push_back(code);
            condition.notify_all();
        });
        engine.setProcessCallback([](const double&) {});
        engine.setExportInfoUpdataCallback([](const std::shared_ptr<Cell>&, const std::string&, const PairF&,
                                              const std::pair<int, int>&) {});
        engine.setModelDownloadCallback([](std::vector<ModelKey>) { return true; });
        engine.setPlayer(player.get());
        engine.setOutputPath(folder);
        engine.setGpuIndex(-1);
        engine.setMemory(RoomyMemory());
        engine.setStyle("smooth");
        engine.setTargetScaleRatio(SRSScale::FromRatio(ratio));
        engine.setBlocks(blocks);
        engine.setOptionList({0, 2, 3});
        engine.setFormat(format);
        engine.setFastExport(fast);
        engine.setResources(entries);
        imageaitest::LogCapture log;
        EXPECT_TRUE(engine.start());
        bool ended = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ended = condition.wait_for(lock, 180s, [&] { return !codes.empty(); });
        }
        EXPECT_TRUE(ended) << "the export never ended";
        EXPECT_EQ(codes, std::vector<PictureOutputError>{NoError});
        const auto files = ListFiles(folder);
        if (files.size() != 1u || codes != std::vector<PictureOutputError>{NoError}) {
            for (const auto& line : log.Messages(LOGLEVEL_WARN)) std::cerr << "WARN " << line << "\n";
            for (const auto& line : log.Messages(LOGLEVEL_ERROR)) std::cerr << "ERROR " << line << "\n";
        }
        EXPECT_EQ(files.size(), 1u) << ::testing::PrintToString(files);
        return files.empty() ? std::string() : folder + "/" + files.front();
    }

    testsupport::TempFolder temp;
    std::unique_ptr<texteffecttest::FakeTextHost> textHost;
    std::unique_ptr<PlayerZELQ> player;
    std::string source;
    std::vector<std::shared_ptr<Cell>> entries;
};

TEST_P(TextOverlayExport, TheTitleIsDrawnOverTheEnlargedPictureAndNowhereElse) {
    const auto [fast, format] = GetParam();
    const std::string plain =
        Export(temp.path + "/plain", fast, format, std::make_shared<ExportPictures::BlockList>());
    auto blocks = std::make_shared<ExportPictures::BlockList>();
    blocks->push_back(player->CreateTextBlock());
    ASSERT_NE(blocks->front(), nullptr);
    const std::string titled = Export(temp.path + "/titled", fast, format, blocks);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(titled.empty());
    // Original name, model and scale: the title changes the picture, not what the file is called.
    const std::string name = std::string("photo_Smooth_x2") + (format == 0 ? ".jpeg" : ".png");
    EXPECT_EQ(std::filesystem::path(plain).filename().string(), name);
    EXPECT_EQ(std::filesystem::path(titled).filename().string(), name);

    // Kept for a look: the titled file of each road and format.
    const std::string kept = std::string(PM_TEST_OUTPUT_DIR) + "/textexport";
    std::filesystem::create_directories(kept);
    std::filesystem::copy_file(titled,
                               kept + "/" + (fast ? "fast" : "rendering") + (format == 0 ? ".jpeg" : ".png"),
                               std::filesystem::copy_options::overwrite_existing);

    const PilInfo info = ReadWithPil(titled);
    ASSERT_TRUE(info.ok) << info.output;
    EXPECT_EQ(info.format, format == 0 ? "JPEG" : "PNG");
    EXPECT_EQ(info.mode, "RGB");
    EXPECT_EQ(info.width, 480);
    EXPECT_EQ(info.height, 320);

    // JPEG blocks around the letters change a little too: 16 pixels of slack, and a level of noise.
    const Difference difference = CompareWithPil(titled, plain, 64, 16);
    ASSERT_TRUE(difference.ok) << difference.output;
    RecordProperty("changed", difference.changed);
    // White letters: a good share of the box around them is far brighter than the picture.
    ASSERT_GT(difference.changed, 400) << "no title in the exported picture";
    const int boxWidth = difference.right - difference.left;
    const int boxHeight = difference.bottom - difference.top;
    EXPECT_GT(difference.changed, boxWidth * boxHeight / 10) << difference.output;
    // The title sits in the middle, clear of the picture's edges.
    EXPECT_NEAR((difference.left + difference.right) / 2.0, 240, 48) << difference.output;
    EXPECT_NEAR((difference.top + difference.bottom) / 2.0, 160, 48) << difference.output;
    EXPECT_GT(difference.left, 0);
    EXPECT_LT(difference.right, 480);
    EXPECT_LT(boxWidth, 480 * 9 / 10);
    EXPECT_LT(boxHeight, 320 * 3 / 4);
    // Everywhere else the picture is the plain enlargement.
    EXPECT_LT(difference.outsideMean, format == 0 ? 1.0 : 0.01) << difference.output;
}

// A title is part of the picture's composition: the same text over the same picture enlarged x2
// and x4 covers the same share of the picture in the same place, so changing the upscale after
// placing a text neither shrinks it nor moves it (the text is drawn at each output's resolution).
class TextOverlayUpscale : public TextOverlayExport {};

TEST_F(TextOverlayUpscale, TheTitleKeepsItsShareOfThePictureAtEveryUpscale) {
    auto blocks = std::make_shared<ExportPictures::BlockList>();
    blocks->push_back(player->CreateTextBlock());
    ASSERT_NE(blocks->front(), nullptr);
    BrightBox boxes[2];
    const int ratios[2] = {2, 4};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(ratios[i]);
        const std::string file =
            Export(temp.path + "/x" + std::to_string(ratios[i]), false, 1, blocks, ratios[i]);
        ASSERT_FALSE(file.empty());
        boxes[i] = BrightBoxWithPil(file);
        ASSERT_TRUE(boxes[i].ok) << boxes[i].output;
        EXPECT_EQ(boxes[i].width, 240 * ratios[i]);
        EXPECT_EQ(boxes[i].height, 160 * ratios[i]);
        // Clear of the edges: the whole title is in the picture.
        EXPECT_GT(boxes[i].left, 0.0) << boxes[i].output;
        EXPECT_GT(boxes[i].top, 0.0) << boxes[i].output;
        EXPECT_LT(boxes[i].right, 1.0) << boxes[i].output;
        EXPECT_LT(boxes[i].bottom, 1.0) << boxes[i].output;
    }
    // Two pixels of the smaller picture: the letters' edges are drawn anew at each resolution.
    const double slack = 2.0 / 480;
    EXPECT_NEAR(boxes[1].left, boxes[0].left, slack) << boxes[0].output << boxes[1].output;
    EXPECT_NEAR(boxes[1].right, boxes[0].right, slack) << boxes[0].output << boxes[1].output;
    EXPECT_NEAR(boxes[1].top, boxes[0].top, slack) << boxes[0].output << boxes[1].output;
    EXPECT_NEAR(boxes[1].bottom, boxes[0].bottom, slack) << boxes[0].output << boxes[1].output;
}

// A picture enlarged on the host may be larger than any texture: its text layers are drawn window
// by window. Windows of any size give what one upload of the whole picture gives: the same title in
// the same place, the same pixels to within rounding.
class TextInWindows : public CurrentDeviceTest {
protected:
    TextInWindows() : CurrentDeviceTest("TextInWindows") {}
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        CurrentDeviceTest::SetUp();
        textHost = std::make_unique<texteffecttest::FakeTextHost>(std::vector<texteffecttest::StyleItem>{});
        ASSERT_TRUE(textHost->InitWithTitleOf(PM_SHIPPED_TEXT_STYLES_DIR));
        player = std::make_unique<PlayerZELQ>(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        player.reset();
        SetBuiltinTextResource(nullptr);
        CurrentDeviceTest::TearDown();
    }
    std::unique_ptr<texteffecttest::FakeTextHost> textHost;
    std::unique_ptr<PlayerZELQ> player;
};

TEST_F(TextInWindows, WindowsDrawTheTitleAsOneUploadDoes) {
    auto blocks = std::make_shared<ExportPictures::BlockList>();
    blocks->push_back(player->CreateTextBlock());
    ASSERT_NE(blocks->front(), nullptr);
    const cv::Mat plain = PaintPicture(1800, 500, 3, 2) * 0.5;
    const auto frameOf = [&] { return CVFrame::Create(std::make_shared<cv::Mat>(plain.clone())); };
    GLEnvironment scope(device);
    auto whole = std::dynamic_pointer_cast<CVFrame>(ImageAIProcessor::RenderText(
        device, scope, blocks, true, frameOf(), PairF(0, 0), PairF(1, 1), ValueKey(1.0)));
    ASSERT_NE(whole, nullptr);
    const cv::Mat reference = *whole->GetMat();
    ASSERT_EQ(reference.size(), plain.size());
    cv::Mat titled = reference;
    if (reference.channels() == 4) cv::cvtColor(reference, titled, cv::COLOR_BGRA2BGR);
    cv::Mat changed;
    cv::absdiff(titled, plain, changed);
    cv::compare(changed.reshape(1), cv::Scalar(64), changed, cv::CMP_GT);
    const int titlePixels = cv::countNonZero(changed);
    ASSERT_GT(titlePixels, 400) << "no title on the whole picture";

    // Windows smaller than the title, of odd sizes, and one window with room to spare.
    for (int side : {300, 517, 1000, 4096}) {
        SCOPED_TRACE(side);
        auto source = frameOf();
        auto windows = ImageAIProcessor::RenderTextInWindows(device, blocks, source, side);
        ASSERT_NE(windows, nullptr);
        // The source is read, never drawn on: each window reads it as it was.
        EXPECT_EQ(cv::norm(*source->GetMat(), plain, cv::NORM_INF), 0.0);
        const cv::Mat drawn = *windows->GetMat();
        ASSERT_EQ(drawn.size(), reference.size());
        ASSERT_EQ(drawn.type(), reference.type());
        cv::Mat difference;
        cv::absdiff(drawn, reference, difference);
        cv::Mat far;
        cv::compare(difference.reshape(1), cv::Scalar(8), far, cv::CMP_GT);
        EXPECT_LE(cv::countNonZero(far), titlePixels / 100) << "the windows' title is not the whole one";
        EXPECT_LT(cv::mean(difference.reshape(1))[0], 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(BothRoadsBothFormats, TextOverlayExport,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
                             return std::string(std::get<0>(info.param) ? "Fast" : "Rendering") +
                                    (std::get<1>(info.param) == 0 ? "Jpeg" : "Png");
                         });

}  // namespace
