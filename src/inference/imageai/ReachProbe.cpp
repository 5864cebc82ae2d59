#include "src/inference/imageai/ReachProbe.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "src/inference/imageai/PixelLayoutConverters.h"

namespace {

using Picture = std::vector<uint8_t>;

// Uniform noise: every pixel independent, so a change never hides in a flat area.
Picture Noise(int side, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Picture picture(static_cast<size_t>(side) * side * 3);
    for (uint8_t& value : picture) value = static_cast<uint8_t>(byte(random));
    return picture;
}

// Smooth noise (a coarse random grid, bilinear): areas where the model's response is gentle.
Picture Smooth(int side, unsigned seed) {
    constexpr int kCell = 8;
    const int cells = side / kCell + 2;
    const Picture coarse = Noise(cells, seed);
    Picture picture(static_cast<size_t>(side) * side * 3);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int cx = x / kCell;
            const int cy = y / kCell;
            const double fx = static_cast<double>(x % kCell) / kCell;
            const double fy = static_cast<double>(y % kCell) / kCell;
            for (int k = 0; k < 3; ++k) {
                auto at = [&](int gx, int gy) {
                    return static_cast<double>(coarse[(static_cast<size_t>(gy) * cells + gx) * 3 + k]);
                };
                const double value = (1 - fy) * ((1 - fx) * at(cx, cy) + fx * at(cx + 1, cy)) +
                                     fy * ((1 - fx) * at(cx, cy + 1) + fx * at(cx + 1, cy + 1));
                picture[(static_cast<size_t>(y) * side + x) * 3 + k] = static_cast<uint8_t>(value + 0.5);
            }
        }
    }
    return picture;
}

class Prober {
public:
    Prober(const ReachProbe::Run& modelRun, int modelScale, int side)
        : run(modelRun), scale(modelScale), side(side), centre(side / 2) {}

    // The output bytes of one picture, as the tiled pass writes them; false when the run failed.
    bool Bytes(const Picture& picture, Picture& bytes) {
        ++runs;
        std::vector<float> planes;
        const size_t outSide = static_cast<size_t>(side) * static_cast<size_t>(scale);
        if (!run(picture, side, side, planes) || planes.size() != 3 * outSide * outSide) return false;
        bytes.resize(3 * outSide * outSide);
        ConvertChwToHwc(3, outSide, outSide, planes.data(), bytes.data(), 255.0);
        return true;
    }

    // The input pixel distance from the centre of every output pixel whose bytes differ, given to `seen`.
    template <typename Seen>
    void Differences(const Picture& a, const Picture& b, const Seen& seen) const {
        const int outSide = side * scale;
        for (int y = 0; y < outSide; ++y) {
            for (int x = 0; x < outSide; ++x) {
                const size_t at = (static_cast<size_t>(y) * outSide + x) * 3;
                if (a[at] == b[at] && a[at + 1] == b[at + 1] && a[at + 2] == b[at + 2]) continue;
                seen(std::max(std::abs(x / scale - centre), std::abs(y / scale - centre)));
            }
        }
    }

    const ReachProbe::Run& run;
    const int scale;
    const int side;
    const int centre;
    int runs = 0;
};

}  // namespace

ReachProbe::Result ReachProbe::Measure(const Run& run, int scale, int limit,
                                       const std::vector<Picture>& pictures) {
    Result result;
    if (scale < 1 || limit < 1) return result;
    const int side = Side(limit);
    std::vector<Picture> bases = {Noise(side, 11), Smooth(side, 12), Noise(side, 13)};
    for (const Picture& picture : pictures) {
        if (picture.size() == static_cast<size_t>(side) * side * 3) bases.push_back(picture);
    }
    Prober prober(run, scale, side);
    int farthest = 0;
    bool beyond = false;
    auto pixel = [side](Picture& picture, int x, int y) {
        return &picture[(static_cast<size_t>(y) * side + x) * 3];
    };
    for (const Picture& base : bases) {
        Picture before;
        if (!prober.Bytes(base, before)) return result;
        // One pixel at the centre changed: black, white, its inverse, its channels rotated.
        for (int variant = 0; variant < 4; ++variant) {
            Picture changed = base;
            uint8_t* p = pixel(changed, prober.centre, prober.centre);
            const uint8_t original[3] = {p[0], p[1], p[2]};
            for (int k = 0; k < 3; ++k) {
                switch (variant) {
                    case 0:
                        p[k] = 0;
                        break;
                    case 1:
                        p[k] = 255;
                        break;
                    case 2:
                        p[k] = static_cast<uint8_t>(255 - original[k]);
                        break;
                    default:
                        p[k] = original[(k + 1) % 3];
                        break;
                }
            }
            if (changed == base) continue;
            Picture after;
            if (!prober.Bytes(changed, after)) return result;
            prober.Differences(before, after, [&](int distance) {
                farthest = std::max(farthest, distance);
                if (distance > limit) beyond = true;
            });
        }
        // Everything farther than `limit` from the centre changed: inverted, other noise, flat grey.
        // An output pixel at distance d from the centre that changes depends on a pixel at least
        // limit + 1 - d away; the centre changing means the model looks beyond any local window.
        const Picture other = Noise(side, 17);
        for (int variant = 0; variant < 3; ++variant) {
            Picture changed = base;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    if (std::max(std::abs(x - prober.centre), std::abs(y - prober.centre)) <= limit) continue;
                    uint8_t* p = pixel(changed, x, y);
                    const uint8_t* q = &other[(static_cast<size_t>(y) * side + x) * 3];
                    for (int k = 0; k < 3; ++k)
                        p[k] = variant == 0 ? static_cast<uint8_t>(255 - p[k]) : variant == 1 ? q[k] : 128;
                }
            }
            Picture after;
            if (!prober.Bytes(changed, after)) return result;
            prober.Differences(before, after, [&](int distance) {
                if (distance > limit) return;  // a changed pixel's own output
                const int reach = limit + 1 - distance;
                farthest = std::max(farthest, reach);
                if (reach > limit) beyond = true;
            });
        }
    }
    result.ok = true;
    result.bounded = !beyond;
    result.reach = farthest;
    result.runs = prober.runs;
    return result;
}
