#pragma once
// Picture steps the three still-image decoders share: reading the file into memory, the preview
// for the image list, the checks before a decoded picture becomes a frame, and turning a picture
// upright. Pictures here are 8 bits a channel in R, G, B (A) order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cv {
class Mat;
}
class HostImage;
class StillImageStream;

// The preview bound of the image list.
constexpr int kPreviewWidth = 300;
constexpr int kPreviewHeight = 200;

// The whole file (mode "rb"). A file that cannot be opened or read throws FileException; an empty
// file gives an empty buffer.
std::vector<uint8_t> ReadStillImageFile(const std::string& path);

// The preview of `picture` as a new host image: fitted to the bound (always, or only when larger,
// by `alwaysFit`; never below 1 pixel a side), bilinear, in place; then four channels R, G, B, A.
// Empty for a picture of another channel count or depth than the decoders deliver.
std::shared_ptr<HostImage> MakePreviewImage(cv::Mat& picture, bool alwaysFit, int rotation);

// The shared checks before a decoded picture becomes a frame: a copy when it is not continuous,
// and the "Decode Image Success" line.
void PrepareDecodedPicture(std::shared_ptr<cv::Mat>& picture, const std::string& path);

// Turns the picture clockwise by 90, 180 or 270 degrees in place; other values leave it.
void RotatePicture(cv::Mat& picture, int degrees);

// After a decode the stream describes the decoded picture: width, height and channels are taken
// from it when any of them differs.
void CorrectStreamFromPicture(StillImageStream& stream, const cv::Mat& picture);
