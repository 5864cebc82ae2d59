// bench_super_resolution's --output picture: the enlargement of the photograph as the program is
// meant to make it, checked against one run of the same model file on ONNX Runtime over the
// photograph's RGB pixels (the models take RGB; OpenCV reads and writes BGR).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <onnxruntime_cxx_api.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/foundation/utils/FileTestSupport.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The model over an RGB picture in one call, the output rounded to bytes (computed here), RGB.
cv::Mat WholeRun(const std::string& modelPath, const cv::Mat& rgb, int scale) {
    const std::string bytes = ReadFile(modelPath);
    Ort::Env environment(ORT_LOGGING_LEVEL_ERROR, "bench-output-test");
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(2);
    Ort::Session session(environment, bytes.data(), bytes.size(), options);
    Ort::AllocatorWithDefaultOptions allocator;
    Ort::AllocatedStringPtr inputName = session.GetInputNameAllocated(0, allocator);
    Ort::AllocatedStringPtr outputName = session.GetOutputNameAllocated(0, allocator);
    const int w = rgb.cols;
    const int h = rgb.rows;
    std::vector<float> planes(static_cast<size_t>(3 * w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                planes[static_cast<size_t>((k * h + y) * w + x)] =
                    static_cast<float>(rgb.at<cv::Vec3b>(y, x)[k] / 255.0);
    std::vector<float> output(planes.size() * static_cast<size_t>(scale * scale));
    const int64_t inShape[4] = {1, 3, h, w};
    const int64_t outShape[4] = {1, 3, static_cast<int64_t>(h) * scale, static_cast<int64_t>(w) * scale};
    Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    Ort::Value in = Ort::Value::CreateTensor<float>(memory, planes.data(), planes.size(), inShape, 4);
    Ort::Value out = Ort::Value::CreateTensor<float>(memory, output.data(), output.size(), outShape, 4);
    const char* inputs[] = {inputName.get()};
    const char* outputs[] = {outputName.get()};
    session.Run(Ort::RunOptions{nullptr}, inputs, &in, 1, outputs, &out, 1);
    const int ow = w * scale;
    const int oh = h * scale;
    cv::Mat result(oh, ow, CV_8UC3);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x)
            for (int k = 0; k < 3; ++k) {
                const double value =
                    static_cast<double>(output[static_cast<size_t>((k * oh + y) * ow + x)]) * 255.0;
                result.at<cv::Vec3b>(y, x)[k] =
                    static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
            }
    return result;
}

// A small photograph whose channels differ everywhere (red across, blue down, green in bands), so
// any exchange of channels shows; it fits one tile, so the pass runs the whole picture at once.
TEST(SuperResolutionBench, TheOutputPictureIsTheModelsEnlargementOfTheRgbPhotograph) {
    const testsupport::TempFolder folder;
    cv::Mat rgb(90, 120, CV_8UC3);
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x)
            rgb.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<uint8_t>(x * 2), static_cast<uint8_t>((x / 8 + y / 8) % 2 * 200 + 20),
                          static_cast<uint8_t>(y * 2 + 40));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    const std::string photo = folder / "photo.png";
    const std::string written = folder / "enlarged.png";
    ASSERT_TRUE(cv::imwrite(photo, bgr));
    for (int scale : {2, 4}) {
        SCOPED_TRACE(scale);
        const std::string model = std::string(PM_MODELS_DIR) + "/sr_x" + std::to_string(scale) + ".onnx";
        const std::string command = std::string(PM_TEST_BIN_DIR) + "/bench_super_resolution --image " +
                                    photo + " --model " + model + " --scale " + std::to_string(scale) +
                                    " --runs 2 --free-memory 20000 --output " + written + " > " +
                                    (folder / "out.txt") + " 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(folder / "out.txt");
        const cv::Mat enlarged = cv::imread(written, cv::IMREAD_COLOR);
        ASSERT_EQ(enlarged.size(), cv::Size(rgb.cols * scale, rgb.rows * scale));
        cv::Mat expected;
        cv::cvtColor(WholeRun(model, rgb, scale), expected, cv::COLOR_RGB2BGR);
        EXPECT_EQ(cv::norm(enlarged, expected, cv::NORM_INF), 0.0);
    }
}

