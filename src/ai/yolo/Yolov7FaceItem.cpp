#include "common/ImageAIEffects/YoloDetect/Yolov7FaceItem.h"

Yolov7FaceItem::Yolov7FaceItem() = default;

Yolov7FaceItem::~Yolov7FaceItem() = default;
