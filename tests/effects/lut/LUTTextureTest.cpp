/*
 * Checks the step from a loaded LUT to a GL texture by uploading tables and reading the texels
 * back. LUTTexture::Prepare loads the file if needed and uploads it, ProgramFor names the shader
 * that fits the kind of table, and Release deletes the texture. Cube tables become 3D textures,
 * while LUT images become square 2D textures. The fixture makes an EGL context current, which the
 * uploading tests need; images also require the host service that opens them.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/platform/egl/EglDisplay.h"
#include "src/platform/egl/GLApi.h"
#include "src/effects/lut/LUTTexture.h"
#include "src/model/pluginitems/HostServiceRecords.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace fs = std::filesystem;

namespace {

// A current context of its own on the one EGL display.
class GLContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        EglDisplay& display = EglDisplay::Instance();
        // A failed ASSERT leaves this method at once, with the context and surface still at their
        // "none" values. The tear-down tests for those values because it runs even then.
        ASSERT_TRUE(display.IsValid()) << display.InitError();
        context = display.CreateContext(EGL_NO_CONTEXT);
        ASSERT_NE(context, EGL_NO_CONTEXT);
        surface = display.CreateHiddenSurface();
        ASSERT_TRUE(display.MakeCurrent(surface, context));
    }
    void TearDown() override {
        EglDisplay& display = EglDisplay::Instance();
        // The context is released first, because EGL puts off destroying a surface or context that
        // is still current.
        display.DoneCurrent();
        if (surface != EGL_NO_SURFACE) display.DestroySurface(surface);
        if (context != EGL_NO_CONTEXT) display.DestroyContext(context);
    }
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

std::string Folder() {
    // The prefix differs from the reader tests' folder, so both can run in one process without
    // sharing files.
    fs::path folder = fs::temp_directory_path() / ("pm_lut_gl_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder.string();
}

// Returns the pixels as tightly packed RGBA in a new[] array that the caller hands back to
// FreeImage. An unreadable file leaves the outputs untouched.
void OpenImage(const char* path, int32_t* width, int32_t* height, void** pixels) {
    cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.empty()) return;
    auto* bytes = new uint8_t[bgr.total() * 4];
    for (size_t i = 0; i < bgr.total(); ++i) {
        // Turns the running index into row and column: with 64 columns, i = 133 is row 2, column
        // 5. The lines below reverse OpenCV's blue-green-red order.
        const cv::Vec3b p = bgr.at<cv::Vec3b>(static_cast<int>(i / bgr.cols), static_cast<int>(i % bgr.cols));
        bytes[i * 4 + 0] = p[2];
        bytes[i * 4 + 1] = p[1];
        bytes[i * 4 + 2] = p[0];
        bytes[i * 4 + 3] = 255;
    }
    *width = bgr.cols;
    *height = bgr.rows;
    *pixels = bytes;
}

void FreeImage(const void* pixels) {
    delete[] static_cast<const uint8_t*>(pixels);
}

int32_t Service(const char* name, void* param, void*) {
    if (std::strcmp(name, "GetStaticOpenImage") != 0 || param == nullptr) return -1;
    *static_cast<StaticOpenImageFunctions*>(param) = {OpenImage, FreeImage};
    return 0;
}

}  // namespace

TEST_F(GLContextTest, CubeTableUploadsAs3DTexture) {
    const std::string path = Folder() + "/ramp.cube";
    std::ofstream file(path);
    file << "LUT_3D_SIZE 2\n";
    std::vector<float> expected;
    for (int k = 0; k < 8; ++k) {
        // Eighths and sixteenths are exact in binary and short in decimal, so they survive the
        // trip through text unchanged. Row 3 is 0.375, 0.625, 0.1875.
        const float row[3] = {k / 8.0f, 1.0f - k / 8.0f, k / 16.0f};
        file << row[0] << " " << row[1] << " " << row[2] << "\n";
        expected.insert(expected.end(), row, row + 3);
    }
    // Closing flushes the text to disk; Prepare opens the file by its path right afterwards.
    file.close();
    auto lut = std::make_shared<LUTData>("ramp", path);
    ASSERT_TRUE(LUTTexture::Prepare(lut));
    ASSERT_NE(lut->texture, 0u);
    EXPECT_EQ(lut->data, nullptr) << "the host copy goes once uploaded";
    EXPECT_STREQ(LUTTexture::ProgramFor(*lut).program, "3DLUT_CUBE");
    EXPECT_STREQ(LUTTexture::ProgramFor(*lut).fragmentShader, "fsrc_lut_cube");

    glBindTexture(GL_TEXTURE_3D, lut->texture);
    GLint w = 0, h = 0, d = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &d);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(format, GL_RGB32F);
    // 2 x 2 x 2 texels of three floats make 24 values. The -1 fill shows up if the read-back
    // writes nothing.
    std::vector<float> read(24, -1.0f);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGB, GL_FLOAT, read.data());
    glBindTexture(GL_TEXTURE_3D, 0);
    for (size_t i = 0; i < read.size(); ++i) EXPECT_FLOAT_EQ(read[i], expected[i]) << i;

    // Ready at once the second time, even with the file gone.
    fs::remove(path);
    EXPECT_TRUE(LUTTexture::Prepare(lut));
    // Release sets the record's id to 0, so the id is kept here to ask GL afterwards whether the
    // texture is really gone.
    const GLuint texture = lut->texture;
    LUTTexture::Release(*lut);
    EXPECT_EQ(lut->texture, 0u);
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(GLContextTest, LutImagesUploadAsSquares) {
    PluginHostInterface host;
    host.InvokeService = Service;
    SetHostCallbacks(&host);
    struct Case {
        int width, height, side;
    };
    // The side is the square root of the pixel count: 4096 x 64 = 262,144 = 512 x 512. The strip
    // therefore changes its shape on upload, whereas the 64 x 64 image keeps it.
    for (const Case& c : {Case{64, 64, 64}, Case{4096, 64, 512}}) {
        cv::Mat image(c.height, c.width, CV_8UC3);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                image.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(y), uint8_t(x * 3), uint8_t(x + y));
        const std::string path = Folder() + "/lut" + std::to_string(c.width) + ".png";
        cv::imwrite(path, image);
        auto lut = std::make_shared<LUTData>("img" + std::to_string(c.width), path);
        ASSERT_TRUE(LUTTexture::Prepare(lut)) << c.width;
        EXPECT_STREQ(LUTTexture::ProgramFor(*lut).program, "3DLUT_SAMPLER2D");
        glBindTexture(GL_TEXTURE_2D, lut->texture);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        EXPECT_EQ(w, c.side);
        EXPECT_EQ(h, c.side);
        std::vector<float> read(static_cast<size_t>(c.side) * c.side * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, read.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // Same pixel order: texel k is image pixel k whatever the image's shape.
        for (size_t k : {size_t(0), size_t(777), static_cast<size_t>(c.width) * c.height - 1}) {
            const int x = static_cast<int>(k % c.width), y = static_cast<int>(k / c.width);
            EXPECT_NEAR(read[k * 3 + 0], ((x + y) & 255) / 255.0, 1e-6) << k;
            EXPECT_NEAR(read[k * 3 + 1], ((x * 3) & 255) / 255.0, 1e-6) << k;
            EXPECT_NEAR(read[k * 3 + 2], (y & 255) / 255.0, 1e-6) << k;
        }
        LUTTexture::Release(*lut);
    }
    SetHostCallbacks(nullptr);
}

// Needs no GL context: the program and target follow from the record's flags alone, set here by
// hand without loading the file. An OpenColorIO table has its own program but shares the 3D
// target.
TEST(LUTProgram, NamesByKind) {
    LUTData ocio("o", "x.3dl");
    ocio.isOCIO = true;
    EXPECT_STREQ(LUTTexture::ProgramFor(ocio).program, "3DLUT_OCIO");
    EXPECT_STREQ(LUTTexture::ProgramFor(ocio).fragmentShader, "fsrc_lut_ocio");
    EXPECT_EQ(LUTTexture::Target(ocio), static_cast<unsigned>(GL_TEXTURE_3D));
}

TEST_F(GLContextTest, MissingFileHasNoTexture) {
    auto lut = std::make_shared<LUTData>("none", Folder() + "/absent.cube");
    // The failed load must end before a texture name is stored, as an id of 0 is how the record
    // says it has none.
    EXPECT_FALSE(LUTTexture::Prepare(lut));
    EXPECT_EQ(lut->texture, 0u);
}
