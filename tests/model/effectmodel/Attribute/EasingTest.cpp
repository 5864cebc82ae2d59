/*
 * Checks the easing functions, which turn a progress value into an eased one according to an
 * integer code. Codes 241 to 270 form triples of in, out and in-out curves, and ReverseEasingType
 * relies on that layout. Other codes pass the progress through unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/model/effectmodel/Attribute/Easing.h"

namespace {

TEST(Easing, ValuesAtOneHalf) {
    struct Case {
        int code;
        double expected;
    };
    // Within a triple the in and out values add up to 1, such as 0.25 and 0.75 for 244 and 245,
    // and the in-out curve passes through one half.
    const Case cases[] = {
        {241, 0.29289321881345254},
        {242, 0.7071067811865476},
        {243, 0.49999999999999994},
        {244, 0.25},
        {245, 0.75},
        {246, 0.5},
        {247, 0.125},
        {248, 0.875},
        {249, 0.5},
        {250, 0.0625},
        {251, 0.9375},
        {252, 0.5},
        {253, 0.03125},
        {254, 0.96875},
        {255, 0.5},
        {256, 0.03125},
        {257, 0.96875},
        {258, 0.5},
        {259, 0.1339745962155614},
        {260, 0.8660254037844386},
        {261, 0.5},
        {262, -0.0876975},
        {263, 1.0876975},
        {264, 0.5},
        {265, -0.015625},
        {266, 1.015625},
        {267, 0.5},
        {268, 0.234375},
        {269, 0.765625},
        {270, 0.5},
    };
    for (const Case& c : cases) EXPECT_NEAR(Ease(ValueKey(0.5), c.code).value, c.expected, 1e-12) << c.code;
}

TEST(Easing, EveryCurveRunsFromZeroToOne) {
    for (int code = 241; code <= 270; ++code) {
        EXPECT_NEAR(Ease(ValueKey(0.0), code).value, 0.0, 1e-15) << code;
        EXPECT_NEAR(Ease(ValueKey(1.0), code).value, 1.0, 1e-15) << code;
    }
    // Rounding leaves this curve just below 1, so the loop above allows a tolerance of 1e-15.
    EXPECT_EQ(Ease(ValueKey(1.0), 241).value, 0.9999999999999999);
    EXPECT_NEAR(EaseInOutBack(ValueKey(0.25)).value, -0.0997, 1e-4);
    EXPECT_NEAR(EaseInOutBack(ValueKey(0.75)).value, 1.0997, 1e-4);
}

TEST(Easing, ProgressIsClampedForEasingCodesOnly) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double progress;
        double clamped;
    };
    // NaN counts as 0, and progress within 5e-10 of either end snaps to it. Results are compared
    // with the eased end value, not with 0 or 1, because code 241 does not end exactly on 1.
    const Case cases[] = {{-0.5, 0.0}, {1.5, 1.0},   {nan, 0.0},        {inf, 1.0},
                          {-inf, 0.0}, {5e-10, 0.0}, {1.0 - 5e-10, 1.0}};
    for (int code = 241; code <= 270; ++code) {
        for (const Case& c : cases) {
            EXPECT_EQ(Ease(ValueKey(c.progress), code).value, Ease(ValueKey(c.clamped), code).value)
                << code << " at " << c.progress;
        }
    }
    EXPECT_EQ(Ease(ValueKey(nan), 244).value, 0.0);
    EXPECT_EQ(Ease(ValueKey(1.5), 270).value, 1.0);
    for (int code : {0, 240, 239, 271, -1, std::numeric_limits<int>::min()}) {
        EXPECT_EQ(Ease(ValueKey(1.5), code).value, 1.5) << code;
    }
}

TEST(Easing, ResultCarriesTheDefaultTolerance) {
    // The input carries a tolerance of 0.5, which must not reach the result, even for codes that
    // leave the value unchanged.
    for (int code : {0, 240, 244, 270}) {
        EXPECT_EQ(Ease(ValueKey(0.3, 0.5), code).Tolerance(), ValueKey::kDefaultTolerance) << code;
    }
}

TEST(Easing, BouncePiecesMeet) {
    // These are the joints between the pieces; a wrong constant in one piece would show as a jump.
    for (double split : {1 / 2.75, 2 / 2.75, 2.5 / 2.75}) {
        EXPECT_NEAR(EaseOutBounce(ValueKey(split - 1e-12)).value, EaseOutBounce(ValueKey(split)).value, 1e-9);
    }
}

TEST(Easing, ReverseSwapsInAndOut) {
    for (int family = 0; family < 10; ++family) {
        const int in = 241 + 3 * family;
        EXPECT_EQ(ReverseEasingType(in), in + 1);
        EXPECT_EQ(ReverseEasingType(in + 1), in);
        EXPECT_EQ(ReverseEasingType(in + 2), in + 2);
    }
    EXPECT_EQ(ReverseEasingType(240), 240);
    EXPECT_EQ(ReverseEasingType(0), 0);
    // Outside the range the same step of three still applies: 271 and 238 sit where an in curve
    // would, so each moves up by one.
    EXPECT_EQ(ReverseEasingType(271), 272);
    EXPECT_EQ(ReverseEasingType(238), 239);
    for (int code = 240; code <= 270; ++code) EXPECT_EQ(ReverseEasingType(ReverseEasingType(code)), code);
}

}  // namespace
