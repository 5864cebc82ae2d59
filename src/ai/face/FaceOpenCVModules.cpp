#include "src/ai/face/FaceOpenCVModules.h"

#include <memory>
#include <mutex>
#include <string>

#include <opencv2/core.hpp>

#include "src/foundation/utils/DynamicLoading.h"

namespace {

using EstimateFunction = cv::Mat (*)(cv::InputArray, cv::InputArray, cv::OutputArray, int, double, size_t,
                                     double, size_t);
using CloneFunction = void (*)(cv::InputArray, cv::InputArray, cv::InputArray, cv::Point, cv::OutputArray,
                               int);

// One module and its one function, found by its C++ name as the linker sees it (OpenCV 4, GCC's
// ABI); a module without it fails on first use with the loader's message, as a missing library would.
template <typename Function>
class Module {
public:
    Module(const char* path, const char* symbol) : path(path), symbol(symbol) {}

    Function Get() {
        // Loaded once and kept until the process ends, as the linker would have done.
        std::call_once(once, [this] {
            auto loaded = std::make_unique<DynamicLoading>();
            try {
                loaded->Load(path);
                function = reinterpret_cast<Function>(loaded->GetFunction(symbol));
                library = std::move(loaded);
            } catch (const std::exception& e) {
                failure = std::string("OpenCV's module could not be loaded from ") + path + ": " + e.what();
            }
        });
        // OpenCV's own calls throw cv::Exception on failure; callers already handle those.
        if (!function) CV_Error(cv::Error::StsError, failure);
        return function;
    }

private:
    const char* path;
    const char* symbol;
    std::once_flag once;
    std::unique_ptr<DynamicLoading> library;
    Function function = nullptr;
    std::string failure;
};

Module<EstimateFunction>& Calib3d() {
    static Module<EstimateFunction> module(
        PM_OPENCV_CALIB3D_LIBRARY,
        "_ZN2cv23estimateAffinePartial2DERKNS_11_InputArrayES2_RKNS_12_OutputArrayEidmdm");
    return module;
}

Module<CloneFunction>& Photo() {
    static Module<CloneFunction> module(
        PM_OPENCV_PHOTO_LIBRARY,
        "_ZN2cv13seamlessCloneERKNS_11_InputArrayES2_S2_NS_6Point_IiEERKNS_12_OutputArrayEi");
    return module;
}

}  // namespace

cv::Mat FaceOpenCVModules::EstimateAffinePartial2D(const cv::_InputArray& from, const cv::_InputArray& to,
                                                   const cv::_OutputArray& inliers, int method,
                                                   double threshold, std::size_t maxIterations,
                                                   double confidence, std::size_t refineIterations) {
    return Calib3d().Get()(from, to, inliers, method, threshold, maxIterations, confidence, refineIterations);
}

void FaceOpenCVModules::SeamlessClone(const cv::_InputArray& source, const cv::_InputArray& destination,
                                      const cv::_InputArray& mask, cv::Point_<int> centre,
                                      const cv::_OutputArray& blend, int flags) {
    Photo().Get()(source, destination, mask, centre, blend, flags);
}
