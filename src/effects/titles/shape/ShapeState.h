#pragma once
// The drawing record of one shape frame: sizes, the path, the points (y from the top) and the line,
// border and shadow values read from the settings at the frame's time. Colours are ARGB.

#include <cstdint>
#include <utility>
#include <vector>

#include <QPainterPath>

struct ShapeState {
    float canvasWidth = 0, canvasHeight = 0, targetWidth = 0, targetHeight = 0;
    QPainterPath path;
    std::vector<std::pair<float, float>> points;
    uint32_t lineColor = 0;
    float lineSize = 0;
    bool fill = false;
    bool animate = false;
    bool closed = false;
    int32_t tweenType = 240;
    float tweenTime = 0;  // milliseconds
    bool border = false;
    uint32_t borderColor = 0;
    float borderSize = 0;
    bool shadow = false;
    uint32_t shadowColor = 0;
    float blur = 0;
    float distance = 0;
    float shadowAngle = 0;
};
