#pragma once
// Plane geometry of the mask shape handlers, in mask space (x times the canvas aspect, y up). Angles
// are degrees; a shape angle θ turns its handles by MirrorAngle(θ) about the shape's centre.

#include <utility>

#include "src/effects/controls/FloatPoint.h"
#include "src/foundation/utils/Mat4.h"

float MirrorAngle(float degrees);
// The direction of p seen from c: 0 towards -x, 90 towards +y, 180 towards +x, 270 towards -y,
// rounded to 1/100 degree.
float AngleOfPoint(const FloatPoint& p, const FloatPoint& c);
// `next` expressed beside `previous`, so a drag over the 0/360 seam goes on past 360 or below 0.
float UnwrapAngle(float previous, float next);
// v clamped to the interval between the bounds, given in either order.
float ClampBetween(float v, float b1, float b2);
float FloatPointDistance(const FloatPoint& p, const FloatPoint& q);
bool NearlyEqual(float a, float b);
// floor(k x zoom) made even by rounding down, plus 1: an odd pixel size that centres on a pixel.
int OddPixelSize(float zoom, int k);
// The distance of a rotation handle beyond its shape: 70 pixels of the smaller canvas side.
float RotateHandleOffset(float canvasPixelWidth, float canvasPixelHeight);
// Translation of c to the origin, a turn by MirrorAngle(θ) about z, and back.
Mat4 RotationAbout(const FloatPoint& c, float degrees);
FloatPoint RotatePointAbout(const FloatPoint& c, const FloatPoint& p, float degrees);
FloatPoint TransformPoint(const Mat4& m, float x, float y);
// Signed length of the projection of p - a on the direction from a to b (0 for a degenerate pair).
float ProjectOnto(const FloatPoint& p, const FloatPoint& a, const FloatPoint& b);
// Whether p lies within floor(8 r) / max(min(canvas width, canvas height), 500) of the handle.
bool HitHandle(const FloatPoint& handle, const FloatPoint& p, float canvasWidth, float canvasHeight, float r);
// The two points where the line through p, turned by MirrorAngle(θ), crosses the sides of
// [0, aspect] x [0, 1]; an end that is not found is (0, 0).
std::pair<FloatPoint, FloatPoint> ClipLineToCanvas(const FloatPoint& p, float degrees, float aspect);
