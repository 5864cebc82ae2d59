// Prints an image model's reach (ReachProbe): how far, in input pixels, a change of the input changes
// the 8-bit output the tiled pass writes, or that no local window holds what an output depends on
// (a gate or pooling over the whole input). The figure goes into the model-reach table of the tile
// planner (tilesize_vram_map::ModelReach). The model runs whole on ONNX Runtime's CPU provider. Each
// PHOTO adds its centre crop and that crop after JPEG at quality 30 and 75 (a model that looks for
// compression grids reacts to those), read with OpenCV.
//
//   model_reach [--limit L] MODEL.onnx SCALE [PHOTO...]     (default limit 24: pictures of 97 pixels)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <onnxruntime_cxx_api.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/inference/imageai/PixelLayoutConverters.h"
#include "src/inference/imageai/ReachProbe.h"

namespace {

std::vector<uint8_t> Bytes(const cv::Mat& rgb) {
    const cv::Mat continuous = rgb.isContinuous() ? rgb : rgb.clone();
    return std::vector<uint8_t>(continuous.data, continuous.data + continuous.total() * 3);
}

// The photo's centre crop (RGB) and the crop through JPEG at qualities 30 and 75.
bool AddPhoto(const std::string& path, int side, std::vector<std::vector<uint8_t>>& pictures) {
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.empty() || bgr.cols < side || bgr.rows < side) return false;
    const cv::Mat crop = bgr(cv::Rect((bgr.cols - side) / 2, (bgr.rows - side) / 2, side, side)).clone();
    std::vector<cv::Mat> versions = {crop};
    for (int quality : {30, 75}) {
        std::vector<uint8_t> encoded;
        cv::imencode(".jpg", crop, encoded, {cv::IMWRITE_JPEG_QUALITY, quality});
        versions.push_back(cv::imdecode(encoded, cv::IMREAD_COLOR));
    }
    for (const cv::Mat& version : versions) {
        cv::Mat rgb;
        cv::cvtColor(version, rgb, cv::COLOR_BGR2RGB);
        pictures.push_back(Bytes(rgb));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int limit = 24;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--limit") {
        limit = std::atoi(args[1].c_str());
        args.erase(args.begin(), args.begin() + 2);
    }
    const bool help = !args.empty() && args[0] == "--help";
    if (args.size() < 2 || help || limit < 1) {
        std::fprintf(help ? stdout : stderr,
                     "usage: %s [--limit L] MODEL.onnx SCALE [PHOTO...]\n"
                     "The model's reach in input pixels, as the tiled pass's 8-bit output shows it.\n",
                     argv[0]);
        return help ? 0 : 2;
    }
    std::ifstream stream(args[0], std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    const std::string bytes = content.str();
    const int scale = std::atoi(args[1].c_str());
    if (bytes.empty() || scale < 1) {
        std::fprintf(stderr, "cannot read %s or bad scale %s\n", args[0].c_str(), args[1].c_str());
        return 2;
    }
    std::vector<std::vector<uint8_t>> pictures;
    for (size_t i = 2; i < args.size(); ++i) {
        if (!AddPhoto(args[i], ReachProbe::Side(limit), pictures)) {
            std::fprintf(stderr, "cannot read %s, or it is smaller than %d pixels\n", args[i].c_str(),
                         ReachProbe::Side(limit));
            return 2;
        }
    }
    try {
        Ort::Env environment(ORT_LOGGING_LEVEL_ERROR, "model-reach");
        Ort::SessionOptions options;
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        Ort::Session session(environment, bytes.data(), bytes.size(), options);
        Ort::AllocatorWithDefaultOptions allocator;
        Ort::AllocatedStringPtr inputName = session.GetInputNameAllocated(0, allocator);
        Ort::AllocatedStringPtr outputName = session.GetOutputNameAllocated(0, allocator);
        const char* inputNames[] = {inputName.get()};
        const char* outputNames[] = {outputName.get()};
        Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeCPU);
        const ReachProbe::Run run = [&](const std::vector<uint8_t>& pixels, int width, int height,
                                        std::vector<float>& planes) {
            std::vector<float> input(pixels.size());
            ConvertHwcToChw(3, static_cast<size_t>(width), static_cast<size_t>(height), pixels.data(),
                            input.data(), 1.0 / 255.0);
            planes.resize(input.size() * static_cast<size_t>(scale * scale));
            const int64_t inShape[4] = {1, 3, height, width};
            const int64_t outShape[4] = {1, 3, static_cast<int64_t>(height) * scale,
                                         static_cast<int64_t>(width) * scale};
            Ort::Value in = Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), inShape, 4);
            Ort::Value out =
                Ort::Value::CreateTensor<float>(memory, planes.data(), planes.size(), outShape, 4);
            session.Run(Ort::RunOptions{nullptr}, inputNames, &in, 1, outputNames, &out, 1);
            return true;
        };
        const ReachProbe::Result result = ReachProbe::Measure(run, scale, limit, pictures);
        if (!result.ok) {
            std::fprintf(stderr, "a run of %s failed\n", args[0].c_str());
            return 1;
        }
        if (result.bounded) {
            std::printf("%s x%d: reach %d (%d runs, limit %d)\n", args[0].c_str(), scale, result.reach,
                        result.runs, limit);
        } else {
            std::printf("%s x%d: unbounded (changes seen %d pixels away; %d runs, limit %d)\n",
                        args[0].c_str(), scale, result.reach, result.runs, limit);
        }
    } catch (const Ort::Exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
