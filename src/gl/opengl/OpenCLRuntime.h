#pragma once

#include <memory>
#include <string>
#include <vector>

// What the painter's OpenCL set-up asks of OpenCV's OpenCL module, behind one seam so that the branches
// a machine without OpenCL never reaches can still be run. Calls may throw cv::Exception as OpenCV does.
struct OpenCLDeviceFacts {
    std::string name;
    std::string version;
    std::string vendorName;
    std::string openCLCVersion;
    std::string openCLVersion;
    std::string driverVersion;
    int vendorId = 0;  // OpenCV's ids: 1 AMD, 2 Intel, 3 NVIDIA

    // The multi-line description of the set-up's log lines.
    std::string Describe() const;
};

// One OpenCL context with its devices.
class OpenCLContextHandle {
public:
    virtual ~OpenCLContextHandle() = default;
    virtual std::vector<OpenCLDeviceFacts> Devices() const = 0;
    virtual void Release() = 0;
};

class OpenCLRuntime {
public:
    virtual ~OpenCLRuntime() = default;
    virtual bool HaveOpenCL() = 0;
    // A context sharing objects with the current GL context.
    virtual std::shared_ptr<OpenCLContextHandle> InitializeContextFromGL() = 0;
    virtual bool UseOpenCL() = 0;
    // The process's default context (made when missing), or none.
    virtual std::shared_ptr<OpenCLContextHandle> DefaultContext() = 0;
    virtual bool HaveAmdBlas() = 0;
    virtual bool HaveAmdFft() = 0;

    // OpenCV's own calls.
    static std::shared_ptr<OpenCLRuntime> OpenCV();
};
