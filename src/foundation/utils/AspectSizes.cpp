/*
 * Reduces a size by the greatest common divisor of its sides, then lists the multiples of the
 * reduced pair up to the size itself. For 1920 x 1080 the divisor is 120, so 120 sizes are built
 * from 16 x 9.
 */
#include "src/foundation/utils/AspectSizes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

// Stein's binary algorithm; gcd(x, 0) = x.
uint64_t BinaryGcd(uint64_t a, uint64_t b) {
    // Zeros must leave here, because the halving loops below would never end on them.
    if (a == 0) return b;
    if (b == 0) return a;
    int shift = 0;
    // Factors of two common to both are counted here and put back at the end: 1920 and 1080 give
    // 240 and 135 with shift 3, then 15, and 15 << 3 is 120.
    while (((a | b) & 1) == 0) {
        a >>= 1;
        b >>= 1;
        ++shift;
    }
    while ((a & 1) == 0) a >>= 1;
    while (b != 0) {
        while ((b & 1) == 0) b >>= 1;
        if (a > b) std::swap(a, b);
        // Both are odd here, so the difference is even and the next pass halves it.
        b -= a;
    }
    return a << shift;
}

}  // namespace

std::vector<PairF> ExactAspectSizes(const PairF& size) {
    const int64_t w = size.x.ToInt();
    const int64_t h = size.y.ToInt();
    // A zero side has no aspect ratio: gcd(w, 0) = w would list sizes (k, 0), none of them usable.
    if (w == 0 || h == 0) return {};
    const auto g = static_cast<int64_t>(
        BinaryGcd(static_cast<uint64_t>(std::llabs(w)), static_cast<uint64_t>(std::llabs(h))));
    const int64_t ew = w / g;
    const int64_t eh = h / g;
    std::vector<std::pair<int64_t, int64_t>> sizes;
    sizes.reserve(static_cast<size_t>(g));
    for (int64_t k = 1; k <= g; ++k) sizes.emplace_back(k * ew, k * eh);
    // A negative side makes its multiples run downwards, so the order has to be restored by
    // sorting.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    std::vector<PairF> result;
    result.reserve(sizes.size());
    for (const auto& [sw, sh] : sizes) result.emplace_back(static_cast<double>(sw), static_cast<double>(sh));
    return result;
}
