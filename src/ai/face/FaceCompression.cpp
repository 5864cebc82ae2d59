#include "src/ai/face/FaceCompression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int kBlock = 8;
// The coefficients measured, (row, column) of the 8 x 8 DCT, and libjpeg's luma table there.
constexpr std::array<std::array<int, 2>, 5> kCoefficients = {{{0, 1}, {1, 0}, {1, 1}, {0, 2}, {2, 0}}};
constexpr std::array<double, 5> kTable = {11.0, 12.0, 12.0, 10.0, 14.0};
constexpr int kStepMax = 48;        // the largest step tried (quality about 12)
constexpr double kStepScore = 0.5;  // a step counts when the mean of cos(2 pi c / step) exceeds this
constexpr size_t kStepCount = 24;   // ... over at least this many coefficients of half the step or more
constexpr double kPi = 3.14159265358979323846;

struct Step {
    int step = 1;
    double score = 0.0;
};

// The largest step of which the coefficients are multiples: step 1, score 0 when none.
Step FindStep(const std::vector<double>& values) {
    Step best;
    std::vector<double> chosen;
    chosen.reserve(values.size());
    for (int q = 2; q <= kStepMax; ++q) {
        chosen.clear();
        for (double v : values)
            if (std::abs(v) >= q / 2.0) chosen.push_back(v);
        if (chosen.size() < kStepCount) break;  // coarser steps have fewer coefficients still
        double sum = 0.0;
        for (double v : chosen) sum += std::cos(2.0 * kPi * v / q);
        const double score = sum / static_cast<double>(chosen.size());
        if (score > kStepScore) best = {q, score};
    }
    return best;
}

// The orthonormal 8-point DCT-II matrix (the JPEG's forward transform, scaled as its coefficients).
std::array<std::array<double, kBlock>, kBlock> DctMatrix() {
    std::array<std::array<double, kBlock>, kBlock> m{};
    for (int u = 0; u < kBlock; ++u)
        for (int i = 0; i < kBlock; ++i)
            m[u][i] =
                std::sqrt((u == 0 ? 1.0 : 2.0) / kBlock) * std::cos((2 * i + 1) * u * kPi / (2 * kBlock));
    return m;
}

}  // namespace

double FaceCompression::Scale(const cv::Mat& picture, const cv::Rect& box) {
    if (picture.depth() != CV_8U || picture.channels() != 3 || picture.cols < kBlock || picture.rows < kBlock)
        return -1.0;
    const int sw = std::min(kArea, picture.cols);
    const int sh = std::min(kArea, picture.rows);
    const int x0 = std::clamp(box.x + box.width / 2 - sw / 2, 0, picture.cols - sw);
    const int y0 = std::clamp(box.y + box.height / 2 - sh / 2, 0, picture.rows - sh);
    // The luma of the training tool: 0.299 R + 0.587 G + 0.114 B, R taken as channel 0.
    cv::Mat grey;
    picture(cv::Rect(x0, y0, sw, sh)).convertTo(grey, CV_32FC3);
    cv::transform(grey, grey, cv::Matx13f(0.299f, 0.587f, 0.114f));
    static const auto dct = DctMatrix();

    double bestFit = -1.0;
    double bestScale = -1.0;
    std::array<std::vector<double>, kCoefficients.size()> values;
    for (int oy = 0; oy < kBlock; ++oy) {
        for (int ox = 0; ox < kBlock; ++ox) {
            // Blocks start where the picture's own coordinates are oy, ox modulo 8.
            const int ys = ((oy - y0) % kBlock + kBlock) % kBlock;
            const int xs = ((ox - x0) % kBlock + kBlock) % kBlock;
            const int rows = (sh - ys) / kBlock;
            const int cols = (sw - xs) / kBlock;
            if (rows < 1 || cols < 1) continue;
            for (auto& v : values) v.clear();
            for (int by = 0; by < rows; ++by) {
                for (int bx = 0; bx < cols; ++bx) {
                    double block[kBlock][kBlock];
                    for (int i = 0; i < kBlock; ++i) {
                        const float* row = grey.ptr<float>(ys + by * kBlock + i) + xs + bx * kBlock;
                        for (int j = 0; j < kBlock; ++j) block[i][j] = static_cast<double>(row[j]) - 128.0;
                    }
                    for (size_t k = 0; k < kCoefficients.size(); ++k) {
                        const int u = kCoefficients[k][0];
                        const int v = kCoefficients[k][1];
                        double c = 0.0;
                        for (int i = 0; i < kBlock; ++i) {
                            double r = 0.0;
                            for (int j = 0; j < kBlock; ++j) r += block[i][j] * dct[v][j];
                            c += dct[u][i] * r;
                        }
                        values[k].push_back(c);
                    }
                }
            }
            std::array<double, kCoefficients.size()> steps{};
            double fit = 0.0;
            for (size_t k = 0; k < kCoefficients.size(); ++k) {
                const Step s = FindStep(values[k]);
                steps[k] = s.step / kTable[k];
                fit += s.score;
            }
            fit /= static_cast<double>(kCoefficients.size());
            if (fit > bestFit) {
                bestFit = fit;
                std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
                bestScale = steps[steps.size() / 2];
            }
        }
    }
    return bestScale;
}

double FaceCompression::Weight(double scale, double enlargement) {
    if (scale < 0.0) return 0.0;
    const double compressed = std::clamp((scale - kNone) / (kFull - kNone), 0.0, 1.0);
    const double near = std::clamp((kEnlargedNone - enlargement) / (kEnlargedNone - kEnlargedFull), 0.0, 1.0);
    return kTop * compressed * near;
}

bool FaceCompression::ForSecondNetwork(double scale, double enlargement) {
    // The enlargement of an exact x2 or x4 export is 2 or 4 up to the rounding of odd sizes.
    return scale >= kNone && scale < kSecondTop && enlargement >= kEnlargedNone - 1e-3 &&
           enlargement <= kSecondLargest + 1e-3;
}
