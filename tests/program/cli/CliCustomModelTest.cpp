// pixelmend-cli with a user's own ONNX model: --model enhances a picture by the model's scale (the
// output read back by PIL), an unusable model ends with exit code 2 and its reason, and --style names
// a model of the window's list (onnx.config, written here by Python) until its file changes.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/program/cli/CliProcess.h"
#include "tests/foundation/utils/FileTestSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kCli = PM_CLI_PROGRAM;

class CliCustomModel : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string command = std::string(PM_PYTHON3) + " " + PM_CUSTOM_MODEL_SCRIPT + " " +
                                    folder.path + " nchw_rgb_255_x2 nhwc_bgr_255_x4 two_inputs four_channels";
        ASSERT_EQ(std::system(command.c_str()), 0);
        cv::Mat picture(48, 64, CV_8UC3);
        cv::RNG rng(5);
        rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(picture, picture, cv::Size(5, 5), 1.5);
        ASSERT_TRUE(cv::imwrite(folder / "in.png", picture));
    }

    int Run(const std::vector<std::string>& extra, std::string& output, std::string& errors) {
        std::vector<std::string> arguments{"enhance",      folder / "in.png", "-o",
                                           folder / "out", "--data-dir",      folder / "data"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return CliProcess::Run(kCli, arguments, output, errors);
    }

    // PIL's reading of the one output: "width height 1" when its mean difference to PIL's nearest
    // enlargement of the source stays below `limit` levels in every channel (the models are nearest
    // taps with small weights around them), else "width height 0".
    std::string ReadBack(int scale, int limit = 12) {
        std::vector<fs::path> outputs;
        // (Beside the picture lies the run's manifest.)
        for (const auto& entry : fs::directory_iterator(folder / "out"))
            if (entry.path().extension() == ".png") outputs.push_back(entry.path());
        if (outputs.size() != 1) return "outputs: " + std::to_string(outputs.size());
        const std::string script =
            "import sys\n"
            "from PIL import Image, ImageChops, ImageStat\n"
            "out = Image.open(sys.argv[1]).convert('RGB')\n"
            "src = Image.open(sys.argv[2]).convert('RGB')\n"
            "near = src.resize((src.width * int(sys.argv[3]), src.height * int(sys.argv[3])), "
            "Image.NEAREST)\n"
            "d = ImageStat.Stat(ImageChops.difference(out, near)).mean if out.size == near.size else [999]\n"
            "print(out.width, out.height, int(max(d) < int(sys.argv[4])))\n";
        std::string said;
        std::string complaints;
        EXPECT_EQ(CliProcess::Run(PM_PYTHON3,
                                  {"-c", script, outputs.front().string(), folder / "in.png",
                                   std::to_string(scale), std::to_string(limit)},
                                  said, complaints),
                  0)
            << complaints;
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
        return said;
    }

    testsupport::TempFolder folder;
};

TEST_F(CliCustomModel, AModelFileEnhancesByItsOwnScale) {
    std::string output;
    std::string errors;
    ASSERT_EQ(Run({"--model", folder / "nchw_rgb_255_x2.onnx"}, output, errors), 0) << errors << output;
    EXPECT_EQ(ReadBack(2), "128 96 1");
    fs::remove_all(folder / "out");
    // An x4 model of other conventions (its red channel has a gain of 0.8: about 25 levels off).
    ASSERT_EQ(Run({"--model", folder / "nhwc_bgr_255_x4.onnx", "--scale", "4"}, output, errors), 0) << errors;
    EXPECT_EQ(ReadBack(4, 40), "256 192 1");
    fs::remove_all(folder / "out");
    // An x2 model for x4: two passes of it, as the plan chains a scale.
    ASSERT_EQ(Run({"--model", folder / "nchw_rgb_255_x2.onnx", "--scale", "4", "--json"}, output, errors), 0)
        << errors;
    EXPECT_EQ(ReadBack(4, 20), "256 192 1");
}

TEST_F(CliCustomModel, AnUnusableModelEndsWithItsReason) {
    struct Case {
        std::string file;
        const char* words;
    };
    const Case cases[] = {
        {folder / "two_inputs.onnx", "2 inputs"},
        {folder / "four_channels.onnx", "takes 4 channels"},
        {folder / "in.png", "not an ONNX model"},
        {folder / "absent.onnx", "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string output;
        std::string errors;
        EXPECT_EQ(Run({"--model", c.file}, output, errors), 2);
        EXPECT_NE(errors.find(c.words), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(folder / "out") && !fs::is_empty(folder / "out"));
    }
    std::string output;
    std::string errors;
    EXPECT_EQ(Run({"--model", folder / "two_inputs.onnx", "--style", "photo"}, output, errors), 2);
}

TEST_F(CliCustomModel, AListedModelIsAStyleUntilItsFileChanges) {
    // The list as the window writes it, made by Python with hashlib's digest of the file.
    const std::string list = folder / "data/CommomModel/super_resolution/custom/onnx.config";
    const std::string model = folder / "nchw_rgb_255_x2.onnx";
    const std::string script =
        "import sys, json, hashlib, os\n"
        "digest = hashlib.sha256(open(sys.argv[2], 'rb').read()).hexdigest()\n"
        "os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)\n"
        "json.dump({'arguments': {'options': ['style', 'scale'], 'style': ['Mine'], 'scale': ['x2']},\n"
        "           'models': {'Mine_x2': [sys.argv[2], digest]},\n"
        "           'custom': {'Mine_x2': {'name': 'Mine', 'sha256': digest, 'scale': 2, 'layout': 'NCHW',\n"
        "                      'type': 'float32', 'range': '0..255', 'order': 'RGB', 'reach': 1}}},\n"
        "          open(sys.argv[1], 'w'))\n";
    std::string said;
    std::string complaints;
    ASSERT_EQ(CliProcess::Run(PM_PYTHON3, {"-c", script, list, model}, said, complaints), 0) << complaints;

    std::string output;
    std::string errors;
    ASSERT_EQ(Run({"--style", "Mine"}, output, errors), 0) << errors;
    EXPECT_EQ(ReadBack(2), "128 96 1");
    fs::remove_all(folder / "out");

    std::ofstream(model, std::ios::binary | std::ios::app) << "changed";
    EXPECT_EQ(Run({"--style", "Mine"}, output, errors), 2);
    EXPECT_NE(errors.find("has changed since it was added"), std::string::npos) << errors;
}

}  // namespace
