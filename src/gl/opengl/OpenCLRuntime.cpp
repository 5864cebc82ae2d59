/*
 * Puts OpenCV's OpenCL module behind the OpenCLRuntime interface. The runtime object forwards each
 * query to cv::ocl and wraps the contexts it obtains in handles, which list their devices as plain
 * strings and a vendor id. Describe turns one such record into text for the log.
 */
#include "src/gl/opengl/OpenCLRuntime.h"

#include <opencv2/core/ocl.hpp>
#include <opencv2/core/opengl.hpp>

namespace {

const char* Flag(bool on) {
    return on ? "True" : "False";
}

class OpenCVContext final : public OpenCLContextHandle {
public:
    // Copying a cv::ocl::Context shares its reference-counted state, so the handle holds its own
    // reference until Release or destruction.
    explicit OpenCVContext(const cv::ocl::Context& context) : mContext(context) {}
    std::vector<OpenCLDeviceFacts> Devices() const override {
        std::vector<OpenCLDeviceFacts> out;
        for (size_t i = 0; i < mContext.ndevices(); ++i) {
            const cv::ocl::Device& d = mContext.device(i);
            // The braces fill OpenCLDeviceFacts by position, so this order must follow the field
            // order in the header. Swapping two of the strings would still compile.
            out.push_back({d.name(), d.version(), d.vendorName(), d.OpenCL_C_Version(), d.OpenCLVersion(),
                           d.driverVersion(), d.vendorID()});
        }
        return out;
    }
    // Assigning an empty context drops this handle's reference; Devices then returns an empty
    // list.
    void Release() override { mContext = cv::ocl::Context(); }

private:
    cv::ocl::Context mContext;
};

class OpenCVRuntime final : public OpenCLRuntime {
public:
    bool HaveOpenCL() override { return cv::ocl::haveOpenCL(); }
    std::shared_ptr<OpenCLContextHandle> InitializeContextFromGL() override {
        return std::make_shared<OpenCVContext>(cv::ogl::ocl::initializeContextFromGL());
    }
    bool UseOpenCL() override { return cv::ocl::useOpenCL(); }
    std::shared_ptr<OpenCLContextHandle> DefaultContext() override {
        cv::ocl::Context& context = cv::ocl::Context::getDefault(true);
        // An empty context becomes a null pointer, so callers have one thing to test.
        if (context.ptr() == nullptr) return nullptr;
        return std::make_shared<OpenCVContext>(context);
    }
    bool HaveAmdBlas() override { return cv::ocl::haveAmdBlas(); }
    bool HaveAmdFft() override { return cv::ocl::haveAmdFft(); }
};

}  // namespace

std::string OpenCLDeviceFacts::Describe() const {
    std::string text = name + "\n";
    text += "  version: " + version + "\n";
    text += "  vendorName: " + vendorName + "\n";
    text += "  OpenCL_C_Version: " + openCLCVersion + "\n";
    text += "  OpenCLVersion: " + openCLVersion + "\n";
    text += "  driverVersion: " + driverVersion + "\n";
    // At most one of the three flags is True; the default id 0 prints False for each.
    text += std::string("  isAMD: ") + Flag(vendorId == 1) + "\n";
    text += std::string("  isIntel: ") + Flag(vendorId == 2) + "\n";
    text += std::string("  isNVidia: ") + Flag(vendorId == 3) + "\n";
    return text;
}

std::shared_ptr<OpenCLRuntime> OpenCLRuntime::OpenCV() {
    return std::make_shared<OpenCVRuntime>();
}
