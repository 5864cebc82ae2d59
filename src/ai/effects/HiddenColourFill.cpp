#include "src/ai/effects/HiddenColourFill.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "src/foundation/utils/Logging.h"

namespace {

// A level of the pyramid above the picture, half the size of the one below (rounded up): each
// pixel holds the mean colour of its visible children weighed by their coverage, and the mean of
// that coverage (0 where no pixel below it is visible).
struct Level {
    cv::Mat colour;    // three channels, the picture's depth
    cv::Mat coverage;  // CV_32F
};

// The level above `colour`, whose coverage is `weight` times `scale`; true when it still has pixels
// without coverage. A child past an odd edge is its neighbour counted twice, so an edge pixel is the
// mean of the children it has.
template <typename T, typename W>
bool Reduce(const cv::Mat& colour, const cv::Mat& weight, float scale, Level& up) {
    const int width = colour.cols;
    const int height = colour.rows;
    const int upWidth = (width + 1) / 2;
    const int upHeight = (height + 1) / 2;
    up.colour.create(upHeight, upWidth, colour.type());
    up.coverage.create(upHeight, upWidth, CV_32F);
    bool holes = false;
    for (int y = 0; y < upHeight; ++y) {
        const int rows[2] = {2 * y, std::min(2 * y + 1, height - 1)};
        T* out = up.colour.ptr<T>(y);
        float* cover = up.coverage.ptr<float>(y);
        for (int x = 0; x < upWidth; ++x) {
            const int columns[2] = {2 * x, std::min(2 * x + 1, width - 1)};
            float sum = 0.0f;
            float channels[3] = {0.0f, 0.0f, 0.0f};
            for (const int row : rows) {
                const T* pixels = colour.ptr<T>(row);
                const W* weights = weight.ptr<W>(row);
                for (const int column : columns) {
                    const float w = static_cast<float>(weights[column]) * scale;
                    sum += w;
                    for (int c = 0; c < 3; ++c) channels[c] += w * static_cast<float>(pixels[3 * column + c]);
                }
            }
            cover[x] = sum * 0.25f;
            if (sum > 0.0f) {
                for (int c = 0; c < 3; ++c) out[3 * x + c] = cv::saturate_cast<T>(channels[c] / sum);
            } else {
                for (int c = 0; c < 3; ++c) out[3 * x + c] = 0;
                holes = true;
            }
        }
    }
    return holes;
}

// Every pixel of `colour` whose `weight` is 0 takes the level above, bilinearly (9, 3, 3 and 1
// sixteenths of the four nearest pixels there), so the filled colour has no blocks for the network
// to enlarge as edges. `above` has no holes.
template <typename T, typename W>
void FillHoles(cv::Mat& colour, const cv::Mat& weight, const cv::Mat& above) {
    const int lastColumn = above.cols - 1;
    const int lastRow = above.rows - 1;
    for (int y = 0; y < colour.rows; ++y) {
        const int nearRow = y / 2;
        const int farRow = y % 2 ? std::min(nearRow + 1, lastRow) : std::max(nearRow - 1, 0);
        const T* near = above.ptr<T>(nearRow);
        const T* far = above.ptr<T>(farRow);
        const W* weights = weight.ptr<W>(y);
        T* out = colour.ptr<T>(y);
        for (int x = 0; x < colour.cols; ++x) {
            if (weights[x] != 0) continue;
            const int a = 3 * (x / 2);
            const int b = 3 * (x % 2 ? std::min(x / 2 + 1, lastColumn) : std::max(x / 2 - 1, 0));
            for (int c = 0; c < 3; ++c) {
                const uint32_t mixed = 9u * near[a + c] + 3u * near[b + c] + 3u * far[a + c] + far[b + c];
                out[3 * x + c] = static_cast<T>((mixed + 8u) / 16u);
            }
        }
    }
}

// Push-pull: the pyramid is built up to the first level without holes, then each level's holes are
// filled from the level above, down to the picture, in time proportional to its pixels. Besides
// the picture, which is written in place, the levels hold at most a third of its pixels, at three
// samples and a float each: 2.3 bytes a pixel at 8 bits and 3.3 at 16, less than the colour itself.
template <typename T, typename A>
void FillPicture(cv::Mat& colour, const cv::Mat& alpha) {
    const float scale = 1.0f / static_cast<float>(std::numeric_limits<A>::max());
    std::vector<Level> levels(1);
    bool holes = Reduce<T, A>(colour, alpha, scale, levels.back());
    // A level of one pixel covers the whole picture, which has a visible pixel: the loop ends there.
    while (holes && (levels.back().colour.cols > 1 || levels.back().colour.rows > 1)) {
        Level up;
        holes = Reduce<T, float>(levels.back().colour, levels.back().coverage, 1.0f, up);
        levels.push_back(std::move(up));
    }
    for (size_t k = levels.size() - 1; k-- > 0;)
        FillHoles<T, float>(levels[k].colour, levels[k].coverage, levels[k + 1].colour);
    FillHoles<T, A>(colour, alpha, levels.front().colour);
}

template <typename T>
void FillWithAlpha(cv::Mat& colour, const cv::Mat& alpha) {
    if (alpha.depth() == CV_8U)
        FillPicture<T, uint8_t>(colour, alpha);
    else
        FillPicture<T, uint16_t>(colour, alpha);
}

}  // namespace

bool HiddenColourFill::Fill(cv::Mat& colour, const cv::Mat& alpha) {
    const bool fits = !colour.empty() && colour.channels() == 3 &&
                      (colour.depth() == CV_8U || colour.depth() == CV_16U) && alpha.channels() == 1 &&
                      (alpha.depth() == CV_8U || alpha.depth() == CV_16U) && alpha.size() == colour.size();
    if (!fits) {
        LOG_WARN(
            "[ImageAI]The hidden colour of a %dx%d picture (type %d) cannot be filled from alpha %dx%d "
            "(type %d): it is enlarged as stored.",
            colour.cols, colour.rows, colour.type(), alpha.cols, alpha.rows, alpha.type());
        return false;
    }
    const size_t visible = static_cast<size_t>(cv::countNonZero(alpha));
    if (visible == 0 || visible == alpha.total()) return false;
    if (colour.depth() == CV_8U)
        FillWithAlpha<uint8_t>(colour, alpha);
    else
        FillWithAlpha<uint16_t>(colour, alpha);
    LOG_INFO(
        "[ImageAI]The colour under %zu fully transparent pixels of the %dx%d picture is filled from the "
        "visible ones.",
        alpha.total() - visible, colour.cols, colour.rows);
    return true;
}
