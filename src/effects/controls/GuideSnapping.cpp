/*
 * Measures how far points lie from vertical and horizontal guide lines and works out the offset
 * that brings them onto near ones. Free points go through GuideDistances, which fills a table
 * parallel to the guides; FirstGuideAt then turns the winning distance back into a guide index. A
 * point held on a line takes a separate path, which compares the point's foot on the line with the
 * line's crossings. Offsets are point minus guide: a point at x 105 near a guide at 100 gets 5,
 * and subtracting that gives 100.
 */
#include "src/effects/controls/GuideSnapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Start value of the searches for a smallest distance. Where an axis has no guide it stays in
// place, above any ordinary threshold, so that axis does not snap.
constexpr float kFar = std::numeric_limits<float>::max();
constexpr float kNotApplicable = -6666666.0f;

// The first guide whose distance on the axis lies within 1e-4 of the nearest one, or -1.
int FirstGuideAt(const std::vector<FloatPoint>& distances, float nearest, bool xAxis) {
    for (size_t i = 0; i < distances.size(); ++i) {
        const double d = xAxis ? distances[i].x : distances[i].y;
        // The first test drops the -6666666 entries of guides that run along the other axis; a
        // real distance is an absolute value and so at least 0.
        if (d > -1.0 && std::fabs(d - static_cast<double>(nearest)) < 1e-4) return static_cast<int>(i);
    }
    return -1;
}

// Drops the -1 of a failed lookup and keeps a guide reached by several points from being listed
// twice.
void AppendOnce(std::vector<int>& list, int index) {
    if (index >= 0 && std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
}

}  // namespace

FloatPoint GuideDistances(const std::vector<FloatPoint>& guides, const FloatPoint& point,
                          std::vector<FloatPoint>& distances) {
    FloatPoint nearest{kFar, kFar};
    for (const FloatPoint& guide : guides) {
        // The x coordinate is tested first, so a guide with both coordinates set counts as
        // vertical and its y is ignored.
        if (static_cast<double>(guide.x) > -2e-6) {
            const float d = point.x - guide.x;
            distances.push_back({std::fabs(d), kNotApplicable});
            if (!(std::fabs(d) > std::fabs(nearest.x))) nearest.x = d;
        } else if (static_cast<double>(guide.y) > -2e-6) {
            const float d = point.y - guide.y;
            distances.push_back({kNotApplicable, std::fabs(d)});
            if (!(std::fabs(d) > std::fabs(nearest.y))) nearest.y = d;
        } else {
            // A guide with neither coordinate still gets an entry, so that entry i describes guide
            // i. As entries are appended, this holds only if the caller passes an empty vector.
            distances.push_back({kNotApplicable, kNotApplicable});
        }
    }
    return nearest;
}

std::vector<int> SnapPointToGuides(const std::vector<FloatPoint>& guides, const FloatPoint& point,
                                   float threshold, FloatPoint& offset) {
    offset = {0.0f, 0.0f};
    std::vector<int> result;
    std::vector<FloatPoint> distances;
    const FloatPoint signedOffset = GuideDistances(guides, point, distances);
    const float ax = std::fabs(signedOffset.x);
    const float ay = std::fabs(signedOffset.y);
    if (ax > threshold && ay > threshold) return result;
    // The axes snap independently: with a threshold of 5 and distances of 3 and 8, x moves by its
    // offset while offset.y stays 0.
    if (threshold > ax) {
        offset.x = signedOffset.x;
        AppendOnce(result, FirstGuideAt(distances, ax, true));
    }
    if (threshold > ay) {
        offset.y = signedOffset.y;
        AppendOnce(result, FirstGuideAt(distances, ay, false));
    }
    return result;
}

std::vector<int> SnapPointsToGuides(const std::vector<FloatPoint>& guides,
                                    const std::vector<FloatPoint>& points, float threshold,
                                    FloatPoint& offset) {
    offset = {0.0f, 0.0f};
    std::vector<int> result;
    std::vector<std::vector<FloatPoint>> distances(points.size());
    std::vector<FloatPoint> signedOffsets(points.size());
    float gx = kFar, gy = kFar, candidateX = 0.0f, candidateY = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        signedOffsets[i] = GuideDistances(guides, points[i], distances[i]);
        // Strictly smaller, so of equally near points the earliest supplies the common offset.
        if (std::fabs(signedOffsets[i].x) < gx) {
            gx = std::fabs(signedOffsets[i].x);
            candidateX = signedOffsets[i].x;
        }
        if (std::fabs(signedOffsets[i].y) < gy) {
            gy = std::fabs(signedOffsets[i].y);
            candidateY = signedOffsets[i].y;
        }
    }
    if (gx > threshold && gy > threshold) return result;
    if (threshold > gx) {
        for (size_t i = 0; i < points.size(); ++i) {
            const float ax = std::fabs(signedOffsets[i].x);
            // Exact equality is enough here, since gx was copied from one of these very values.
            // Each tying point looks up its guide in its own distance table.
            if (ax == gx) AppendOnce(result, FirstGuideAt(distances[i], ax, true));
        }
        offset.x = candidateX;
    }
    if (threshold > gy) {
        for (size_t i = 0; i < points.size(); ++i) {
            const float ay = std::fabs(signedOffsets[i].y);
            if (ay == gy) AppendOnce(result, FirstGuideAt(distances[i], ay, false));
        }
        offset.y = candidateY;
    }
    return result;
}

