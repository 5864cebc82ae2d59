#include "common/ImageAIEffects/YoloDetect/YoloItem.h"

YoloItem::YoloItem() = default;

YoloItem::~YoloItem() = default;
