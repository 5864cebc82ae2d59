#pragma once
// Measures an image model's reach: how far (in input pixels) a change of the input can change the
// 8-bit output the tiled pass writes. The tiled pass runs windows that overlap by twice the reach, so
// that every output byte comes from a window holding all the input it depends on. The model is fed
// pictures and changed copies of them (one pixel changed at the centre; everything changed beyond a
// square around the centre) and the output bytes are compared: the farthest change seen is the reach.
// A measurement can only see as far as its pictures let a change show, so it is a lower bound; the
// tiled pass's tests check the figure by comparing tiled and whole runs byte for byte.

#include <cstdint>
#include <functional>
#include <vector>

class ReachProbe {
public:
    // Runs the model over an 8-bit RGB picture (interleaved, width x height) and gives its output
    // planes {3, height * scale, width * scale} of values 0..1; false when the run fails.
    using Run = std::function<bool(const std::vector<uint8_t>& pixels, int width, int height,
                                   std::vector<float>& planes)>;

    struct Result {
        bool ok = false;       // every run succeeded
        bool bounded = false;  // no change showed farther than `limit`
        int reach = 0;         // the farthest change seen (input pixels, Chebyshev distance)
        int runs = 0;
    };

    // Pictures of Side(limit) x Side(limit) pixels: the probe's own (random and smooth noise) and
    // `pictures` (RGB, that size). Changes farther than `limit` (a change beyond the square of
    // radius `limit` that reaches its centre, or a pixel's change seen more than `limit` away) make
    // the result unbounded: the model looks at its whole input, as a global gate or pooling would.
    static Result Measure(const Run& run, int scale, int limit,
                          const std::vector<std::vector<uint8_t>>& pictures = {});
    static int Side(int limit) { return 4 * limit + 1; }
};
