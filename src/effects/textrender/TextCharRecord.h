#pragma once
// The drawing state of one colour layer of a text: offset, colour kind, gradient line and stops,
// image and stroke width. Copies copy every field and share the decoded image.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPointF>

#include "src/model/effectmodel/Attribute/GradientStop.h"

struct TextCharRecord {
    float offsetX = 0;
    float offsetY = 0;
    // 0 own colours (solid), 1 linear gradient, 2 image.
    int32_t colorKind = 0;
    QPointF gradientStart;
    QPointF gradientEnd;
    std::vector<uint32_t> gradientColors;
    std::vector<float> gradientPositions;
    std::string imagePath;
    std::shared_ptr<const QImage> image;
    float strokeWidth = 0;
    float angle = 0;
    Gradient stops;
    bool usesTextColors = false;
};
