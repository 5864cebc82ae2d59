#include "src/ai/effects/SourceCondition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/ai/effects/JpegQuality.h"
#include "src/foundation/utils/OpenCVCodecs.h"

namespace {

std::string Figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The excess of the strongest of the eight phases over the mean of the others, for the steps
// between neighbours along the rows of `grey` (columns x and x + 1).
double PhaseExcess(const cv::Mat& grey) {
    if (grey.cols < 17 || grey.rows < 1) return 0.0;
    std::vector<double> columns(static_cast<size_t>(grey.cols - 1), 0.0);
    for (int y = 0; y < grey.rows; ++y) {
        const uchar* row = grey.ptr<uchar>(y);
        for (int x = 0; x + 1 < grey.cols; ++x)
            columns[static_cast<size_t>(x)] += std::abs(row[x + 1] - row[x]);
    }
    double sums[8] = {};
    int counts[8] = {};
    for (size_t x = 0; x < columns.size(); ++x) {
        sums[x % 8] += columns[x];
        ++counts[x % 8];
    }
    double means[8];
    for (int p = 0; p < 8; ++p) means[p] = counts[p] ? sums[p] / counts[p] : 0.0;
    const int peak = static_cast<int>(std::max_element(means, means + 8) - means);
    double rest = 0.0;
    for (int p = 0; p < 8; ++p)
        if (p != peak) rest += means[p];
    rest /= 7.0;
    if (rest <= 1e-9)
        return means[peak] > 1e-9 ? 1.0 : 0.0;  // only the grid's steps: one flat colour a block
    return (means[peak] - rest) / rest;
}

cv::Mat Grey(const cv::Mat& picture) {
    if (picture.channels() == 1) return picture;
    cv::Mat grey;
    cv::cvtColor(picture, grey, picture.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    return grey;
}

}  // namespace

double SourceCondition::Blockiness(const cv::Mat& grey) {
    if (grey.empty() || grey.type() != CV_8UC1) return -1.0;
    cv::Mat transposed;
    cv::transpose(grey, transposed);
    return std::min(PhaseExcess(grey), PhaseExcess(transposed));
}

double SourceCondition::Noise(const cv::Mat& grey) {
    if (grey.empty() || grey.type() != CV_8UC1 || grey.cols < 10 || grey.rows < 10) return -1.0;
    // Immerkaer's mask answers a plane or a ramp with 0 and white noise of deviation s with a
    // deviation of 6 s; the flattest blocks hold the least texture.
    static const float kMask[9] = {1, -2, 1, -2, 4, -2, 1, -2, 1};
    cv::Mat response;
    cv::filter2D(grey, response, CV_32F, cv::Mat(3, 3, CV_32F, const_cast<float*>(kMask)), cv::Point(-1, -1),
                 0, cv::BORDER_REPLICATE);
    const cv::Mat inner = cv::abs(response(cv::Rect(1, 1, grey.cols - 2, grey.rows - 2)));
    const int blocksX = inner.cols / 8;
    const int blocksY = inner.rows / 8;
    std::vector<double> blocks;
    blocks.reserve(static_cast<size_t>(blocksX) * static_cast<size_t>(blocksY));
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
            blocks.push_back(cv::mean(inner(cv::Rect(bx * 8, by * 8, 8, 8)))[0]);
    if (blocks.empty()) return -1.0;
    const size_t kept = std::max<size_t>(1, blocks.size() / 10);
    std::nth_element(blocks.begin(), blocks.begin() + static_cast<long>(kept - 1), blocks.end());
    std::sort(blocks.begin(), blocks.begin() + static_cast<long>(kept));
    double sum = 0.0;
    for (size_t i = 0; i < kept; ++i) sum += blocks[i];
    // The mean absolute value of a normal variable is its deviation times sqrt(2 / pi).
    return sum / static_cast<double>(kept) * std::sqrt(M_PI / 2.0) / 6.0;
}

SourceCondition SourceCondition::OfPixels(const cv::Mat& picture, int quality) {
    SourceCondition condition;
    condition.quality = quality >= 1 && quality <= 100 ? quality : -1;
    if (picture.empty() || picture.depth() != CV_8U) return condition;
    if (picture.cols < kMinimumSide || picture.rows < kMinimumSide) return condition;
    const cv::Mat grey = Grey(picture);
    condition.blockiness = Blockiness(grey);
    condition.noise = Noise(grey);
    return condition;
}

SourceCondition SourceCondition::OfFile(const std::string& path) {
    const int quality = JpegQuality::Estimate(path);
    // Decoded only where OpenCV reads the format whole: JPEG, PNG, WebP and BMP by their first
    // bytes (a camera's raw file is a TIFF OpenCV cannot develop, and says so on the console).
    // The file whole: OpenCV's codec module decodes from memory, loaded on this first use
    // (OpenCVCodecs) rather than with the program.
    std::vector<unsigned char> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        unsigned char chunk[1 << 16];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(file);
    }
    if (bytes.size() < 12) return OfPixels(cv::Mat(), quality);
    const unsigned char* head = bytes.data();
    const bool jpeg = head[0] == 0xFF && head[1] == 0xD8;
    const bool png = head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
    const bool webp = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
    const bool bmp = head[0] == 'B' && head[1] == 'M';
    if (!jpeg && !png && !webp && !bmp) return OfPixels(cv::Mat(), quality);
    cv::Mat grey;
    try {
        // The stored grid, not the turned picture: a turn by EXIF keeps the blocks on a grid of 8,
        // but a grey decode is all the measures need.
        grey = OpenCVCodecs::Decode(bytes, cv::IMREAD_GRAYSCALE | cv::IMREAD_IGNORE_ORIENTATION);
    } catch (const cv::Exception&) {
        grey.release();
    }
    return OfPixels(grey, quality);
}

bool SourceCondition::IsDegraded(int scale, std::string* why) const {
    std::string reason;
    bool degraded = true;
    if (JpegQuality::IsCompressed(quality, scale)) {
        reason = "JPEG quality " + std::to_string(quality) + " (at most " +
                 std::to_string(JpegQuality::CompressedLimit(scale)) + " at x" + std::to_string(scale) + ")";
    } else if (blockiness >= kBlockinessLimit) {
        reason = "blockiness " + Figure(blockiness) + " on the 8x8 grid";
    } else if (noise >= kNoiseLimit) {
        reason = "noise " + Figure(noise) + " levels";
    } else {
        degraded = false;
        if (!IsMeasured())
            reason = quality > 0 ? "JPEG quality " + std::to_string(quality) + ", pixels not measured"
                                 : "no JPEG quality, pixels not measured";
        else
            reason = "clean: blockiness " + Figure(blockiness) + ", noise " + Figure(noise) +
                     (quality > 0 ? ", JPEG quality " + std::to_string(quality) : std::string());
    }
    if (why) *why = reason;
    return degraded;
}
