#include "common/ImageAIEffects/YoloDetect/IYoloDetector.h"

IYoloDetector::~IYoloDetector() = default;
