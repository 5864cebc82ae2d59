#include "src/foundation/utils/OpenCVCodecs.h"

#include <memory>
#include <mutex>

#include <opencv2/core.hpp>

#include "src/foundation/utils/DynamicLoading.h"
#include "src/foundation/utils/DynamicLoadingExecption.h"

namespace {

using DecodeFunction = cv::Mat (*)(cv::InputArray, int);
using EncodeFunction = bool (*)(const cv::String&, cv::InputArray, std::vector<uchar>&,
                                const std::vector<int>&);
using WriteFunction = bool (*)(const cv::String&, cv::InputArray, const std::vector<int>&);

// The module's functions by their C++ names as the linker sees them (OpenCV 4, GCC's ABI); a
// module without them fails on first use with the loader's message, as a missing library would.
struct Functions {
    DynamicLoading library;
    DecodeFunction decode = nullptr;
    EncodeFunction encode = nullptr;
    WriteFunction write = nullptr;
};

const Functions& Module() {
    // Loaded once and kept until the process ends, as the linker would have done.
    static std::once_flag once;
    static std::unique_ptr<Functions> functions;
    static std::string failure;
    std::call_once(once, [] {
        auto loaded = std::make_unique<Functions>();
        try {
            loaded->library.Load(PM_OPENCV_IMGCODECS_LIBRARY);
            loaded->decode = reinterpret_cast<DecodeFunction>(
                loaded->library.GetFunction("_ZN2cv8imdecodeERKNS_11_InputArrayEi"));
            loaded->encode = reinterpret_cast<EncodeFunction>(loaded->library.GetFunction(
                "_ZN2cv8imencodeERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS_11_"
                "InputArrayERSt6vectorIhSaIhEERKSB_IiSaIiEE"));
            loaded->write = reinterpret_cast<WriteFunction>(
                loaded->library.GetFunction("_ZN2cv7imwriteERKNSt7__cxx1112basic_stringIcSt11char_"
                                            "traitsIcESaIcEEERKNS_11_InputArrayERKSt6vectorIiSaIiEE"));
            functions = std::move(loaded);
        } catch (const std::exception& e) {
            failure =
                std::string("OpenCV's image codecs could not be loaded from " PM_OPENCV_IMGCODECS_LIBRARY
                            ": ") +
                e.what();
        }
    });
    // OpenCV's own calls throw cv::Exception on failure; callers already handle those.
    if (!functions) CV_Error(cv::Error::StsError, failure);
    return *functions;
}

}  // namespace

cv::Mat OpenCVCodecs::Decode(const cv::_InputArray& bytes, int flags) {
    return Module().decode(bytes, flags);
}

bool OpenCVCodecs::Encode(const std::string& extension, const cv::_InputArray& picture,
                          std::vector<unsigned char>& out, const std::vector<int>& params) {
    return Module().encode(extension, picture, out, params);
}

bool OpenCVCodecs::Write(const std::string& path, const cv::_InputArray& picture,
                         const std::vector<int>& params) {
    return Module().write(path, picture, params);
}

bool OpenCVCodecs::Loaded() {
    return DynamicLoading::InProcess(PM_OPENCV_IMGCODECS_LIBRARY);
}
