#pragma once
// How worn a source picture is, read from its decoded pixels as well as its header: the blocks a
// JPEG left on the 8x8 grid (at whatever offset a crop moved it to, and still there after the
// picture was saved again at a fine quality or kept as PNG), the level of its noise, and the JPEG
// quality its header gives. A worn source's first model pass goes to the network trained on
// degradations, a clean one to the fidelity network; the limits are measured on the shipped
// networks (tools/train/measure_choice.py, models/README.md).

#include <string>

#include <opencv2/core.hpp>

class SourceCondition {
public:
    // Blockiness: how much larger the mean step across one column (and row) phase of the 8x8 grid
    // is than across the other seven, in both directions (the smaller of the two, so stripes of
    // one direction do not count). On the held-out crops of 256 pixels clean pictures
    // (reduced from JPEG photographs, which keeps a trace of their grid) measure up to 0.12, the
    // same saved at quality 50 (then again at 95, or as PNG) 0.16 to 0.45.
    static constexpr double kBlockinessLimit = 0.15;
    // Noise: the standard deviation in 8-bit luma levels, estimated in the flattest tenth of the
    // picture's 8x8 blocks. Clean crops measure up to 2.5, per-channel noise of 8 levels 3.9 to 5.4.
    static constexpr double kNoiseLimit = 3.0;
    // Below this side the phase means and the flattest blocks are too few to tell texture from
    // blocks and noise (64- and 128-pixel crops of clean photographs reach 0.19 and 4.2, and some
    // quality-50 ones stay below 0.15): the header decides.
    static constexpr int kMinimumSide = 192;

    // The JPEG quality of the header (1..100), -1 for none.
    int quality = -1;
    // The pixel measures; negative when the picture could not be decoded.
    double blockiness = -1.0;
    double noise = -1.0;

    // Reads the header and decodes the picture (JPEG, PNG, WebP and BMP, told by content; other
    // formats get the header's answer alone).
    static SourceCondition OfFile(const std::string& path);
    // The measures of one 8-bit picture (grey, or BGR/BGRA as OpenCV reads them).
    static SourceCondition OfPixels(const cv::Mat& picture, int quality);
    static double Blockiness(const cv::Mat& grey);
    static double Noise(const cv::Mat& grey);

    // Whether a first pass at `scale` should be made by the network for degraded sources; `why`
    // receives the reason either way (e.g. "blockiness 0.31 on the 8x8 grid").
    bool IsDegraded(int scale, std::string* why) const;
    bool IsMeasured() const { return blockiness >= 0.0 && noise >= 0.0; }
};
