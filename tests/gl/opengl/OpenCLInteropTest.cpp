/*
 * Drives the OpenCL start-up of GLPainter against a scripted runtime and checks what it returns,
 * keeps and logs. A test sets switches on the fake runtime, and Run hands that runtime to a
 * painter built for the test before it calls InitOpenCLContext. The first test differs: it takes
 * the device's own painter and the machine's real runtime. The attempt is made once per painter,
 * so a second scenario needs a new painter. Each log capture has to exist before the call whose
 * lines it checks.
 */
#include <deque>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "GLTestSupport.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/OpenCLInfo.h"
#include "src/gl/opengl/OpenCLRuntime.h"

namespace {

// Release only counts here, so a test can still read the number after the painter has let go of
// the context.
class FakeContext final : public OpenCLContextHandle {
public:
    explicit FakeContext(std::vector<OpenCLDeviceFacts> devices) : mDevices(std::move(devices)) {}
    std::vector<OpenCLDeviceFacts> Devices() const override { return mDevices; }
    void Release() override { ++releases; }
    int releases = 0;

private:
    std::vector<OpenCLDeviceFacts> mDevices;
};

// A scripted OpenCL runtime: what each call answers, or the error it raises.
class FakeRuntime final : public OpenCLRuntime {
public:
    bool HaveOpenCL() override { return have; }
    std::shared_ptr<OpenCLContextHandle> InitializeContextFromGL() override {
        // Throws before any context is handed over. The text "no GL sharing" is what the exception
        // test looks for right after "Exception: ".
        if (contextThrows)
            throw cv::Exception(-220, "no GL sharing", "initializeContextFromGL", "ocl.cpp", 1);
        return context;
    }
    bool UseOpenCL() override {
        if (useThrows) throw cv::Exception(-220, "switched off", "useOpenCL", "ocl.cpp", 2);
        return use;
    }
    // Gives the same context as the GL step, so the default device in the log is the first of the
    // listed ones: alpha when the list is alpha, beta.
    std::shared_ptr<OpenCLContextHandle> DefaultContext() override { return context; }
    // The two AMD answers differ on purpose of the check: if the log line mixed them up, its
    // expected text would no longer match.
    bool HaveAmdBlas() override { return false; }
    bool HaveAmdFft() override { return true; }

    bool have = true;
    bool use = true;
    bool contextThrows = false;
    bool useThrows = false;
    // Not null but without devices, so a test that changes nothing takes the successful path with
    // the "No OpenCL device" texts.
    std::shared_ptr<FakeContext> context = std::make_shared<FakeContext>(std::vector<OpenCLDeviceFacts>{});
};

// Fills the facts by position, so the order must match the struct. Device("alpha", 2) gives the
// vendor name "Vendor alpha" and the driver version "1.0.alpha"; the listing test expects vendor 2
// as Intel and 3 as NVidia.
OpenCLDeviceFacts Device(const std::string& name, int vendor) {
    return {name, "OpenCL 3.0", "Vendor " + name, "OpenCL C 1.2", "3.0", "1.0." + name, vendor};
}

class OpenCLInteropTest : public CurrentDeviceTest {
protected:
    OpenCLInteropTest() : CurrentDeviceTest("OpenCLInteropTest") {}
    void SetUp() override {
        CurrentDeviceTest::SetUp();
        // A painter of the test's own leaves the OpenCL state of the device's painter untouched.
        // The base SetUp has to run first, because it provides the device.
        painter = std::make_unique<GLPainter>(device->GetGlobalOpenGL());
        runtime = std::make_shared<FakeRuntime>();
    }
    void TearDown() override {
        // Undoes SetUp in reverse order: the painter goes before the base fixture tears down.
        painter.reset();
        CurrentDeviceTest::TearDown();
    }
    bool Run() {
        // The runtime must be in place before the one attempt is made; a later InitOpenCLContext
        // on the same painter returns false.
        painter->SetOpenCLRuntime(runtime);
        return painter->InitOpenCLContext();
    }
    std::unique_ptr<GLPainter> painter;
    std::shared_ptr<FakeRuntime> runtime;
};

}  // namespace

TEST_F(OpenCLInteropTest, ThisMachineHasNoOpenCLAndASecondCallIsSilent) {
    GLPainter* own = device->GetPainter();
    LogCapture log;
    const bool first = own->InitOpenCLContext();
    // The ICD loader without a platform: the no-OpenCL path, logged once.
    EXPECT_FALSE(first);
    EXPECT_FALSE(own->HasOpenCL());
    EXPECT_TRUE(log.Contains("HaveOpenCL: False"));
    EXPECT_TRUE(log.Contains("[GLPainter][InitOpenCLContext]cv::ocl::haveOpenCL() return: False"));
    // An unchanged record count proves that the second call logged nothing, whatever its texts
    // might have been.
    const size_t lines = log.Records().size();
    EXPECT_FALSE(own->InitOpenCLContext());
    EXPECT_EQ(log.Records().size(), lines);
}

