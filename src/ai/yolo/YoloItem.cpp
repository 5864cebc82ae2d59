/*
 * Defines the item's construction and virtual destruction out of line; members keep their header
 * defaults.
 */
#include "src/ai/yolo/YoloItem.h"

YoloItem::YoloItem() = default;

YoloItem::~YoloItem() = default;
