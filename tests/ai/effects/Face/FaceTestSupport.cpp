/*
 * Builds model operations and test pictures for the face tests. A host is initialised with small
 * JSON catalogues that give style names and model entries but no network bytes. An operation then
 * resolves a style to a key through that host and pairs the key with ONNX files read into memory,
 * so a test can put any network behind a catalogue name. The picture helpers are independent of
 * the host and repeatable, as their random generators start from given or fixed seeds.
 */
#include "tests/ai/effects/Face/FaceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/inference/imageai/ImageAITestSupport.h"

namespace facetest {

namespace {
// The style names here must match the ones Objects() and Faces() pass, because Operation() finds a
// model by its style.
const char* const kYolo = R"({
  "arguments": {"options": ["style"], "style": ["yolov8-s-oiv7", "yolov7-tiny-face"]},
  "models": {"yolov8-s-oiv7": ["yolov8_detector", "1"], "yolov7-tiny-face": ["face_detector", "2"]}
})";
const char* const kYoloFacesOnly = R"({
  "arguments": {"options": ["style"], "style": ["yolov7-tiny-face"]},
  "models": {"yolov7-tiny-face": ["face_detector", "2"]}
})";
const char* const kFaceEnhancer = R"({
  "arguments": {"options": ["style"], "style": ["GFPGANv1.4"]},
  "models": {"GFPGANv1.4": ["face_restorer", "1"]}
})";
}  // namespace

FaceHost::FaceHost(bool withObjectModel) {
    host.LoadInferenceLibraries({0});
    host.InitModels(
        {{"yolo",
          {"yolo", 0,
           std::make_shared<imageaitest::TestCatalogue>(withObjectModel ? kYolo : kYoloFacesOnly)}},
         {"faceenhancer", {"faceenhancer", 0, std::make_shared<imageaitest::TestCatalogue>(kFaceEnhancer)}}});
}

VideoAIEffect::Operation FaceHost::Operation(const std::string& category, const std::string& name,
                                             const std::string& file, const std::string& folder,
                                             const std::vector<std::string>& companions) {
    ModelParams params;
    params.category = category;
    params.options = {{"style", name}};
    ModelKey key = host.MakeModelKey(nullptr, params, PairF(640, 640), -1, DeviceMemoryInfo(), false);
    // A failed expectation does not stop the function, so the package is still built and returned
    // after the failure is recorded.
    EXPECT_FALSE(key.IsEmpty()) << name;
    std::vector<std::pair<std::string, std::string>> entries;
    // The main file goes first and its companions follow in the caller's order, which is also the
    // order of the package's entries.
    std::vector<std::string> names{file};
    names.insert(names.end(), companions.begin(), companions.end());
    for (const std::string& entry : names) {
        // With no folder, "face_restorer" is read from ModelPath("face_restorer.onnx"); with
        // folder "m" it is read from "m/face_restorer.onnx".
        auto bytes = imageaitest::ReadFileBytes(folder.empty() ? imageaitest::ModelPath(entry + ".onnx")
                                                               : folder + "/" + entry + ".onnx");
        entries.emplace_back(entry + ".onnx", bytes);
    }
    auto modelFile = std::make_shared<imageaitest::MemoryModelFile>(key.name, entries);
    return VideoAIEffect::Operation{category, std::make_shared<ModelKey>(key),
                                    std::make_shared<ModelSource>(key, modelFile)};
}

cv::Mat RandomImage(int width, int height, int type, unsigned seed) {
    cv::Mat image(height, width, type);
    std::mt19937 random(seed);
    // Drawn as int because the standard does not allow uint8_t as this distribution's type.
    std::uniform_int_distribution<int> value(0, 255);
    // Fills byte by byte, which relies on a newly allocated Mat having no row padding: 4 x 2 in
    // CV_8UC3 is 8 * 3 = 24 draws.
    for (size_t i = 0; i < image.total() * image.elemSize(); ++i)
        image.data[i] = static_cast<uint8_t>(value(random));
    return image;
}

cv::Mat Portrait() {
    const cv::Mat bgr = cv::imread(PM_TEST_DATA_DIR "/faces/astronaut.jpg", cv::IMREAD_COLOR);
    cv::Mat rgb;
    // cvtColor throws on an empty picture, so an unreadable file leaves rgb empty for the caller
    // to check.
    if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

cv::Mat Jpeg(const cv::Mat& rgb, int quality) {
    std::vector<uint8_t> bytes;
    cv::Mat bgr;
    // OpenCV's encoder and decoder work in BGR, hence a channel swap on each side.
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    cv::imencode(".jpg", bgr, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    cv::Mat back;
    cv::cvtColor(cv::imdecode(bytes, cv::IMREAD_COLOR), back, cv::COLOR_BGR2RGB);
    return back;
}

cv::Mat Noisy(const cv::Mat& rgb) {
    cv::Mat noise(rgb.size(), CV_16SC3);
    cv::RNG rng(20261228);
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(8));
    cv::Mat wide;
    rgb.convertTo(wide, CV_16SC3);
    cv::Mat out;
    // The sum is kept in signed 16 bits so that only this conversion clips: 250 + 12 becomes 255
    // and 3 - 9 becomes 0.
    cv::Mat(wide + noise).convertTo(out, CV_8UC3);
    return out;
}

}  // namespace facetest
