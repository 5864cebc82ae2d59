#pragma once
// Pulls dragged points onto nearby axis-parallel guide lines. The functions keep no state: the caller
// subtracts the returned offset from its points and highlights the guides whose indices come back.

#include <vector>

#include "src/effects/controls/FloatPoint.h"

// Appends one distance entry per guide (|d| on its axis, -6666666 on the other) and returns the signed
// offsets to the nearest vertical and horizontal guide (the largest float where there is none). Equal
// distances go to the later guide.
FloatPoint GuideDistances(const std::vector<FloatPoint>& guides, const FloatPoint& point,
                          std::vector<FloatPoint>& distances);
// Snaps one point; a distance equal to the threshold does not snap.
std::vector<int> SnapPointToGuides(const std::vector<FloatPoint>& guides, const FloatPoint& point,
                                   float threshold, FloatPoint& offset);
// Snaps points that move together by one common offset.
std::vector<int> SnapPointsToGuides(const std::vector<FloatPoint>& guides,
                                    const std::vector<FloatPoint>& points, float threshold,
                                    FloatPoint& offset);
// Snaps a point held on the line through origin and through to that line's crossings with the guides;
// a distance equal to the threshold snaps.
std::vector<int> SnapAlongLineToGuides(const std::vector<FloatPoint>& guides, const FloatPoint& point,
                                       const FloatPoint& through, const FloatPoint& origin, float threshold,
                                       FloatPoint& offset);
