// The painter's OpenCL context shared with its GL context, made once per painter.
#include <opencv2/core.hpp>

#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/OpenCLInfo.h"
#include "src/foundation/utils/Logging.h"

namespace {

const char* Flag(bool on) {
    return on ? "True" : "False";
}

}  // namespace

// Has to come before the first InitOpenCLContext to take part in it: the default from
// OpenCLRuntime::OpenCV() is fetched only while mOpenCLRuntime is null.
void GLPainter::SetOpenCLRuntime(std::shared_ptr<OpenCLRuntime> runtime) {
    mOpenCLRuntime = std::move(runtime);
}

// Returns true only from the call that completes the setup. A repeat stops at tried and returns
// false even after a success, so the lasting state is read from HasOpenCL. Each return below sets
// tried first, so a failed attempt is not repeated.
bool GLPainter::InitOpenCLContext() {
    OpenCLInfo& info = *mOpenCLInfo;
    if (info.tried) return false;
    if (!mOpenCLRuntime) mOpenCLRuntime = OpenCLRuntime::OpenCV();
    OpenCLRuntime& cl = *mOpenCLRuntime;

    info.haveOpenCL = cl.HaveOpenCL();
    LOG_INFO("HaveOpenCL: %s", Flag(info.haveOpenCL));
    info.useOpenCL = false;
    if (!info.haveOpenCL) {
        info.tried = true;
        LOG_INFO("[GLPainter][InitOpenCLContext]cv::ocl::haveOpenCL() return: %s", Flag(info.haveOpenCL));
        return false;
    }

    try {
        info.context = cl.InitializeContextFromGL();
    } catch (const cv::Exception& e) {
        info.tried = true;
        LOG_WARN("[GLPainter][InitOpenCLContext]cv::ogl::ocl::initializeContextFromGL() Exception: %s\n%s",
                 e.err.c_str(), e.msg.c_str());
        return false;
    }

    // A null context does not end the attempt here: the log text keeps its default, and UseOpenCL
    // decides.
    std::string devices = "No OpenCL device";
    if (info.context) {
        const auto facts = info.context->Devices();
        for (size_t i = 0; i < facts.size(); ++i) {
            if (i == 0) devices = "Foreach All Devices:\n";
            devices += '(';
            devices += std::to_string(i);
            devices += "): ";
            devices += facts[i].Describe();
        }
    }
    LOG_INFO("[GLPainter][InitOpenCLContext]%s", devices.c_str());

    try {
        info.useOpenCL = cl.UseOpenCL();
    } catch (const cv::Exception& e) {
        info.tried = true;
        LOG_INFO("[GLPainter][InitOpenCLContext]cv::ocl::useOpenCL() Exception: %s\n%s", e.err.c_str(),
                 e.msg.c_str());
        return false;
    }
    LOG_INFO("[GLPainter][InitOpenCLContext]UseOpenCL: %s", Flag(info.useOpenCL));
    if (!info.useOpenCL) {
        info.tried = true;
        LOG_INFO("[GLPainter][InitOpenCLContext]cv::ocl::useOpenCL() return: %s", Flag(info.useOpenCL));
        return false;
    }

    // The default device is looked up for the log alone; its absence does not change the result.
    std::string defaultText = "Default OpenCL Device: No OpenCL device";
    if (auto fallback = cl.DefaultContext()) {
        const auto facts = fallback->Devices();
        if (!facts.empty()) defaultText = "Default OpenCL Device: " + facts[0].Describe();
    }
    LOG_INFO("[GLPainter][InitOpenCLContext]%s", defaultText.c_str());

    info.haveAmdBlas = cl.HaveAmdBlas();
    info.haveAmdFft = cl.HaveAmdFft();
    LOG_INFO("[GLPainter]HaveAmdBlas: %s, \nHaveAmdFft: %s", Flag(info.haveAmdBlas), Flag(info.haveAmdFft));
    info.tried = true;
    LOG_INFO("[GLPainter][InitOpenCLContext]initializeContextFromGL() init success!");
    return true;
}

// If sharing with the GL context threw, tried and haveOpenCL are both true, and only useOpenCL,
// cleared early in the attempt, makes the answer false.
bool GLPainter::HasOpenCL() const {
    return mOpenCLInfo && mOpenCLInfo->tried && mOpenCLInfo->haveOpenCL && mOpenCLInfo->useOpenCL;
}

// Clears tried along with the other flags, so InitOpenCLContext can run again. Without a context
// it returns early and leaves tried set, so an attempt that produced none stays final.
void GLPainter::ReleaseOpenCLContext() {
    if (!mOpenCLInfo || !mOpenCLInfo->tried || !mOpenCLInfo->context) return;
    mOpenCLInfo->context->Release();
    mOpenCLInfo->context.reset();
    mOpenCLInfo->haveOpenCL = mOpenCLInfo->useOpenCL = false;
    mOpenCLInfo->haveAmdBlas = mOpenCLInfo->haveAmdFft = false;
    mOpenCLInfo->tried = false;
    LOG_INFO("[GLPainter][InitOpenCLContext]ReleaseOpenCLContext() release success!");
}
