#pragma once
// What the export tests share: the process's inference host on the CPU with a catalogue whose
// "smooth_x2" model is the shipped models/sr_x2.onnx (or a bicubic test upscaler), painted test
// pictures (OpenCV) with their EXIF (Exiv2), image-list entries over them, and an independent reader
// (python3 with PIL).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "src/inference/imageai/DeviceMemoryInfo.h"

class LocalResourceFolder;
class OpenCVResource;
class ProjectResource;

namespace exporttest {

// Loads the CPU engine into the process's inference host and installs the shipped-model
// catalogues ("smooth" at x2 and x4 with its variant for compressed sources, the face detector and
// the face restorer); once per process.
void UseShippedModels();
// The same catalogues, with every style's x2 key (a compressed source's variant too) naming the test
// models' bicubic x2 upscaler (upscale2x_cubic, as cv::resize's INTER_CUBIC): for a case about where
// the picture goes (a size, a place, a file) rather than what the network makes of it, which would
// otherwise wait on how fast this machine runs the shipped network. Once per process, instead of
// UseShippedModels.
void UseBicubicX2();
DeviceMemoryInfo RoomyMemory();

// A picture with gradients, a disc and bars: any shift, flip or channel swap changes it a lot.
cv::Mat PaintPicture(int width, int height, int channels, int seed);
// Y-PSNR (BT.601 luma, peak 255) of a BGR picture against a reference in `box`: how near a face
// comes to the photograph, as the training tools measure it.
double BoxPsnr(const cv::Mat& bgr, const cv::Mat& reference, const cv::Rect& box);
// A JPEG of the BGR picture with a JFIF density of 300 dpi, EXIF orientation, GPS and date.
void WriteJpegWithExif(const std::string& path, const cv::Mat& bgr, int orientation);
// A PNG of the BGR picture whose pHYs density says `dpi` dots per inch (written by PIL, as other
// programs write it: 96 dpi is 3780 pixels per metre).
bool WritePngWithDpi(const std::string& path, const cv::Mat& bgr, int dpi);
std::shared_ptr<OpenCVResource> LoadPicture(const std::string& path);
std::shared_ptr<ProjectResource> MakeEntry(const std::shared_ptr<OpenCVResource>& resource);
std::shared_ptr<LocalResourceFolder> MakeFolder(const std::string& title,
                                                const std::vector<std::shared_ptr<ProjectResource>>& entries);

// What PIL reads from a written file, and the mean absolute difference of its pixels to the
// reference PNG (same size and mode required; -1 otherwise).
struct PilInfo {
    bool ok = false;
    std::string format;
    std::string mode;
    int width = 0;
    int height = 0;
    double meanError = -1;
    std::string output;
};
PilInfo ReadWithPil(const std::string& path, const std::string& referencePng = std::string());
// PIL's reading of crops of a written file (any size: PIL's own pixel limit is lifted): for each
// crop (x, y, width, height), the mean absolute difference of its pixels to the reference PNG of
// the crop's size (-1 where size or mode differ), in order; empty when PIL cannot read the file.
std::vector<double> PilCropErrors(const std::string& path,
                                  const std::vector<std::pair<cv::Rect, std::string>>& crops,
                                  std::string* output = nullptr);
// A 16-bit PNG read by python3 (zlib and its own unfiltering, since PIL reads 16-bit colour as
// bytes) beside the 8-bit export of the same picture read by PIL.
struct WideInfo {
    bool ok = false;
    int depth = 0;     // the 16-bit file's bit depth
    int channels = 0;  // its samples a pixel
    int width = 0;
    int height = 0;
    long levels = 0;        // distinct colour (or grey) sample values in the 16-bit file, alpha aside
    long multiples = 0;     // of those samples, the ones that are a multiple of 257 (a byte widened)
    long samples = 0;       // colour (or grey) samples
    long disagreeing = -1;  // samples whose value / 257, rounded, is not the 8-bit file's (-1: no match)
    long worst = -1;        // the largest such difference, in bytes
    // The mean absolute difference of the colour samples to the source's own 16-bit samples enlarged
    // by PIL's bicubic to the file's size, 8 pixels at the edges aside (-1: no source given).
    double sourceError = -1;
    std::string output;
};
// `sourceSamples`, when given, is the source's colour at 16 bits: three int32 (width, height,
// channels), then the R, G, B samples as little-endian uint16, row by row.
WideInfo ReadWidePng(const std::string& path, const std::string& eightBitPng,
                     const std::string& sourceSamples = "");
// A 16-bit picture's colour (OpenCV's B, G, R (A)) written as ReadWidePng takes a source's samples.
void WriteSourceSamples(const std::string& path, const cv::Mat& picture);
// A smooth 16-bit B, G, R picture of gradients about 16 levels a byte step (as skies and scans hold
// them): red 2000 + 16 x, green 30000 + 16 x + 24 y, blue 52000 - 12 x - 8 y.
cv::Mat SixteenBitGradient(int width, int height);
// EXIF tags as exiftool reads them (numeric values, duplicates included so that the GPS position is
// not hidden behind its composite), by tag name.
std::map<std::string, std::string> ExifToolTags(const std::string& path);
std::vector<std::string> ListFiles(const std::string& folder);

}  // namespace exporttest
