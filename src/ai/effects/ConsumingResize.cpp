#include "src/ai/effects/ConsumingResize.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <numeric>

#include <opencv2/imgproc.hpp>

namespace {

// Output rows a band aims at; a band is a whole number of the ratio's periods.
constexpr int kBandTarget = 256;

// Gives the whole pages inside the rows [from, to) of a continuous picture back to the system.
void Release(cv::Mat& picture, int from, int to) {
    static const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(picture.ptr(from));
    const auto end =
        reinterpret_cast<uintptr_t>(picture.ptr(0)) + static_cast<uintptr_t>(to) * picture.step[0];
    const uintptr_t first = (begin + page - 1) / page * page;
    const uintptr_t last = end / page * page;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace

int ConsumingResize::BandRows(int sourceRows, int rows) {
    if (sourceRows <= rows || rows <= 0) return 0;
    const int64_t common = std::gcd(sourceRows, rows);
    const int64_t p = sourceRows / common;
    const int64_t q = rows / common;
    // OpenCV places output row y at (y + 0.5) p / q - 0.5 in single precision: with q a power of two
    // and (2 rows + 1) p below 2^24 every position is exact, so a band's positions, counted from its
    // own first row, are the whole picture's shifted by that row.
    if ((q & (q - 1)) != 0 || (2 * static_cast<int64_t>(rows) + 1) * p >= (int64_t{1} << 24)) return 0;
    const int64_t band = q * std::max<int64_t>(1, kBandTarget / q);
    return band < rows ? static_cast<int>(band) : 0;
}

cv::Mat ConsumingResize::Run(cv::Mat& source, const cv::Size& size) {
    cv::Mat output;
    // Pixels another header shares are somebody else's too: they are only read.
    const bool own = source.u && source.u->refcount == 1 && source.isContinuous();
    const int band = own ? BandRows(source.rows, size.height) : 0;
    if (band == 0 || source.cols <= 0) {
        cv::resize(source, output, size, 0, 0, cv::INTER_LINEAR);
        return output;
    }
    const int64_t common = std::gcd(source.rows, size.height);
    const int64_t p = source.rows / common;
    const int64_t q = size.height / common;
    output.create(size, source.type());
    for (int y = 0; y < size.height; y += band) {
        const int rows = std::min(band, size.height - y);
        const int from = static_cast<int>(y * p / q);
        const int to = static_cast<int>((y + rows) * p / q);
        // A downscale reads no row past the band's own: its last output row samples rows below `to`.
        cv::Mat part = output.rowRange(y, y + rows);
        cv::resize(source.rowRange(from, to), part, cv::Size(size.width, rows), 0, 0, cv::INTER_LINEAR);
        Release(source, from, to);
    }
    return output;
}
