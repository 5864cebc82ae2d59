#include "src/decoders/opencv/PreviewReducer.h"

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Samples taken along each side of a cell: 4 x 4 averages away the aliasing of a plain pick
// while a reader can still skip three rows of four on a large reduction.
constexpr int kSamplesPerSide = 4;

}  // namespace

PreviewReducer::PreviewReducer(int width, int height, int channels, int targetWidth, int targetHeight)
    : width(std::max(1, width)),
      height(std::max(1, height)),
      channels(std::clamp(channels, 1, 4)),
      targetWidth(std::clamp(targetWidth, 1, this->width)),
      targetHeight(std::clamp(targetHeight, 1, this->height)) {
    cell = std::max(1, std::min(this->width / this->targetWidth, this->height / this->targetHeight));
    step = std::max(1, cell / kSamplesPerSide);
    columns = (this->width + cell - 1) / cell;
    rows = (this->height + cell - 1) / cell;
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    sums.assign(cells * static_cast<size_t>(this->channels), 0);
    counts.assign(cells, 0);
}

bool PreviewReducer::WantsRow(int y) const {
    return y >= 0 && y < height && Sampled(y);
}

bool PreviewReducer::WantsRows(int y, int count) const {
    // The sampled rows repeat every `step` rows within a cell and start each cell afresh.
    const int last = std::min(height, y + count);
    for (int row = std::max(0, y); row < last; ++row) {
        if (Sampled(row)) return true;
    }
    return false;
}

void PreviewReducer::AddRow(int y, int x, int count, const uint8_t* pixels) {
    if (!WantsRow(y) || x < 0 || count <= 0) return;
    const int end = std::min(width, x + count);
    const size_t cellRow = static_cast<size_t>(y / cell) * static_cast<size_t>(columns);
    // The first sampled column at or after x.
    int column = x;
    while (column < end && !Sampled(column)) ++column;
    while (column < end) {
        const size_t index = cellRow + static_cast<size_t>(column / cell);
        const uint8_t* p = pixels + static_cast<size_t>(column - x) * static_cast<size_t>(channels);
        uint32_t* sum = &sums[index * static_cast<size_t>(channels)];
        for (int c = 0; c < channels; ++c) sum[c] += p[c];
        ++counts[index];
        // The next sampled column: `step` on within the cell, or the next cell's first.
        const int within = column % cell + step;
        column = within < cell ? column + step : (column / cell + 1) * cell;
    }
}

std::shared_ptr<cv::Mat> PreviewReducer::Finish() const {
    cv::Mat averaged(rows, columns, CV_8UC(channels));
    for (int gy = 0; gy < rows; ++gy) {
        uint8_t* out = averaged.ptr<uint8_t>(gy);
        for (int gx = 0; gx < columns; ++gx) {
            const size_t index =
                static_cast<size_t>(gy) * static_cast<size_t>(columns) + static_cast<size_t>(gx);
            const uint32_t count = std::max<uint32_t>(1, counts[index]);
            for (int c = 0; c < channels; ++c) {
                *out++ = static_cast<uint8_t>(
                    (sums[index * static_cast<size_t>(channels) + static_cast<size_t>(c)] + count / 2) /
                    count);
            }
        }
    }
    auto preview = std::make_shared<cv::Mat>();
    if (averaged.cols == targetWidth && averaged.rows == targetHeight) {
        *preview = averaged;
    } else {
        cv::resize(averaged, *preview, cv::Size(targetWidth, targetHeight), 0.0, 0.0, cv::INTER_AREA);
    }
    return preview;
}
