/*
 * Takes an image from raw pixels to a copied model output, without knowing how that output is
 * decoded. A detector calls PrepareImage first and hands its three-channel result to Process,
 * which loads the model, fills the input and runs the inference in that order. The
 * YoloMiddleObject carries sizes and scales from BeforeProcess to DoInference and on to the
 * detector's decoder. ModelOperations and TakeModel are the two ends of the model hand-over: one
 * describes what to load, the other accepts the source. The class itself keeps no state between
 * calls.
 */
#include "src/ai/yolo/YoloRunSteps.h"

#include <chrono>
#include <cstdint>
#include <string>

#include <opencv2/imgproc.hpp>

#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/PixelLayoutConverters.h"
#include "src/foundation/utils/Logging.h"

namespace {
int64_t Milliseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    // Integer division drops the fraction: 2,999,999 ns gives 2.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count() / 1000000;
}
}  // namespace

bool YoloRunSteps::PrepareImage(const cv::Mat& image, cv::Mat& working, const Names& names) {
    if (image.empty()) {
        LOG_WARN("%sDetect refused an empty image.", names.detector);
        return false;
    }
    // BeforeProcess reads the pixels as uint8_t, so samples of another depth would be misread.
    if (image.depth() != CV_8U) {
        LOG_WARN("%sDetect refused an image whose samples are not 8 bits (depth %d).", names.detector,
                 image.depth());
        return false;
    }
    switch (image.channels()) {
        case 4:
            cv::cvtColor(image, working, cv::COLOR_BGRA2BGR);
            return true;
        case 1:
            cv::cvtColor(image, working, cv::COLOR_GRAY2BGR);
            return true;
        case 3:
            // Copies only the Mat header; the pixels stay shared with the input, which works
            // because the later steps only read them.
            working = image;
            return true;
        default:
            LOG_WARN("%sDetect refused an image of %d channels.", names.detector, image.channels());
            return false;
    }
}

bool YoloRunSteps::Process(ImageAI& host, const std::shared_ptr<ModelSource>& source, int device,
                           const cv::Mat& working, YoloMiddleObject& middle, const Names& names) {
    using Clock = std::chrono::steady_clock;
    LOG_INFO("%sProcess", names.detector);
    const auto t0 = Clock::now();
    // The device only goes into this log line; LoadModel gets the source alone.
    LOG_INFO("%s%d", names.loadModel, device);
    // A failed load would leave the previous model in the engine, and the run would use it.
    if (!host.LoadModel(source)) {
        LOG_WARN("%sLoadModel failed: %s", names.detector, host.GetLastMessage().c_str());
        return false;
    }
    const auto t1 = Clock::now();
    const auto t2 = Clock::now();
    std::vector<float> input;
    BeforeProcess(working, middle, input, names);
    const auto t3 = Clock::now();
    if (!DoInference(host, middle, input, names)) return false;
    const auto t4 = Clock::now();
    const auto t5 = Clock::now();

    int64_t d[5] = {0, 0, 0, 0, 0};
    int64_t o[5] = {0, 0, 0, 0, 0};
    host.GetInputShape(0, &d[0], &d[1], &d[2], &d[3], &d[4]);
    host.GetOutputShape(0, &o[0], &o[1], &o[2], &o[3], &o[4]);
    // The total starts at t2, so the load time is not part of it; nor is decoding, which the
    // detectors do after Process returns.
    const std::string summary =
        "in:[" + std::to_string(d[0]) + "," + std::to_string(d[1]) + "," + std::to_string(d[2]) + "," +
        std::to_string(d[3]) + "]" + ", out:[" + std::to_string(o[0]) + "," + std::to_string(o[1]) + "," +
        std::to_string(o[2]) + "]" + ", load_model: " + std::to_string(Milliseconds(t0, t1)) + "ms" +
        ", infer: " + std::to_string(Milliseconds(t3, t4)) + "ms" +
        ", before:" + std::to_string(Milliseconds(t2, t3)) + "ms" +
        ", after:" + std::to_string(Milliseconds(t4, t5)) + "ms" +
        ", total: " + std::to_string(Milliseconds(t2, t5)) + "ms\n";
    LOG_INFO("%s%s", names.summary, summary.c_str());
    return true;
}