std::vector<int> SnapAlongLineToGuides(const std::vector<FloatPoint>& guides, const FloatPoint& point,
                                       const FloatPoint& through, const FloatPoint& origin, float threshold,
                                       FloatPoint& offset) {
    offset = {0.0f, 0.0f};
    const FloatPoint a = origin;
    const FloatPoint b = through;
    std::vector<FloatPoint> crossings;
    crossings.reserve(guides.size());
    for (const FloatPoint& guide : guides) {
        if (guide.x < 0.0f) {
            const float gy = guide.y;
            if (std::fabs(static_cast<double>(a.y - b.y)) < 2e-5) {
                // The guide runs parallel to the line, so there is no crossing and the slope
                // formula below would divide by almost zero. The spot on the guide straight across
                // from the point stands in.
                crossings.push_back({point.x, gy});
            } else if (std::fabs(static_cast<double>(a.x - b.x)) < 2e-5) {
                crossings.push_back({a.x, gy});
            } else {
                // Similar triangles from the origin: with a = (0, 0), b = (10, 5) and a guide at y
                // 2, x is 0 - (-2 / -5) * -10 = 4.
                crossings.push_back({a.x - (a.y - gy) / (a.y - b.y) * (a.x - b.x), gy});
            }
        } else if (guide.y < 0.0f) {
            const float gx = guide.x;
            if (std::fabs(static_cast<double>(a.y - b.y)) < 2e-6) {
                crossings.push_back({gx, point.y});
            } else if (std::fabs(static_cast<double>(a.x - b.x)) < 2e-6) {
                crossings.push_back({gx, a.y});
            } else {
                // The same formula with the axes exchanged: for that line and a guide at x 4, y is
                // 0 - (-4 / -10) * -5 = 2.
                crossings.push_back({gx, a.y - (a.x - gx) / (a.x - b.x) * (a.y - b.y)});
            }
        } else {
            // Keeps the indices aligned with the guides. Squaring a difference this large
            // overflows to infinity, so this entry can be neither the nearest nor a tie.
            crossings.push_back({kFar, kFar});
        }
    }
    // The point's foot on the line.
    const FloatPoint u{point.x - a.x, point.y - a.y};
    const FloatPoint w{b.x - a.x, b.y - a.y};
    const float lu = std::sqrt(u.x * u.x + u.y * u.y);
    const float lw = std::sqrt(w.x * w.x + w.y * w.y);
    float s = 0.0f;
    // Signed length along the line from origin to the foot: for a = (0, 0), b = (10, 0) and the
    // point (3, 4) it is 30 / 50 * 5 = 3, so the foot is (3, 0). A point on the origin keeps 0,
    // which avoids dividing by zero.
    if (static_cast<double>(lw * lu) >= 2e-6) s = (w.x * u.x + w.y * u.y) / (lw * lu) * lu;
    // Without a line (origin on through) the foot is undefined and nothing snaps.
    const FloatPoint q = lw > 0.0f ? FloatPoint{a.x + s / lw * w.x, a.y + s / lw * w.y}
                                   : FloatPoint{std::numeric_limits<float>::quiet_NaN(),
                                                std::numeric_limits<float>::quiet_NaN()};

    std::vector<float> distances;
    distances.reserve(crossings.size());
    float smallest = kFar;
    int nearest = -1;
    for (size_t i = 0; i < crossings.size(); ++i) {
        const float dx = crossings[i].x - q.x;
        const float dy = crossings[i].y - q.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        distances.push_back(d);
        // Comparisons with NaN are false, so an undefined foot leaves nearest at -1 and the
        // function returns no guide.
        if (d < smallest) {
            smallest = d;
            nearest = static_cast<int>(i);
        }
    }
    std::vector<int> result;
    if (nearest < 0 || smallest > threshold) return result;
    // Measured from the point itself, not from its foot, so subtracting the offset lands exactly
    // on the crossing even if the point had strayed off the line.
    offset = {point.x - crossings[nearest].x, point.y - crossings[nearest].y};
    for (size_t i = 0; i < distances.size(); ++i) {
        if (std::fabs(static_cast<double>(distances[i] - smallest)) < 2e-6)
            result.push_back(static_cast<int>(i));
    }
    return result;
}
