#include "GLTestSupport.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>

#include "src/gl/opengl/DeviceCreator.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"

namespace {

// The program's application object, made on the main thread before any test: it is the GUI thread of
// the device creation. Without an X display Qt runs on its offscreen platform and EGL surfaceless.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!HasDisplay()) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_opengl";
        static char* argv[] = {name, nullptr};
        mApp = new QApplication(argc, argv);
        // A small stock keeps the tests quick on the software renderer; the tests read the size back.
        DeviceCreator::Instance()->SetSpareStock(8, 3);
    }
    // The application object is left to process exit: GL devices of the global context live as long.

private:
    QApplication* mApp = nullptr;
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new QtEnvironment());

}  // namespace

bool HasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

std::vector<uint8_t> ReadPlane(FrameBufferObject& fbo, Texture2D* texture, int plane, size_t bytes) {
    std::vector<uint8_t> out(bytes, 0xCD);
    fbo.Attach(texture, plane, false, FrameBufferObject::kNoColor);
    texture->Export(out.data(), plane, 1);
    fbo.Unbind(false);
    return out;
}

void CurrentDeviceTest::SetUp() {
    device = GlobalOpenGL::Instance().AcquireDevice(mDeviceName, true);
    env = std::make_unique<GLEnvironment>(device);
    fbo = std::make_unique<FrameBufferObject>();
}

void CurrentDeviceTest::TearDown() {
    fbo.reset();
    env.reset();
    device->Recycle();
}