void YoloRunSteps::BeforeProcess(const cv::Mat& working, YoloMiddleObject& middle, std::vector<float>& input,
                                 const Names& names) {
    LOG_INFO("%s", names.before);
    cv::Mat resized;
    const int64_t samples = static_cast<int64_t>(working.rows) * working.cols;
    // The choice goes by area, not by side: 1920 x 1080 is 2,073,600 samples and is averaged,
    // while 800 x 500 is 400,000 and goes bicubic although its width shrinks.
    const int interpolation = samples > int64_t(kInputSize) * kInputSize ? cv::INTER_AREA : cv::INTER_CUBIC;
    cv::resize(working, resized, cv::Size(kInputSize, kInputSize), 0, 0, interpolation);
    // The converter gets a bare pointer and no row stride, so the rows must follow each other
    // without gaps.
    if (!resized.isContinuous()) resized = resized.clone();
    middle.sourceWidth = working.cols;
    middle.sourceHeight = working.rows;
    // Model pixels per source pixel, one factor per axis because the stretch ignores the aspect
    // ratio: 1920 x 1080 gives 0.333 and 0.593. The decoders divide by these factors to get back
    // to source pixels.
    middle.scaleX = static_cast<float>(kInputSize) / static_cast<float>(middle.sourceWidth);
    middle.scaleY = static_cast<float>(kInputSize) / static_cast<float>(middle.sourceHeight);
    middle.inputWidth = resized.cols;
    middle.inputHeight = resized.rows;
    // 3 x 640 x 640 = 1,228,800 floats, one whole plane per channel.
    input.resize(3 * static_cast<size_t>(middle.inputWidth) * static_cast<size_t>(middle.inputHeight));
    ConvertHwcToChw(3, static_cast<size_t>(middle.inputWidth), static_cast<size_t>(middle.inputHeight),
                    resized.ptr<uint8_t>(), input.data(), 0.00392156862745098);
}

bool YoloRunSteps::DoInference(ImageAI& host, YoloMiddleObject& middle, const std::vector<float>& input,
                               const Names& names) {
    LOG_INFO("%s", names.doInference);
    float* output = nullptr;
    uint64_t count = 0;
    const bool done = host.DoInferenceDetect(middle.inputWidth, middle.inputHeight, input.data(), &output,
                                             &count, &middle.outputDim1, &middle.outputDim2);
    // The engine keeps its buffer until its next run; the steps after this work on the copy.
    if (done && output != nullptr && count > 0)
        middle.do_infer_result.assign(output, output + count);
    else
        middle.do_infer_result.clear();
    // A run that succeeds without output still returns true, with an empty copy; judging the
    // number of values is left to the detector's decoder.
    return done;
}

std::vector<VideoAIEffect::Operation> YoloRunSteps::ModelOperations(ImageAI& host, const char* modelName,
                                                                    const DeviceMemoryInfo& options,
                                                                    PairF sizeHint, const Names& names) {
    ModelParams query;
    query.category = "yolo";
    query.options = {{"style", modelName}};
    ModelKey key;
    if (host.GetModelInfo(query.category))
        key = host.MakeModelKey(nullptr, query, sizeHint, -1, options, false);
    else
        LOG_WARN("%sThe model category \"yolo\" is not known.", names.detector);
    // The model slot starts null; TakeModel later reads the source from this same slot.
    return {VideoAIEffect::Operation{"yolo", std::make_shared<ModelKey>(key), nullptr}};
}

bool YoloRunSteps::TakeModel(const std::vector<VideoAIEffect::Operation>& operations, const char* modelName,
                             std::shared_ptr<ModelSource>& model) {
    // A refusal leaves `model` as it was, so a detector keeps the source it already had.
    if (operations.empty() || !operations.front().key || operations.front().key->name != modelName)
        return false;
    // A null source is taken too and still returns true; IsModelFilesReady then reports false.
    model = operations.front().model;
    return true;
}