// The work line of a graph that keeps some convolutions in float beside its int8 ones: both kinds
// are counted, each apart, and held against both peaks. The expected counts come from python3-onnx
// reading the same files (a convolution whose weight is an initializer runs in float; one whose
// weight comes through a DequantizeLinear of an initializer runs in int8).
TEST(SuperResolutionBench, TheWorkLineCountsInt8AndFloatConvolutionsApart) {
    const testsupport::TempFolder folder;
    const std::string script = folder / "count.py";
    {
        std::ofstream out(script);
        out << "import sys, onnx\n"
               "from math import prod\n"
               "g = onnx.load(sys.argv[1]).graph\n"
               "dims = {i.name: list(i.dims) for i in g.initializer}\n"
               "dq = {n.output[0]: n.input[0] for n in g.node if n.op_type == 'DequantizeLinear'}\n"
               "i8 = fp = 0\n"
               "for n in g.node:\n"
               "    if n.op_type != 'Conv': continue\n"
               "    w = n.input[1]\n"
               "    if w in dims: fp += prod(dims[w])\n"
               "    else: i8 += prod(dims[dq[w]])\n"
               "print(i8, fp)\n";
    }
    struct Case {
        const char* file;
        int scale;
        const char* against;
    };
    for (const Case& c : {Case{"sr_x4_int8", 4, "of the fp32 and int8 peaks"},
                          Case{"sr_x2_int8", 2, "of the fp32 and int8 peaks"}, Case{"sr_x4", 4, "of peak"}}) {
        SCOPED_TRACE(c.file);
        const std::string model = std::string(PM_MODELS_DIR) + "/" + c.file + ".onnx";
        const std::string counts = folder / "counts.txt";
        const int counted =
            std::system(("/usr/bin/python3 '" + script + "' '" + model + "' > '" + counts + "'").c_str());
        ASSERT_TRUE(WIFEXITED(counted) && WEXITSTATUS(counted) == 0);
        long long int8Macs = -1;
        long long floatMacs = -1;
        ASSERT_EQ(std::sscanf(ReadFile(counts).c_str(), "%lld %lld", &int8Macs, &floatMacs), 2);
        const std::string output = folder / "out.txt";
        const std::string command =
            std::string(PM_TEST_BIN_DIR) + "/bench_super_resolution --size 40x32 --model " + model +
            " --scale " + std::to_string(c.scale) + " --runs 2 --free-memory 20000 > " + output + " 2>&1";
        const int status = std::system(command.c_str());
        const std::string printed = ReadFile(output);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
        const std::string expected =
            "work: " + std::to_string(int8Macs + floatMacs) +
            " multiply-adds per input pixel (convolutions: " + std::to_string(int8Macs) + " int8, " +
            std::to_string(floatMacs) + " float)";
        const size_t line = printed.find(expected);
        ASSERT_NE(line, std::string::npos) << expected << "\n" << printed;
        const std::string rest = printed.substr(line, printed.find('\n', line) - line);
        EXPECT_NE(rest.find(c.against), std::string::npos) << rest;
    }
}

// bench_window_runs: each case's line names the settings it ran with, and a case it cannot run is
// refused with a message and exit status 2 before any session is made.
TEST(WindowRunsBench, CasesRunWithTheirSettingsAndUnusableOnesAreRefused) {
    const testsupport::TempFolder folder;
    const std::string program = std::string(PM_TEST_BIN_DIR) + "/bench_window_runs";
    const std::string model = std::string(PM_MODELS_DIR) + "/sr_x2.onnx";
    const std::string output = folder / "out.txt";
    auto run = [&](const std::string& arguments, std::string& printed) {
        const int status = std::system((program + " " + arguments + " > '" + output + "' 2>&1").c_str());
        printed = ReadFile(output);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string printed;
    ASSERT_EQ(run("--model " + model +
                      " --scale 2 --rounds 2 --case one=48x40x3 --case "
                      "two=48x40x4,at-once=2,threads=2,spin=50,pattern",
                  printed),
              0)
        << printed;
    EXPECT_NE(printed.find("3 x 48x40, 1 at once on 1 session(s) of "), std::string::npos) << printed;
    EXPECT_NE(printed.find("spin off, no memory pattern: pass "), std::string::npos) << printed;
    EXPECT_NE(
        printed.find("4 x 48x40, 2 at once on 1 session(s) of 2 threads, spin 50, memory pattern: pass "),
        std::string::npos)
        << printed;
    // Only a case of one caller times its first run apart.
    EXPECT_NE(printed.find("first run "), std::string::npos);
    EXPECT_EQ(printed.find("first run "), printed.rfind("first run "));

    struct Refused {
        std::string arguments;
        const char* message;
    };
    const Refused refused[] = {
        {"--model " + model + " --scale 2 --case one=48x40", "unusable --case one=48x40"},
        {"--model " + model + " --scale 2 --case one=48x40x3,sessions=2", "unusable --case"},
        {"--model " + model + " --scale 2 --case one=48x40x3,colour=red", "unusable --case"},
        {"--model " + model + " --scale 2", "needs a readable --model"},
        {"--model " + (folder / "missing.onnx") + " --scale 2 --case one=48x40x3",
         "needs a readable --model"},
        {"--model " + model + " --case one=48x40x3", "needs a readable --model"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.arguments);
        EXPECT_EQ(run(r.arguments, printed), 2);
        EXPECT_NE(printed.find(r.message), std::string::npos) << printed;
    }
}

}  // namespace
