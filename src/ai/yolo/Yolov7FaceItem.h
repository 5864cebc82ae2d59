#pragma once
// A published face: the detection and its five landmarks (two eyes, nose tip, two mouth corners) in
// fractions of the image, measured from the top-left corner with y growing downward.

#include <array>

#include "src/ai/yolo/YoloItem.h"
#include "src/foundation/utils/PairF.h"

class Yolov7FaceItem : public YoloItem {
public:
    struct Landmark {
        PairF point;
        float score = 0.0f;
    };

    Yolov7FaceItem();
    ~Yolov7FaceItem() override;

    std::array<Landmark, 5> landmarks;
};
