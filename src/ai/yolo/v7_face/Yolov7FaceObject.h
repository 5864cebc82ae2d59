#pragma once
// One decoded face: box (x, y the top-left corner), five landmarks (x, y, score) in the model's
// order and the score (objectness times class score); in model-input pixels until mapped back,
// then in fractions of the source image.

#include <array>

namespace yolov7_face {

struct Yolov7FaceObject {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::array<float, 15> landmarks{};
    float score = 0.0f;
};

}  // namespace yolov7_face