TEST_F(OpenCLInteropTest, ContextWithoutDevicesSaysSoAndSucceeds) {
    LogCapture log;
    EXPECT_TRUE(Run());
    EXPECT_TRUE(painter->HasOpenCL());
    EXPECT_TRUE(log.Contains("[GLPainter][InitOpenCLContext]No OpenCL device"));
    EXPECT_TRUE(log.Contains("[GLPainter][InitOpenCLContext]UseOpenCL: True"));
    EXPECT_TRUE(log.Contains("Default OpenCL Device: No OpenCL device"));
    EXPECT_TRUE(log.Contains("[GLPainter]HaveAmdBlas: False, \nHaveAmdFft: True"));
    EXPECT_TRUE(log.Contains("[GLPainter][InitOpenCLContext]initializeContextFromGL() init success!"));
    const size_t lines = log.Records().size();
    // False here means that this call did no initialisation, not that OpenCL is missing. HasOpenCL
    // is the lasting answer and stays true.
    EXPECT_FALSE(painter->InitOpenCLContext());
    EXPECT_TRUE(painter->HasOpenCL());
    EXPECT_EQ(log.Records().size(), lines);
}

TEST_F(OpenCLInteropTest, TwoDevicesAreListedInOneTextAndTheReleaseIsLogged) {
    runtime->context = std::make_shared<FakeContext>(std::vector{Device("alpha", 2), Device("beta", 3)});
    auto context = runtime->context;
    LogCapture log;
    EXPECT_TRUE(Run());
    const std::string expected =
        "[GLPainter][InitOpenCLContext]Foreach All Devices:\n"
        "(0): alpha\n  version: OpenCL 3.0\n  vendorName: Vendor alpha\n  OpenCL_C_Version: OpenCL C 1.2\n"
        "  OpenCLVersion: 3.0\n  driverVersion: 1.0.alpha\n  isAMD: False\n  isIntel: True\n  isNVidia: "
        "False\n"
        "(1): beta\n  version: OpenCL 3.0\n  vendorName: Vendor beta\n  OpenCL_C_Version: OpenCL C 1.2\n"
        "  OpenCLVersion: 3.0\n  driverVersion: 1.0.beta\n  isAMD: False\n  isIntel: False\n  isNVidia: "
        "True\n";
    bool found = false;
    // Compares whole messages instead of searching for parts, so the test fails if the devices are
    // spread over several records.
    for (const CLogRecord& r : log.Records()) found |= r.message == expected;
    EXPECT_TRUE(found);
    EXPECT_TRUE(log.Contains("Default OpenCL Device: alpha\n"));
    // Destroying the painter triggers the release. The runtime and the local pointer still own the
    // context, so its counter can be read, and the capture is still open for the release line.
    painter.reset();
    EXPECT_EQ(context->releases, 1);
    EXPECT_TRUE(log.Contains("[GLPainter][InitOpenCLContext]ReleaseOpenCLContext() release success!"));
}

TEST_F(OpenCLInteropTest, UseOpenCLFalseLeavesTheSharedPathOff) {
    runtime->use = false;
    LogCapture log;
    EXPECT_FALSE(Run());
    EXPECT_FALSE(painter->HasOpenCL());
    EXPECT_TRUE(log.Contains("[GLPainter][InitOpenCLContext]UseOpenCL: False"));
    EXPECT_TRUE(log.Contains("[GLPainter][InitOpenCLContext]cv::ocl::useOpenCL() return: False"));
    // Tells an attempt that ended without OpenCL from one that was never made.
    EXPECT_TRUE(painter->GetOpenCLInfo().tried);
}

TEST_F(OpenCLInteropTest, ExceptionsOfBothStepsAreLoggedWithBothTexts) {
    runtime->contextThrows = true;
    {
        LogCapture log;
        EXPECT_FALSE(Run());
        bool warned = false;
        for (const CLogRecord& r : log.Records()) {
            // Level and text must belong to the same record; a warning about something else does
            // not count.
            warned |= r.level == LOGLEVEL_WARN &&
                      r.message.find("cv::ogl::ocl::initializeContextFromGL() Exception: no GL sharing\n") !=
                          std::string::npos;
        }
        EXPECT_TRUE(warned);
        EXPECT_FALSE(painter->HasOpenCL());
    }
    // The first painter has used up its attempt, so the second failure needs a fresh one. This
    // time the context step succeeds and only the useOpenCL step throws.
    painter = std::make_unique<GLPainter>(device->GetGlobalOpenGL());
    runtime->contextThrows = false;
    runtime->useThrows = true;
    LogCapture log;
    EXPECT_FALSE(Run());
    EXPECT_TRUE(log.Contains("[GLPainter][InitOpenCLContext]cv::ocl::useOpenCL() Exception: switched off\n"));
    EXPECT_FALSE(painter->HasOpenCL());
    // The context made before the failing step stays with the painter.
    EXPECT_NE(painter->GetOpenCLInfo().context, nullptr);
}
