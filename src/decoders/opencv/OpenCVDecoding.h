#pragma once
// Decoding of the common image formats from memory into 8 bits a channel in R, G, B or R, G, B, A
// order, as stored (not turned: the orientation is the caller's to apply, once). JPEG, PNG, TIFF
// and WebP go through their own libraries straight into that order; BMP, JPEG 2000 and Netpbm
// through OpenCV. Every format's size is read from its header and checked against the pixel budget
// before anything is decoded. Also used for the JPEG thumbnails embedded in camera RAW files.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace cv {
class Mat;
}

// The full picture's size and channels (after normalisation: 3 or 4).
struct StillPictureInfo {
    int width = 0;
    int height = 0;
    int channels = 0;
    // The file is an animation and the picture its first frame (animated WebP).
    bool firstFrameOnly = false;
};

// The picture of the file, or empty. An empty path is refused without touching the file system;
// a file that cannot be opened or read throws FileException. PictureRefusal passes (see below).
std::shared_ptr<cv::Mat> OpenCVDecodeWithPath(const std::string& path);

// The picture held in `buffer` (`path` names it in messages), or empty; only JPEG, PNG, TIFF, BMP,
// WebP, JPEG 2000 and Netpbm content is decoded, whatever the name says. Grey becomes three equal
// channels, grey with alpha R, G, B, A, alpha is straight, CMYK opaque R, G, B; more than 8 bits a
// channel is scaled as OpenCVTo8Bit does (with a warning). Throws PictureRefusal for a picture above
// the pixel budget and for a recognised file whose data is cut short or broken.
std::shared_ptr<cv::Mat> OpenCVDecodeBuffer(std::span<const uint8_t> buffer, const std::string& path);

// The picture at 16 bits a sample (CV_16UC3 or CV_16UC4, R, G, B (A), not turned) when `buffer`
// holds a PNG of 16-bit samples or a TIFF whose first page holds unsigned 16-bit grey or colour
// samples (see DecodePngWide, DecodeTiffWide); empty for every other file. Refusals as
// OpenCVDecodeBuffer.
std::shared_ptr<cv::Mat> OpenCVDecodeWideBuffer(std::span<const uint8_t> buffer, const std::string& path);

// A picture to make a preview of at most `boundWidth` x `boundHeight` from (fitted keeping its
// shape, up or down): a JPEG is decoded reduced by its DCT scaling as far as the result keeps at
// least the fitted size; a PNG, TIFF or WebP larger than the fitted size is read reduced to exactly
// that size without holding the whole picture (an interlaced PNG's first passes, a TIFF's reduced
// page or its strips and tiles reduced as they are read, libwebp's scaled decode; see their
// readers); other formats, animations and the layouts those readers leave are decoded whole.
// `info` receives the full picture's size and channels. Empty and refusals as OpenCVDecodeBuffer;
// a reduced read also refuses a file whose data ends before its stated end.
std::shared_ptr<cv::Mat> OpenCVDecodePreviewBuffer(std::span<const uint8_t> buffer, const std::string& path,
                                                   int boundWidth, int boundHeight, StillPictureInfo& info);

// Converts the picture to 8 bits a channel in place, keeping its channels, and returns it:
// 16-bit scaled by 255/65535, 32-bit signed by 255/2^31, float (0 to 1) by 255, 8-bit signed
// taken as it is; values outside 0..255 saturate.
std::shared_ptr<cv::Mat> OpenCVTo8Bit(std::shared_ptr<cv::Mat> picture);
