#pragma once
// Camera RAW and DNG files through LibRaw, always from memory: the embedded thumbnail (upright,
// 8-bit R, G, B) for previews, and the developed picture (camera white balance and matrix, sRGB,
// 8 bits, upright) for enhancement. Each call uses its own LibRaw object.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace cv {
class Mat;
}
class LibRaw;

// Degrees clockwise of LibRaw's flip value: 3 gives 180, 5 gives 270, 6 gives 90, else 0.
int RawOrientation(int flip);

// The widest (or narrowest) embedded thumbnail that decodes, trying the others by width; empty
// without one. When the file has thumbnails the outputs (each optional) receive the picture's size
// (turned by its orientation when both are asked) and channel count. LibRaw errors are logged at
// WARN; a file that cannot be opened or read throws FileException; a picture above the pixel
// budget throws PictureRefusal (its thumbnail is not decoded then). `undevelopable`, when given,
// receives RawDevelopProblem's answer (empty when the picture can be developed).
std::shared_ptr<cv::Mat> RawThumb(const std::string& path, bool widestFirst, int32_t* width = nullptr,
                                  int32_t* height = nullptr, int32_t* channels = nullptr,
                                  std::string* undevelopable = nullptr);
// The same from bytes in memory (`path` names them in messages).
std::shared_ptr<cv::Mat> RawThumbBuffer(std::span<const uint8_t> bytes, const std::string& path,
                                        bool widestFirst, int32_t* width = nullptr, int32_t* height = nullptr,
                                        int32_t* channels = nullptr, std::string* undevelopable = nullptr);

// Why LibRaw will not develop the file `raw` opened from `fileSize` bytes, in LibRaw's words
// ("cannot unpack: Input/output error"); empty when it can as far as is known without developing
// it. Only a file whose raw data runs past its end is unpacked (and so refused by LibRaw itself):
// unpacking every file would cost most of a development at each import.
std::string RawDevelopProblem(LibRaw& raw, size_t fileSize);

// The thumbnail at `index` of an opened file, decoded and turned by `orientation`; empty when it
// cannot be unpacked or decoded.
std::shared_ptr<cv::Mat> RawUnpackThumb(LibRaw& raw, int index, const std::string& path, int orientation);

// The developed picture: 8-bit R, G, B (or R, G, B, A), or empty (LibRaw errors at WARN; `why`,
// when given, receives LibRaw's reason). A picture above the pixel budget throws PictureRefusal
// before it is unpacked.
std::shared_ptr<cv::Mat> RawDecodeWithPath(const std::string& path, std::string* why = nullptr);
// The same from bytes in memory.
std::shared_ptr<cv::Mat> RawDecodeBuffer(std::span<const uint8_t> bytes, const std::string& path,
                                         std::string* why = nullptr);

// The DNG SDK's picture of a ".dng" file. The SDK does not exist on this platform: always empty
// (the first DNG logs that LibRaw develops DNG files instead).
std::shared_ptr<cv::Mat> DNGDecodeWithPath(const std::string& path);
