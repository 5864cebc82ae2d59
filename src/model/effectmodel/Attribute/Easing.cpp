/*
 * Turns a keyframe progress and an interpolation code into a blend weight. Ease lets only codes
 * 241-270 through to Curve, which clamps the progress and hands it to the formulas in Evaluate;
 * the named functions enter at Curve with a fixed code. LinearDynamicSetting blends two keyframe
 * values by the weight Ease returns. ReverseEasingType works on the codes alone and relies on
 * their grouping in threes. Nothing here keeps state, so calls need no order.
 */
#include "src/model/effectmodel/Attribute/Easing.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.141592653589793;
// The back constants depend on each other: each PlusOne is its partner plus 1, which makes the
// curve end on 1 (2.70158 - 1.70158), kBackInOut is kBack times 1.525, and kBackInOutTwice is 2 *
// kBackInOutPlusOne. Change them together.
constexpr double kBack = 1.70158;
constexpr double kBackPlusOne = 2.70158;
constexpr double kBackInOut = 2.5949095;
constexpr double kBackInOutPlusOne = 3.5949095;
constexpr double kBackInOutTwice = 7.189819;
constexpr double kElasticIn = 2.0943951023931953;     // 2 pi / 3
constexpr double kElasticInOut = 1.3962634015954636;  // 2 pi / 4.5
// This is (11/4) squared, so the first bounce parabola reaches exactly 1 at x = 4/11.
constexpr double kBounce = 7.5625;

// Into [0, 1] with the tolerant comparisons: within 1e-9 of a bound counts as the bound, NaN as 0.
double Clamp(const ValueKey& progress) {
    const ValueKey x(progress.value);
    if (!(x > ValueKey(0.0))) return 0.0;
    if (!(x < ValueKey(1.0))) return 1.0;
    return x.value;
}

bool Is(double x, double target) {
    return ValueKey(x) == ValueKey(target);
}

bool Below(double x, double bound) {
    return ValueKey(x) < ValueKey(bound);
}

// Four parabolas of equal steepness, split at 4/11, 8/11 and 10/11. Neighbours both give 1 at a
// split, for example 7.5625 * (2/11)^2 + 0.75 = 1 at 4/11, so the tolerant comparison may pick
// either piece without a jump.
double OutBounce(double x) {
    if (Below(x, 0.36363636363636365)) return kBounce * x * x;
    if (Below(x, 0.7272727272727273)) {
        x -= 0.5454545454545454;
        return kBounce * x * x + 0.75;
    }
    if (Below(x, 0.9090909090909091)) {
        x -= 0.8181818181818182;
        return kBounce * x * x + 0.9375;
    }
    x -= 0.9545454545454546;
    return kBounce * x * x + 0.984375;
}

