#pragma once
// OpenCV's image encoders and decoders, loaded on their first use instead of with the program:
// the codec module brings some seventy libraries (GDAL and what it reads) whose loading and
// relocation would otherwise come before the first window. Same calls and results as OpenCV's
// imdecode, imencode and imwrite; the module is loaded once per process and kept.

#include <string>
#include <vector>

namespace cv {
class Mat;
class _InputArray;
}  // namespace cv

class OpenCVCodecs {
public:
    // cv::imdecode: an empty picture when the bytes are no picture.
    static cv::Mat Decode(const cv::_InputArray& bytes, int flags);
    // cv::imencode: false when the picture cannot be written in the format of `extension`.
    static bool Encode(const std::string& extension, const cv::_InputArray& picture,
                       std::vector<unsigned char>& out, const std::vector<int>& params = {});
    // cv::imwrite.
    static bool Write(const std::string& path, const cv::_InputArray& picture,
                      const std::vector<int>& params = {});

    // Whether the codec module is loaded in this process (by these calls or by anything else).
    static bool Loaded();
};
