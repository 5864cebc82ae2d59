#pragma once
// The turning rules the title's placement and the text controllers share: turn(p, c, a) moves p
// about c by -a degrees in frame coordinates as stored, and the rotation matrices about a point.

#include "src/foundation/utils/Mat4.h"
#include "src/foundation/utils/PairF.h"

// The direction from p to q in degrees, 0 to 360, as atan2(p.y - q.y, q.x - p.x): exactly 90 or 270
// for equal x (270 when p.y <= q.y), exactly 0 or 180 for equal y (0 when p.x < q.x), otherwise
// rounded to 0.01 degree; differences below 2e-8 count as zero.
double AngleOfPoints(const PairF& p, const PairF& q);
// turn(p, c, a): the point at |p - c| from c in the direction 180 - AngleOfPoints(p, c) - a.
PairF RotateAboutPoint(const PairF& p, const PairF& c, double degrees);
// The same, but p itself when p and c agree within 0.001 in both coordinates.
PairF RotateAboutPointUnlessClose(const PairF& p, const PairF& c, double degrees);
// T(centre) x R(angle) x T(-centre), R about the z axis.
Mat4 MakeRotationAboutPoint(const Vec3& centre, float degrees);
// T(centre) x R(360 - angle) x T(-centre).
Mat4 MakeReverseRotationAboutPoint(const Vec3& centre, float degrees);
