/*
 * Holds the interface's one non-pure virtual member, its destructor, in a single translation unit.
 */
#include "src/ai/yolo/IYoloDetector.h"

IYoloDetector::~IYoloDetector() = default;
