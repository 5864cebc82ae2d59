/*
 * Checks Bezier curves and the parameter searches against values worked out by hand, or by feeding
 * one method's result into another. A four-point curve serves the evaluation, splitting and arc
 * length tests, with lines, a near-circular arc and curves of one or no points for the special
 * cases. One test calls a shared curve from eight threads at once to exercise its cached data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <thread>
#include <vector>

#include "src/foundation/utils/Bezier.h"

namespace {

using Bezier::Curve;
using Bezier::Point;

Curve::Ptr MakeCubic() {
    return std::make_shared<Curve>(Bezier::PointList{Point(0, 0), Point(1, 2), Point(3, 3), Point(4, 0)});
}

// A tolerance of 0 is allowed and demands exact equality.
void ExpectNear(const Point& a, const Point& b, double tolerance = 1e-9) {
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
}

TEST(BezierCurve, EvaluatesTheBernsteinForm) {
    const auto cubic = MakeCubic();
    ExpectNear(cubic->ValueAt(0.0), Point(0, 0));
    ExpectNear(cubic->ValueAt(1.0), Point(4, 0));
    // de Casteljau at 0.5: (0 + 3*1 + 3*3 + 4) / 8, (0 + 3*2 + 3*3 + 0) / 8
    ExpectNear(cubic->ValueAt(0.5), Point(2.0, 15.0 / 8.0));
    // The tangent is not normalised: 3 * (P1 - P0) = 3 * (1, 2) = (3, 6).
    ExpectNear(cubic->TangentAt(0.0), Point(3, 6));
    // The third derivative of a cubic is constant, so 0.3 plays no part: 3! * (P3 - 3*P2 + 3*P1 -
    // P0) = (-12, -18).
    ExpectNear(cubic->DerivativeAt(3, 0.3), Point(6 * (4 - 3 * 3 + 3 * 1 - 0), 6 * (0 - 3 * 3 + 3 * 2 - 0)));
    EXPECT_THROW(cubic->DerivativeAt(0, 0.5), std::invalid_argument);
    // Levels are kept: asking twice gives the same shared curve.
    EXPECT_EQ(cubic->Derivative(), cubic->Derivative());
    EXPECT_EQ(cubic->Derivative()->Size(), 3u);

    const Curve single(Bezier::PointList{Point(2, 5)});
    ExpectNear(single.ValueAt(0.7), Point(2, 5));
    // A single point derives to a curve of one zero point, not to an empty one, so TangentAt still
    // has something to evaluate.
    EXPECT_EQ(single.Derivative()->Size(), 1u);
    ExpectNear(single.TangentAt(0.7), Point(0, 0));
    const Curve empty(Bezier::PointList{});
    ExpectNear(empty.ValueAt(0.4), Point(0, 0));
}

TEST(BezierCurve, SplitHalvesMeetAtTheMiddle) {
    const auto cubic = MakeCubic();
    // 0.3 is tried as well because a split at the middle alone would not show the two sides being
    // swapped or weighted wrongly.
    for (double t : {0.5, 0.3}) {
        const auto [left, right] = cubic->Split(t);
        const auto l = left->ControlPoints();
        const auto r = right->ControlPoints();
        ASSERT_EQ(l.size(), 4u);
        ASSERT_EQ(r.size(), 4u);
        ExpectNear(l.front(), Point(0, 0));
        ExpectNear(r.back(), Point(4, 0));
        ExpectNear(l.back(), r.front());
        ExpectNear(l.back(), cubic->ValueAt(t));
        // Each half traces the original over its part of the parameter range.
        for (double u : {0.25, 0.8}) {
            ExpectNear(left->ValueAt(u), cubic->ValueAt(u * t));
            // With t 0.3 and u 0.25 the right half is compared with the original at 0.3 + 0.25 *
            // 0.7 = 0.475.
            ExpectNear(right->ValueAt(u), cubic->ValueAt(t + u * (1 - t)));
        }
    }
    const auto [left, right] = cubic->Split(0.5);
    ExpectNear(left->ControlPoints()[1], Point(0.5, 1.0));  // de Casteljau first level
    // This is the midpoint of the last two control points, (3, 3) and (4, 0).
    ExpectNear(right->ControlPoints()[2], Point(3.5, 1.5));
}

TEST(BezierCurve, ArcLengthAndItsInverse) {
    const Curve line(Bezier::PointList{Point(1, 1), Point(4, 5)});
    // The ends differ by (3, 4), so the length is 5. A straight line of two points has constant
    // speed, which puts half of it at t 0.5.
    EXPECT_NEAR(line.Length(0, 1), 5.0, 1e-12);
    EXPECT_NEAR(line.LengthTo(0.5), 2.5, 1e-12);

    // A quarter circle approximated by a cubic: length close to pi/2.
    const double k = 0.5522847498;
    const Curve arc(Bezier::PointList{Point(1, 0), Point(1, k), Point(k, 1), Point(0, 1)});
    // The tolerance has to cover the arc's own distance from a true circle as well as the numeric
    // integration.
    EXPECT_NEAR(arc.LengthTo(1.0), M_PI / 2, 1e-3);

    const auto cubic = MakeCubic();
    const double total = cubic->LengthTo(1.0);
    const double t = cubic->ParameterAfterLength(0.0, total * 0.4, 1e-9, 15);
    // The inverse is tested by measuring the length up to the parameter it found.
    EXPECT_NEAR(cubic->LengthTo(t), total * 0.4, 1e-6);
    const double t2 = cubic->ParameterAfterLength(0.2, total * 0.3, 0.001, 15);
    EXPECT_NEAR(cubic->LengthTo(t2) - cubic->LengthTo(0.2), total * 0.3, 0.001);
    // A distance beyond either end stops exactly at 1 or 0.
    EXPECT_EQ(cubic->ParameterAfterLength(0.5, total, 0.001, 15), 1.0);
    EXPECT_EQ(cubic->ParameterAfterLength(0.5, -total, 0.001, 15), 0.0);
}

TEST(BezierCurve, CachesAreSafeUnderConcurrentFirstUse) {
    // Degrees no other test uses, so the first use happens here, on several threads at once.
    std::vector<std::thread> threads;
    // Sized in advance, so each thread writes its own element and no lock is needed.
    std::vector<Point> results(8);
    const auto shared = std::make_shared<Curve>(Bezier::PointList{
        Point(0, 0), Point(1, 3), Point(2, -1), Point(3, 4), Point(4, 0), Point(5, 2), Point(6, 1)});
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            const auto [left, right] = shared->Split(0.5);
            results[i] = right->ValueAt(0.0) + shared->TangentAt(0.25) + Point(shared->LengthTo(1.0), 0);
        });
    }
    for (auto& thread : threads) thread.join();
    // All threads do the same arithmetic on the same curve, so the results must match exactly. A
    // half-filled cache seen by one of them would show as a difference.
    for (const auto& r : results) ExpectNear(r, results[0], 0.0);
}

TEST(BezierFind, ParameterForAValue) {
    // Both ends are 0, so 1 is never reached. The answer 100 lies outside 0 to 1 and stands for no
    // solution.
    EXPECT_EQ(FindLinearBezierT(0, 0, 1, 0.001), 100.0);
    EXPECT_DOUBLE_EQ(FindLinearBezierT(0, 4, 1, 0.001), 0.25);
    // 2.9995 is within 0.001 of the end value 3, so the result is exactly 1 and not the computed
    // 0.99983.
    EXPECT_EQ(FindCubicBezierT(0, 1, 2, 3, 2.9995, 0.001), 1.0);
    // Both ends lie within 0.001 of 1.0, so the order of the two tests decides.
    EXPECT_EQ(FindCubicBezierT(1, 0, 0, 1.0005, 1.0, 0.001), 0.0);  // start tested first
    // x(t) = 3t for the evenly spaced cubic.
    EXPECT_NEAR(FindCubicBezierT(0, 1, 2, 3, 1.2, 0.001), 0.4, 1e-9);
    // Evenly spaced points make x(t) = 2t, so 0.5 is found at 0.25.
    EXPECT_NEAR(FindQuadraticBezierT(0, 1, 2, 0.5, 0.001), 0.25, 1e-9);
    EXPECT_EQ(FindCubicBezierT(0, 1, 2, 3, 7.0, 0.001), 100.0);
    // Ease-in-out shape: t found lies in [0, 1] and reproduces x.
    const double t = FindCubicBezierT(0, 0.1, 0.9, 1, 0.3, 0.001);
    // The cubic is written out with end values 0 and 1, independently of the search.
    const double x = 3 * (1 - t) * (1 - t) * t * 0.1 + 3 * (1 - t) * t * t * 0.9 + t * t * t;
    EXPECT_NEAR(x, 0.3, 1e-9);
}

}  // namespace
