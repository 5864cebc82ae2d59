#pragma once
// A linear resize (cv::resize, INTER_LINEAR) of a picture nobody needs afterwards, which lets the
// memory of the picture's rows go once they are read: the output grows while the input shrinks, so
// the two are not resident together (a 24000 x 18000 pass output and its 16384 x 12288 resize hold
// 1.9 GB at once otherwise). It goes band by band where the vertical ratio lets bands start at
// whole input rows with the very sampling of one call (a power-of-two denominator, a downscale),
// else it is one call (also when another header shares the input's pixels). The pixels are
// cv::resize's in either case; the input's content is undefined afterwards.

#include <opencv2/core.hpp>

class ConsumingResize {
public:
    ConsumingResize() = delete;

    static cv::Mat Run(cv::Mat& source, const cv::Size& size);
    // Output rows per band for `sourceRows` to `rows`; 0 when the ratio allows no exact bands.
    static int BandRows(int sourceRows, int rows);
};
