#pragma once
// Plane geometry of the canvas controls. Angles are radians. Points are canvas fractions whose x is
// multiplied by the canvas aspect ratio (`ratio`) before any angle is measured or applied, so that
// rotations keep shapes on a non-square canvas. Comparisons are the tolerant ValueKey ones.

#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

inline constexpr double kPi = 3.141592653589793;

ValueKey RadiansToDegrees(const ValueKey& radians);
ValueKey DegreesToRadians(const ValueKey& degrees);
ValueKey PointDistance(const PairF& p, const PairF& q);
// centre + distance in the direction angle (reduced modulo 2pi, sign kept); the four axis directions
// are exact.
PairF PointAtAngle(const PairF& centre, const ValueKey& angle, const ValueKey& distance);
// Direction of from -> to in [0, 2pi) with x scaled by ratio; 0 for a zero or non-finite ratio.
ValueKey VectorAngleByRatio(const PairF& from, const PairF& to, const ValueKey& ratio);
// The same with ratio scale.x / scale.y; 0 when either is <= 0.
ValueKey VectorAngle(const PairF& from, const PairF& to, const PairF& scale);
// The point turned about centre by angle; unchanged for a zero or non-finite ratio.
PairF RotatePointByRatio(const PairF& centre, const PairF& point, const ValueKey& angle,
                         const ValueKey& ratio);
PairF RotatePoint(const PairF& centre, const PairF& point, const ValueKey& angle, const PairF& scale);
// Scales size in place, keeping its aspect ratio, until it touches the bound (enlarging too). A bound
// side <= 0 does not bound; a size side <= 0, or no bound at all, leaves size unchanged.
void ScaleToFitWH(PairF& size, const ValueKey& width, const ValueKey& height);
void ScaleToFit(PairF& size, const PairF& bound);
// Whether two points lie within a square of 5 * factor pixels of each other.
bool IsNearPoint(const PairF& pixelScale, const ValueKey& factor, const PairF& a, const PairF& b);

// One step of a search for the farthest boundary crossing: when the segment from the origin to
// `point` meets the segment a-b, `ratio` is raised to |point| / |hit| if that is larger. A segment
// that misses, or a hit at the origin itself, leaves `ratio` alone.
void MinRayHitRatio(const PairF& point, const PairF& a, const PairF& b, ValueKey& ratio);
// The scale (relative to the target) of a source of size `source` turned by `degrees` about its centre
// so that it covers a target of size `target`. A multiple of 90 degrees gives the aspect-keeping size
// that covers the target exactly; any other angle enlarges until no corner ray of the turned source
// meets the target rectangle (fitted inside the source) before its end.
PairF CoverScale(const PairF& source, const PairF& target, const ValueKey& degrees);