// Expects x already in [0, 1]. The in-out formulas split at a plain x < 0.5 because both halves
// give 0.5 there.
double Evaluate(int code, double x) {
    switch (code) {
        case 241:
            return 1.0 - std::cos(x * kPi / 2.0);
        case 242:
            return std::sin(x * kPi / 2.0);
        case 243:
            return -(std::cos(kPi * x) - 1.0) / 2.0;
        case 244:
            return x * x;
        case 245:
            return 1.0 - (1.0 - x) * (1.0 - x);
        case 246:
            return x < 0.5 ? 2.0 * x * x : 1.0 - std::pow(-2.0 * x + 2.0, 2.0) / 2.0;
        case 247:
            return x * x * x;
        case 248:
            return 1.0 - std::pow(1.0 - x, 3.0);
        case 249:
            return x < 0.5 ? 4.0 * x * x * x : 1.0 - std::pow(-2.0 * x + 2.0, 3.0) / 2.0;
        case 250:
            return x * x * x * x;
        case 251:
            return 1.0 - std::pow(1.0 - x, 4.0);
        case 252:
            return x < 0.5 ? 8.0 * x * x * x * x : 1.0 - std::pow(-2.0 * x + 2.0, 4.0) / 2.0;
        case 253:
            return x * x * x * x * x;
        case 254:
            return 1.0 - std::pow(1.0 - x, 5.0);
        case 255:
            return x < 0.5 ? 16.0 * x * x * x * x * x : 1.0 - std::pow(-2.0 * x + 2.0, 5.0) / 2.0;
        case 256:
            // The power alone gives 2^-10, about 0.00098, at x = 0, so the end point is set by
            // hand to start exactly at the earlier value.
            return Is(x, 0.0) ? 0.0 : std::pow(2.0, 10.0 * x - 10.0);
        case 257:
            return Is(x, 1.0) ? 1.0 : 1.0 - std::pow(2.0, -10.0 * x);
        case 258:
            if (Is(x, 0.0)) return 0.0;
            if (Is(x, 1.0)) return 1.0;
            return x < 0.5 ? std::pow(2.0, 20.0 * x - 10.0) / 2.0
                           : (2.0 - std::pow(2.0, -20.0 * x + 10.0)) / 2.0;
        case 259:
            // The clamped x keeps the root's argument from going negative; an x above 1 would give
            // NaN.
            return 1.0 - std::sqrt(1.0 - x * x);
        case 260:
            return std::sqrt(1.0 - (x - 1.0) * (x - 1.0));
        case 261:
            return x < 0.5 ? (1.0 - std::sqrt(1.0 - (2.0 * x) * (2.0 * x))) / 2.0
                           : (std::sqrt(1.0 - std::pow(-2.0 * x + 2.0, 2.0)) + 1.0) / 2.0;
        case 262:
            return kBackPlusOne * x * x * x - kBack * x * x;
        case 263:
            return 1.0 + kBackPlusOne * std::pow(x - 1.0, 3.0) + kBack * std::pow(x - 1.0, 2.0);
        case 264:
            return x < 0.5
                       ? (2.0 * x) * (2.0 * x) * (kBackInOutTwice * x - kBackInOut) / 2.0
                       : (std::pow(2.0 * x - 2.0, 2.0) * (kBackInOutPlusOne * (2.0 * x - 2.0) + kBackInOut) +
                          2.0) /
                             2.0;
        case 265:
            if (Is(x, 0.0)) return 0.0;
            if (Is(x, 1.0)) return 1.0;
            return -std::pow(2.0, 10.0 * x - 10.0) * std::sin((10.0 * x - 10.75) * kElasticIn);
        case 266:
            if (Is(x, 0.0)) return 0.0;
            if (Is(x, 1.0)) return 1.0;
            return std::pow(2.0, -10.0 * x) * std::sin((10.0 * x - 0.75) * kElasticIn) + 1.0;
        case 267:
            if (Is(x, 0.0)) return 0.0;
            if (Is(x, 1.0)) return 1.0;
            return x < 0.5
                       ? -(std::pow(2.0, 20.0 * x - 10.0) * std::sin((20.0 * x - 11.125) * kElasticInOut)) /
                             2.0
                       : std::pow(2.0, -20.0 * x + 10.0) * std::sin((20.0 * x - 11.125) * kElasticInOut) /
                                 2.0 +
                             1.0;
        case 268:
            // In-bounce is out-bounce turned about the centre: x = 0.25 gives 1 - OutBounce(0.75),
            // about 0.0273.
            return 1.0 - OutBounce(Clamp(ValueKey(1.0 - x)));
        case 269:
            return OutBounce(x);
        case 270:
            return x < 0.5 ? (1.0 - OutBounce(Clamp(ValueKey(1.0 - 2.0 * x)))) / 2.0
                           : (1.0 + OutBounce(Clamp(ValueKey(2.0 * x - 1.0)))) / 2.0;
        default:
            return x;
    }
}

// Only the input is clamped. Back and elastic results may leave [0, 1], so callers must bound the
// blended value themselves if it has limits.
ValueKey Curve(int code, const ValueKey& x) {
    return ValueKey(Evaluate(code, Clamp(x)));
}

}  // namespace

