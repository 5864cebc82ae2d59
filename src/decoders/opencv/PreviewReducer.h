#pragma once
// Reduces a picture to a preview while its rows arrive, without holding the whole picture: the
// picture is cut into square cells of an integer side (the largest that still leaves at least the
// preview's size), each cell averaged from a grid of at most 4 x 4 of its pixels, and the cells
// brought to the preview's size by area. Rows and columns the grid does not sample are never
// needed, so a reader may skip them (and whole strips of them).

#include <cstdint>
#include <memory>
#include <vector>

namespace cv {
class Mat;
}

class PreviewReducer {
public:
    // A picture of `width` x `height` 8-bit pixels of `channels` channels (1 to 4) reduced to
    // `targetWidth` x `targetHeight` (at most the picture's size, at least 1 a side).
    PreviewReducer(int width, int height, int channels, int targetWidth, int targetHeight);

    // Whether row `y` is sampled; whether any of `count` rows from `y` is.
    bool WantsRow(int y) const;
    bool WantsRows(int y, int count) const;
    // Adds `count` pixels of row `y` starting at column `x` (packed, `channels` bytes each).
    void AddRow(int y, int x, int count, const uint8_t* pixels);
    // The preview: the cells' averages resized by area to the target size.
    std::shared_ptr<cv::Mat> Finish() const;

private:
    bool Sampled(int position) const { return (position % cell) % step == 0; }

    int width;
    int height;
    int channels;
    int targetWidth;
    int targetHeight;
    // Side of a cell and distance between its sampled rows and columns.
    int cell = 1;
    int step = 1;
    int columns = 0;
    int rows = 0;
    std::vector<uint32_t> sums;
    std::vector<uint32_t> counts;
};
