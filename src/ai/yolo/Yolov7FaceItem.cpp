/*
 * Keeps the face item's defaulted constructor and destructor out of line.
 */
#include "src/ai/yolo/Yolov7FaceItem.h"

Yolov7FaceItem::Yolov7FaceItem() = default;

Yolov7FaceItem::~Yolov7FaceItem() = default;
