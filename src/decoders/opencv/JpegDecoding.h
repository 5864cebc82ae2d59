#pragma once
// JPEG through libjpeg(-turbo) straight into R, G, B: no channel reordering afterwards, the size
// known from the header before anything is decoded, reduced decodes by the DCT's own scaling for
// previews, and a file cut short recognised as such (libjpeg only warns about it and fills the
// rest grey).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace cv {
class Mat;
}

struct JpegHeader {
    int width = 0;
    int height = 0;
    // Colour components in the file (1 grey, 3 colour, 4 CMYK or YCCK).
    int components = 0;
};

// The header of the JPEG in `bytes`; false when libjpeg cannot read one.
bool ReadJpegHeader(std::span<const uint8_t> bytes, JpegHeader& header);

// The picture as 8-bit R, G, B (grey as three equal channels), reduced by `reduction` (1, 2, 4 or 8:
// each side divided, rounded up). Empty when libjpeg cannot read the header or the file is not
// grey or colour (CMYK, YCCK: left to other decoders). Throws PictureRefusal when the picture is
// above the pixel budget, and when the data is cut short or broken after a good header.
std::shared_ptr<cv::Mat> DecodeJpeg(std::span<const uint8_t> bytes, const std::string& path,
                                    int reduction = 1);
