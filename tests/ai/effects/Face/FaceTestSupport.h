#pragma once
// Helpers of the detector and face-pass tests: a host over the build's program folder with the
// "yolo" and "faceenhancer" categories, detectors and an effect on it, and model operations that
// hand a generated scenario file over under a catalogue name.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "src/inference/imageai/ImageAI.h"
#include "src/ai/face/FaceEnhancer.h"
#include "src/ai/yolo/v7_face/YoloDetector_v7_face.h"
#include "src/ai/yolo/v8_oiv7/YoloDetector_v8_oiv7.h"

namespace facetest {

class FaceHost {
public:
    // `withObjectModel` false: the catalogue lists no object-detection model (as shipped).
    explicit FaceHost(bool withObjectModel = true);
    // An operation for the catalogue model `name` whose bytes come from the generated `file`, or from
    // `file` in `folder` when one is given (the shipped models); the package also holds the
    // `companions` (file names without ".onnx") from the same place.
    VideoAIEffect::Operation Operation(const std::string& category, const std::string& name,
                                       const std::string& file, const std::string& folder = std::string(),
                                       const std::vector<std::string>& companions = {});
    VideoAIEffect::Operation Objects(const std::string& file) {
        return Operation("yolo", "yolov8-s-oiv7", file);
    }
    VideoAIEffect::Operation Faces(const std::string& file) {
        return Operation("yolo", "yolov7-tiny-face", file);
    }
    VideoAIEffect::Operation Restorer() { return Operation("faceenhancer", "GFPGANv1.4", "face_restorer"); }

    ImageAI host{PM_TEST_BIN_DIR};
};

// Random pixels from a fixed seed.
cv::Mat RandomImage(int width, int height, int type, unsigned seed = 7);

// The astronaut portrait of tests/data/faces (512 x 512, a JPEG of quality 90) in RGB order; empty
// when it cannot be read.
cv::Mat Portrait();
// A JPEG of an RGB picture at `quality`, decoded: OpenCV's encoder, 4:2:0 as cameras save.
cv::Mat Jpeg(const cv::Mat& rgb, int quality);
// An 8-bit RGB picture with Gaussian noise of sigma 8 in every channel, from a fixed seed.
cv::Mat Noisy(const cv::Mat& rgb);

}  // namespace facetest