ValueKey Ease(const ValueKey& progress, int code) {
    // One unsigned comparison sorts out every code outside 241-270, negative ones included.
    if (static_cast<uint32_t>(code) - static_cast<uint32_t>(easing::kFirstEasing) > 29u)
        return ValueKey(progress.value);
    return Curve(code, progress);
}

// Playing curve f backwards gives 1 - f(1 - x), which turns each in curve into its family's out
// curve. 247 has remainder 0 and becomes 248, 248 has 1 and becomes 247, and 249 has 2 and stays.
int ReverseEasingType(int code) {
    if (code == easing::kLinear) return code;
    // Truncating remainder, so codes below 241 keep the sign; 64-bit so no code overflows.
    const int64_t kind = (static_cast<int64_t>(code) - easing::kFirstEasing) % 3;
    if (kind == 0) return code + 1;
    if (kind == 1) return code - 1;
    return code;
}

// The code in each of these functions must match its case label in Evaluate, since they skip the
// range check in Ease.
ValueKey EaseInSine(const ValueKey& x) {
    return Curve(241, x);
}
ValueKey EaseOutSine(const ValueKey& x) {
    return Curve(242, x);
}
ValueKey EaseInOutSine(const ValueKey& x) {
    return Curve(243, x);
}
ValueKey EaseInQuad(const ValueKey& x) {
    return Curve(244, x);
}
ValueKey EaseOutQuad(const ValueKey& x) {
    return Curve(245, x);
}
ValueKey EaseInOutQuad(const ValueKey& x) {
    return Curve(246, x);
}
ValueKey EaseInCubic(const ValueKey& x) {
    return Curve(247, x);
}
ValueKey EaseOutCubic(const ValueKey& x) {
    return Curve(248, x);
}
ValueKey EaseInOutCubic(const ValueKey& x) {
    return Curve(249, x);
}
ValueKey EaseInQuart(const ValueKey& x) {
    return Curve(250, x);
}
ValueKey EaseOutQuart(const ValueKey& x) {
    return Curve(251, x);
}
ValueKey EaseInOutQuart(const ValueKey& x) {
    return Curve(252, x);
}
ValueKey EaseInQuint(const ValueKey& x) {
    return Curve(253, x);
}
ValueKey EaseOutQuint(const ValueKey& x) {
    return Curve(254, x);
}
ValueKey EaseInOutQuint(const ValueKey& x) {
    return Curve(255, x);
}
ValueKey EaseInExpo(const ValueKey& x) {
    return Curve(256, x);
}
ValueKey EaseOutExpo(const ValueKey& x) {
    return Curve(257, x);
}
ValueKey EaseInOutExpo(const ValueKey& x) {
    return Curve(258, x);
}
ValueKey EaseInCirc(const ValueKey& x) {
    return Curve(259, x);
}
ValueKey EaseOutCirc(const ValueKey& x) {
    return Curve(260, x);
}
ValueKey EaseInOutCirc(const ValueKey& x) {
    return Curve(261, x);
}
// Dips below 0 before rising: x = 0.5 gives about -0.0877.
ValueKey EaseInBack(const ValueKey& x) {
    return Curve(262, x);
}
ValueKey EaseOutBack(const ValueKey& x) {
    return Curve(263, x);
}
ValueKey EaseInOutBack(const ValueKey& x) {
    return Curve(264, x);
}
ValueKey EaseInElastic(const ValueKey& x) {
    return Curve(265, x);
}
// Overshoots the later value early on: x = 0.15 gives 2^-1.5 + 1, about 1.354.
ValueKey EaseOutElastic(const ValueKey& x) {
    return Curve(266, x);
}
ValueKey EaseInOutElastic(const ValueKey& x) {
    return Curve(267, x);
}
ValueKey EaseInBounce(const ValueKey& x) {
    return Curve(268, x);
}
ValueKey EaseOutBounce(const ValueKey& x) {
    return Curve(269, x);
}
// Each half runs a full bounce at half height: x = 0.25 gives (1 - OutBounce(0.5)) / 2, about
// 0.117.
ValueKey EaseInOutBounce(const ValueKey& x) {
    return Curve(270, x);
}
