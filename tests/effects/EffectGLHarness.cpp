/*
 * Gives the effect tests their Qt application and, for each test, a current GL device with a frame
 * pool and render info built on it. The application comes from a global environment registered
 * during static initialization, so it exists before a fixture asks for a device. Pictures go up
 * into pooled textures, effects draw, and the read-back functions bind the result to the painter's
 * frame buffer to fetch its pixels.
 */
#include "EffectGLHarness.h"

#include <filesystem>

#include <QApplication>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"

namespace {

// The GUI thread of device creation; without a display Qt runs offscreen and EGL surfaceless.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Qt picks its platform plugin when the application is constructed, so the variable must
        // be set before that.
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps referring to argc and argv for as long as it lives, so they are
        // static and not locals of this call.
        static int argc = 1;
        static char name[] = "test_geometry_effects";
        static char* argv[] = {name, nullptr};
        mApp = new QApplication(argc, argv);
        DeviceCreator::Instance()->SetSpareStock(4, 2);
    }

private:
    QApplication* mApp = nullptr;
};

// The variable exists to make the registration run before main; googletest takes ownership of the
// environment.
const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new QtEnvironment());

}  // namespace

EffectGLTest::EffectGLTest() = default;
EffectGLTest::~EffectGLTest() = default;

void EffectGLTest::SetUp() {
    device = GlobalOpenGL::Instance().AcquireDevice("effect_test", true);
    ASSERT_NE(device, nullptr);
    env = std::make_unique<GLEnvironment>(device);
    pool = std::make_shared<TempFramePool>(device);
    info = std::make_shared<VideoUniversalInfo>(device, pool);
}

void EffectGLTest::TearDown() {
    // Released in the reverse order of SetUp, since each object was built on the ones before it.
    // TearDown also runs after a failed SetUp, hence the null check on the device.
    info.reset();
    pool.reset();
    env.reset();
    if (device) device->Recycle();
}

std::shared_ptr<VideoFrame> EffectGLTest::Upload(const RgbaPicture& picture) {
    auto frame = pool->CreateFrame(PairF(ValueKey(picture.width), ValueKey(picture.height)));
    if (!frame ||
        !pool->Mat2GLTex(picture.width, picture.height, 4, picture.pixels.data(), frame->GetTexture()))
        return nullptr;
    frame->SetSize(picture.width, picture.height);
    return frame;
}

std::shared_ptr<VideoFrame> EffectGLTest::EmptyFrame(int width, int height) {
    return pool->CreateFrame(PairF(ValueKey(width > 0 ? width : 1), ValueKey(height > 0 ? height : 1)));
}

RgbaPicture EffectGLTest::ReadBack(const std::shared_ptr<VideoFrame>& frame) {
    if (!frame || !frame->GetTexture()) return {};
    Texture2D* texture = frame->GetTexture();
    int w = 0, h = 0;
    texture->GetSize(w, h);
    RgbaPicture picture(w, h);
    FrameBufferObject* fb = device->GetPainter()->GetFrameBuffer();
    if (!fb->BindClear(texture, false)) return {};
    // Rows must follow each other without padding, as RgbaPicture counts w * 4 bytes a row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());
    fb->Unbind(false);
    return picture;
}

std::vector<float> EffectGLTest::ReadBackFloats(const std::shared_ptr<VideoFrame>& frame) {
    if (!frame || !frame->GetTexture()) return {};
    Texture2D* texture = frame->GetTexture();
    int w = 0, h = 0;
    texture->GetSize(w, h);
    std::vector<float> values(static_cast<size_t>(w) * h * 4);
    FrameBufferObject* fb = device->GetPainter()->GetFrameBuffer();
    if (!fb->BindClear(texture, false)) return {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Floats keep levels above 1, such as the 203 / 80 = 2.54 of SDR white on an HDR target, which
    // bytes would cut off.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, values.data());
    fb->Unbind(false);
    return values;
}

std::string EffectGLTest::SavePng(const RgbaPicture& picture, const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::path(PM_TEST_BIN_DIR) / ".." / "tests" / "output" / "effects";
    std::filesystem::create_directories(folder);
    // The Mat wraps the picture's memory without copying it; the const_cast holds because cvtColor
    // only reads from it.
    cv::Mat rgba(picture.height, picture.width, CV_8UC4, const_cast<uint8_t*>(picture.pixels.data()));
    cv::Mat bgra, flipped;
    cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
    cv::flip(bgra, flipped, 0);  // rows from the top in the file
    const std::string path = (folder / (name + ".png")).string();
    cv::imwrite(path, flipped);
    return path;
}
