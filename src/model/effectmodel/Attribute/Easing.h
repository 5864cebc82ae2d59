#pragma once
// The interpolation codes of keyframes and curve points, and the easing curves behind them:
// 0 holds the earlier value, 240 is linear, 241-270 are ten easing families (sine, quad, cubic,
// quart, quint, expo, circ, back, elastic, bounce) in the order in, out, in-out. The codes are
// stored in setting, preset and curve JSON, so their numbers never change. Every function here is
// pure and allocation-free.

#include "src/foundation/utils/ValueKey.h"

namespace easing {

constexpr int kHold = 0;
constexpr int kLinear = 240;
constexpr int kFirstEasing = 241;
constexpr int kLastEasing = 270;

}  // namespace easing

// The blend weight for `progress` (0 at the earlier key, 1 at the later) under `code`. Easing
// codes clamp the progress into [0, 1] first (NaN counts as 0); every other code, hold and linear
// included, gives the progress back unchanged. The result always carries the default tolerance.
ValueKey Ease(const ValueKey& progress, int code);

// The code that plays the same motion backwards in time: in and out of one family swap, in-out and
// linear stay. Callers pass only codes in 240-270.
int ReverseEasingType(int code);

// The single curves; each clamps its argument into [0, 1] first.
ValueKey EaseInSine(const ValueKey& x);
ValueKey EaseOutSine(const ValueKey& x);
ValueKey EaseInOutSine(const ValueKey& x);
ValueKey EaseInQuad(const ValueKey& x);
ValueKey EaseOutQuad(const ValueKey& x);
ValueKey EaseInOutQuad(const ValueKey& x);
ValueKey EaseInCubic(const ValueKey& x);
ValueKey EaseOutCubic(const ValueKey& x);
ValueKey EaseInOutCubic(const ValueKey& x);
ValueKey EaseInQuart(const ValueKey& x);
ValueKey EaseOutQuart(const ValueKey& x);
ValueKey EaseInOutQuart(const ValueKey& x);
ValueKey EaseInQuint(const ValueKey& x);
ValueKey EaseOutQuint(const ValueKey& x);
ValueKey EaseInOutQuint(const ValueKey& x);
ValueKey EaseInExpo(const ValueKey& x);
ValueKey EaseOutExpo(const ValueKey& x);
ValueKey EaseInOutExpo(const ValueKey& x);
ValueKey EaseInCirc(const ValueKey& x);
ValueKey EaseOutCirc(const ValueKey& x);
ValueKey EaseInOutCirc(const ValueKey& x);
ValueKey EaseInBack(const ValueKey& x);
ValueKey EaseOutBack(const ValueKey& x);
ValueKey EaseInOutBack(const ValueKey& x);
ValueKey EaseInElastic(const ValueKey& x);
ValueKey EaseOutElastic(const ValueKey& x);
ValueKey EaseInOutElastic(const ValueKey& x);
ValueKey EaseInBounce(const ValueKey& x);
ValueKey EaseOutBounce(const ValueKey& x);
ValueKey EaseInOutBounce(const ValueKey& x);
