#pragma once
// The placement of a drawn text as the on-canvas controllers exchange it: angle (degrees), centre,
// normalised size, anchor angle and anchor point.

struct TextGeometry {
    float angle = 0;
    float x = 0, y = 0;
    float width = 0, height = 0;
    float anchorAngle = 0;
    float anchorX = 0, anchorY = 0;
};
