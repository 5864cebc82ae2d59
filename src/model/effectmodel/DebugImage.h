#pragma once
// Writing pictures to disk while debugging the image pipeline: PNG for 8-bit pictures, Radiance HDR
// for floating-point ones, by default into "NuvrelTest" on the user's desktop.

#include <string>

namespace cv {
class Mat;
}

// The path a debug image is written to. `name` gets the extension ".hdr" (hdr) or ".png" unless it
// already ends with it; an empty name becomes the next number of a process-wide counter. An empty
// `folder` becomes the desktop's "NuvrelTest" folder, created when missing. Both are handed back.
std::string MakeDebugImagePath(std::string& name, std::string& folder, bool hdr);

// Writes an RGB or RGBA picture (8-bit, 16- or 32-bit float; or one 8-bit channel). Float pictures
// go to an HDR file (without alpha, which the format cannot hold). The file appears whole or not at
// all. False, with a warning for a failed write, when nothing was written.
bool SaveMatImage(const cv::Mat& mat, const std::string& name, const std::string& folder);
