/*
 * Draws LUT effects through a GL device, reads the pixels back and compares them with values
 * worked out on the CPU. A colour function is written out as a .cube, tiled PNG or .spi3d table in
 * a temporary folder, and the same function, its OpenColorIO result or a blend formula then
 * predicts the picture. The fixture has to register the host callbacks and load an OpenColorIO
 * configuration before a test draws. Both are process-wide state, so they are set again for every
 * test, and the test that breaks the configuration loads the good one again before its later
 * checks. Pixel tolerances of one or two levels cover 8-bit rounding.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <OpenColorIO/OpenColorIO.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "src/gl/frames/VideoFrame.h"
#include "EffectGLHarness.h"
#include "LogLines.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/lut/LUTInfo.h"
#include "src/effects/lut/LUTResource.h"
#include "src/effects/lut/OCIOConfig.h"
#include "src/effects/lut/VideoLUT.h"
#include "src/model/pluginitems/HostServiceRecords.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace fs = std::filesystem;
namespace OCIO = OCIO_NAMESPACE;

namespace {

// The process id keeps parallel runs out of each other's files. An existing folder is no error for
// create_directories, so every writer can call this without checking.
fs::path Folder() {
    const fs::path folder = fs::temp_directory_path() / ("pm_lutpass_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

// The application opens LUT images through its host; here OpenCV does.
void OpenImage(const char* path, int32_t* width, int32_t* height, void** pixels) {
    // IMREAD_COLOR yields three 8-bit channels even for a grey file or one with alpha, which is
    // what the BGR2RGBA conversion needs. The added alpha is 255.
    cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    // The out parameters stay untouched when the file cannot be read, so a caller sees the failure
    // only if it preset them.
    if (bgr.empty()) return;
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    // The Mat releases its pixels at the end of this function, so the caller gets a heap copy, to
    // be released through FreeImage. One memcpy is enough because a Mat newly allocated by
    // cvtColor has no gaps between its rows.
    auto* bytes = new uint8_t[rgba.total() * 4];
    std::memcpy(bytes, rgba.data, rgba.total() * 4);
    *width = rgba.cols;
    *height = rgba.rows;
    *pixels = bytes;
}

// The cast back to uint8_t matters: the block came from new uint8_t[], and delete[] on a void
// pointer is not valid C++. Null is harmless here.
void FreeImage(const void* pixels) {
    delete[] static_cast<const uint8_t*>(pixels);
}

// Answers a single request and returns -1 for every other name, or for a null param. The param is
// cast unchecked, so the name must match the struct the caller passes.
int32_t Service(const char* name, void* param, void*) {
    if (std::strcmp(name, "GetStaticOpenImage") != 0 || param == nullptr) return -1;
    *static_cast<StaticOpenImageFunctions*>(param) = {OpenImage, FreeImage};
    return 0;
}

using Map = std::function<std::array<double, 3>(double r, double g, double b)>;

// A ".cube" table of edge n from the map.
std::string WriteCube(const std::string& name, int n, const Map& map) {
    const fs::path path = Folder() / name;
    std::ofstream file(path);
    file << "TITLE \"test\"\nLUT_3D_SIZE " << n << "\n";
    // Nine significant digits are enough for a float to survive the trip through text unchanged.
    file.precision(9);
    // Red must change fastest and blue slowest, because a .cube file carries no indices and the
    // position of a line decides its grid point.
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                // Dividing by n - 1 puts the first entry at 0 and the last at 1; with n = 17,
                // index 8 is 0.5. n must be at least 2, or this divides by zero.
                const auto v = map(r / double(n - 1), g / double(n - 1), b / double(n - 1));
                file << v[0] << " " << v[1] << " " << v[2] << "\n";
            }
    return path.string();
}

// A LUT image of edge n (n a square number): tiles of n x n, one per blue level, row by row from the
// top of the file; red across a tile, green down it.
std::string WriteLutPng(const std::string& name, int n, const Map& map) {
    // The number of tiles per side. For n = 64, q is 8 and the image is 512 x 512. If n is not a
    // square number, the tiles do not match the blue levels.
    const int q = static_cast<int>(std::lround(std::sqrt(n)));
    cv::Mat image(q * n, q * n, CV_8UC3);
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const auto v = map(r / double(n - 1), g / double(n - 1), b / double(n - 1));
                // For n = 64 and b = 10 the tile is column 2, row 1, so x = 128 + r and y = 64 +
                // g.
                const int x = (b % q) * n + r, y = (b / q) * n + g;
                // OpenCV stores blue first, hence the reversed channel order. saturate_cast rounds
                // and clamps: in an identity table of edge 64, index 1 is 255 / 63 = 4.05 and is
                // stored as 4.
                image.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uint8_t>(v[2] * 255.0),
                                                      cv::saturate_cast<uint8_t>(v[1] * 255.0),
                                                      cv::saturate_cast<uint8_t>(v[0] * 255.0));
            }
    const std::string path = (Folder() / name).string();
    cv::imwrite(path, image);
    return path;
}

// Sony's ".spi3d" (read by OpenColorIO only) of a 32-point grid over 0..1.
std::string WriteSpi3d(const std::string& name, const Map& map) {
    std::string text = "SPILUT 1.0\n3 3\n32 32 32\n";
    // Each row states its own grid indices, so the nesting of the loops does not decide where an
    // entry lands.
    for (int r = 0; r < 32; ++r)
        for (int g = 0; g < 32; ++g)
            for (int b = 0; b < 32; ++b) {
                const auto v = map(r / 31.0, g / 31.0, b / 31.0);
                // Large enough for the widest row used here: 1e39 printed with %.7f takes 40
                // digits before the point, and the whole row stays below 100 characters.
                char row[160];
                std::snprintf(row, sizeof row, "%d %d %d %.7f %.7f %.7f\n", r, g, b, v[0], v[1], v[2]);
                text += row;
            }
    const fs::path path = Folder() / name;
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path) << text;
    return path.string();
}

const Map kIdentity = [](double r, double g, double b) { return std::array<double, 3>{r, g, b}; };

// A test picture whose channels all follow different patterns, so that a swapped channel or axis
// shows up as a large error. Both sides must be at least 2, because the ramps divide by w - 1 and
// h - 1.
RgbaPicture Colours(int w, int h) {
    RgbaPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p.At(x, y);
            // The ramps reach both ends of the range: with w = 40, x = 0 gives 0 and x = 39 gives
            // 255.
            px[0] = static_cast<uint8_t>(x * 255 / (w - 1));
            px[1] = static_cast<uint8_t>(y * 255 / (h - 1));
            px[2] = static_cast<uint8_t>((x * 37 + y * 91) % 256);
            // Alpha cycles through 200, 220 and 240. It is never opaque, so a pass that forces
            // alpha to 255 is noticed, and never zero, so the blend formulas can divide by it.
            px[3] = static_cast<uint8_t>(200 + (x % 3) * 20);
        }
    return p;
}

// Adds the host callbacks and the OpenColorIO configuration that LUT loading depends on to the GL
// harness, along with helpers to build an effect and to measure its error.
class VideoLUTPass : public EffectGLTest {
protected:
    void SetUp() override {
        EffectGLTest::SetUp();
        host.InvokeService = Service;
        // This hands over the address of a fixture member, so TearDown has to withdraw it before
        // the fixture is destroyed.
        SetHostCallbacks(&host);
        // Loading the configuration before every test means that one test's failed Init does not
        // reach the next. A failed assertion here makes gtest skip the test body.
        ASSERT_TRUE(OCIOConfig::Instance().Init(PM_TEST_SOURCE_OCIO_CONFIG));
    }
    void TearDown() override {
        SetHostCallbacks(nullptr);
        EffectGLTest::TearDown();
    }

    // Builds a new effect around a block LUT with the given uuid and path. The chain resource it
    // is created from is static and shared, and takes no part in which table is drawn. The check
    // is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
    std::shared_ptr<VideoLUT> Effect(const std::string& uuid, const std::string& path) {
        static auto chain = std::make_shared<LUTResource>(kResourceEffect, "chain", "chain", "", "");
        auto effect = std::dynamic_pointer_cast<VideoLUT>(chain->CreateEffect(nullptr));
        auto lut = std::make_shared<LUTResource>(kResourceBlockLut, uuid, uuid, path, "");
        EXPECT_TRUE(effect->SetLUT(TimeKey(0.0), lut));
        return effect;
    }
    // Looks a program up by name alone, passing null for the rest. It is meant to be called after
    // a draw, which is what registers the program under that name.
    bool HasProgram(const char* name) {
        return device->GetPainter()->GetProgram(name, nullptr, nullptr, nullptr, nullptr) != 0;
    }
    // The worst channel difference between the output and the map of the input (alpha kept).
    int Worst(const RgbaPicture& in, const RgbaPicture& out, const Map& map) {
        // The loops run over the size of the input, so the output must be at least as large;
        // callers that cannot be sure check the width first.
        int worst = 0;
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                const uint8_t* a = in.At(x, y);
                const auto v = map(a[0] / 255.0, a[1] / 255.0, a[2] / 255.0);
                // The map's value is clamped before scaling, as an 8-bit target can hold nothing
                // beyond 0..1. A mapped 0.5 becomes 127.5 and rounds to 128 here; a driver that
                // rounds it to 127 is one level off, which is why callers allow small differences.
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(std::lround(std::clamp(v[c], 0.0, 1.0) * 255)) -
                                                     out.At(x, y)[c]));
                worst = std::max(worst, std::abs(a[3] - out.At(x, y)[3]));
            }
        return worst;
    }
    // Has to outlive its registration, which is why it is a member and not a local of SetUp.
    PluginHostInterface host;
};

}  // namespace

// An identity grid gives back its input at any edge length, because trilinear interpolation
// between points on a straight line stays on that line. Size and file format can therefore vary
// while the expected picture stays the same.
TEST_F(VideoLUTPass, IdentityTablesOfEverySizeAndKind) {
    const RgbaPicture picture = Colours(40, 24);
    auto input = Upload(picture);
    // Pairs a table file with the name of the shader program that its format should be drawn with.
    struct Case {
        std::string file;
        const char* program;
    };
    const Case cases[] = {
        {WriteCube("identity2.cube", 2, kIdentity), "3DLUT_CUBE"},
        {WriteCube("identity17.cube", 17, kIdentity), "3DLUT_CUBE"},
        {WriteCube("identity33.cube", 33, kIdentity), "3DLUT_CUBE"},
        {WriteLutPng("identity64.png", 64, kIdentity), "3DLUT_SAMPLER2D"},
        {WriteSpi3d("identity.spi3d", kIdentity), "3DLUT_OCIO"},
    };
    for (const Case& k : cases) {
        auto effect = Effect(fs::path(k.file).filename().string(), k.file);
        // Starts at a size that differs from the input, so the width check below shows that the
        // effect resized it.
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(info, nullptr, {input}, output)) << k.file;
        RgbaPicture out = ReadBack(output);
        // Fatal on purpose: Worst would read outside a smaller picture.
        ASSERT_EQ(out.width, 40);
        const int worst = Worst(picture, out, kIdentity);
        EXPECT_LE(worst, 1) << k.file;
        if (worst > 1) SavePng(out, "lut_" + fs::path(k.file).stem().string());
        EXPECT_TRUE(HasProgram(k.program)) << k.file;
    }
}

TEST_F(VideoLUTPass, MapsOfEachKind) {
    const RgbaPicture picture = Colours(32, 32);
    auto input = Upload(picture);
    // Affine maps are exact under trilinear interpolation, so the only error is the 8-bit output.
    const Map affine = [](double r, double g, double b) {
        // The results stay inside 0..1 (red 0.25 to 0.75, green 0.2 to 0.9, blue 0.1 to 0.9), so
        // clamping hides nothing. Blue also depends on red, which exposes a table read with its
        // axes exchanged.
        return std::array<double, 3>{0.25 + 0.5 * r, 0.9 - 0.7 * g, 0.1 + 0.3 * r + 0.5 * b};
    };
    const std::string files[] = {WriteCube("affine.cube", 9, affine), WriteSpi3d("affine.spi3d", affine)};
    for (const std::string& file : files) {
        auto effect = Effect(fs::path(file).filename().string(), file);
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
        RgbaPicture out = ReadBack(output);
        const int worst = Worst(picture, out, affine);
        EXPECT_LE(worst, 2) << file;
        // substr(1) drops the dot, so ".cube" gives a picture named lut_affine_cube.
        if (worst > 2) SavePng(out, "lut_affine_" + fs::path(file).extension().string().substr(1));
    }
}

// ".cube" files drawn by the effect against OpenColorIO's CPU processor applying the same file
// (trilinear, as the GPU samples): the grid spans the file's DOMAIN_MIN..DOMAIN_MAX, inputs outside it
// take the edge entries, and entries beyond 0..1 are interpolated before the output is clamped.
TEST_F(VideoLUTPass, CubeFilesDrawAsOpenColorIOAppliesThem) {
    struct Case {
        const char* name;
        std::array<double, 3> min, max;
        Map map;  // of the grid point in domain units
    };
    const Case cases[] = {
        {"domain_0_2.cube",
         {0, 0, 0},
         {2, 2, 2},
         [](double r, double g, double b) {
             // Input 1.0 is only halfway through this domain, at grid index 8 of 16. Green there
             // is 0.2 + 0.3 = 0.5, while a pass that ignored the domain would read the far edge,
             // 0.2 + 0.3 * 4 = 1.4.
             return std::array<double, 3>{std::pow(r / 2, 0.6), 0.2 + 0.3 * g * g, 0.9 - 0.4 * b + 0.1 * r};
         }},
        {"above_one.cube",
         {0, 0, 0},
         {1, 1, 1},
         [](double r, double g, double b) {
             // Green is steep: its entries cross 0 and 1 between grid points.
             return std::array<double, 3>{1.15 * std::sqrt(r), 3.0 * g - 1.4, 0.5 * b + 0.8 * r * g};
         }},
        {"per_channel_domain.cube",
         {-0.25, 0.0, 0.1},
         {1.25, 1.0, 1.5},
         [](double r, double g, double b) {
             // Each channel has its own range. Red input 0 lies a sixth of the way in (0.25 of
             // 1.5), between grid points 2 and 3, while blue levels 0 to 25 lie below 0.1 and take
             // the first entry.
             return std::array<double, 3>{0.1 + 0.7 * r, g * g, 0.3 + 0.5 * std::sin(b)};
         }},
    };
    const RgbaPicture picture = Colours(40, 24);
    auto input = Upload(picture);
    // A raw configuration brings in no colour conversion of its own, so the processor applies the
    // file's table and nothing else.
    const OCIO::ConstConfigRcPtr raw = OCIO::Config::CreateRaw();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int n = 17;
        const fs::path path = Folder() / k.name;
        {
            // The inner scope closes the file before OpenColorIO and the effect read it.
            std::ofstream file(path);
            file.precision(9);
            file << "TITLE \"" << k.name << "\"\n";
            file << "DOMAIN_MIN " << k.min[0] << " " << k.min[1] << " " << k.min[2] << "\n";
            file << "DOMAIN_MAX " << k.max[0] << " " << k.max[1] << " " << k.max[2] << "\n";
            file << "LUT_3D_SIZE " << n << "\n";
            // The domain coordinate of grid index i in channel c. For red in the per-channel case,
            // index 8 is -0.25 + 1.5 * 8 / 16 = 0.5. The arithmetic is in double throughout, so
            // the division by n - 1 does not truncate.
            const auto at = [&](int c, int i) { return k.min[c] + (k.max[c] - k.min[c]) * i / (n - 1); };
            for (int b = 0; b < n; ++b)
                for (int g = 0; g < n; ++g)
                    for (int r = 0; r < n; ++r) {
                        const auto v = k.map(at(0, r), at(1, g), at(2, b));
                        file << v[0] << " " << v[1] << " " << v[2] << "\n";
                    }
        }

        // The reference: OpenColorIO reads the file itself.
        OCIO::FileTransformRcPtr transform = OCIO::FileTransform::Create();
        transform->setSrc(path.c_str());
        transform->setInterpolation(OCIO::INTERP_LINEAR);
        OCIO::ConstCPUProcessorRcPtr cpu = raw->getProcessor(transform)->getDefaultCPUProcessor();
        // The reference reads the domain: inside it, the smooth map itself comes back.
        float probe[3] = {0.6f, 0.5f, 0.4f};
        // Works in place, so probe now holds the result. Without this check the comparison below
        // could pass with both sides ignoring the domain.
        cpu->applyRGB(probe);
        const auto direct = k.map(0.6, 0.5, 0.4);
        // The margin covers linear interpolation of a curved map: g * g on steps of 1/16 is off by
        // at most about 0.001.
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(probe[c], direct[c], 0.01) << c;

        auto effect = Effect(k.name, path.string());
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
        const RgbaPicture out = ReadBack(output);
        // Copied for its size and alpha; the colours are overwritten below. It is kept only to be
        // saved beside the actual picture on a mismatch.
        RgbaPicture expected = picture;
        int worst = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                float rgb[3];
                for (int c = 0; c < 3; ++c) rgb[c] = picture.At(x, y)[c] / 255.0f;
                cpu->applyRGB(rgb);
                for (int c = 0; c < 3; ++c) {
                    // Clamping comes after the interpolation. In the above_one table a green input
                    // of 0.45 gives about -0.05 and is drawn as 0; clamping the grid entries first
                    // would bend the ramp near both ends.
                    const int want = static_cast<int>(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f));
                    expected.At(x, y)[c] = static_cast<uint8_t>(want);
                    worst = std::max(worst, std::abs(want - out.At(x, y)[c]));
                }
            }
        EXPECT_LE(worst, 2) << "levels off OpenColorIO";
        if (worst > 2) {
            SavePng(out, std::string("lut_ocio_actual_") + fs::path(k.name).stem().string());
            SavePng(expected, std::string("lut_ocio_expected_") + fs::path(k.name).stem().string());
        }
    }
}

// Uses the pool's frame count to tell the two drawing paths apart: at full opacity no intermediate
// texture is taken, below it exactly one is added, and that includes opacity 0.
TEST_F(VideoLUTPass, FullOpacityDrawsStraightInBelowItBlends) {
    const RgbaPicture picture = Colours(24, 16);
    auto input = Upload(picture);
    const Map invert = [](double r, double g, double b) {
        return std::array<double, 3>{1 - r, 1 - g, 1 - b};
    };
    auto effect = Effect("invert", WriteCube("invert.cube", 2, invert));
    auto output = EmptyFrame(4, 4);
    // Read after the input and output have been made, so that only what the draw itself takes is
    // counted.
    size_t frames = pool->FrameCount();
    ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
    EXPECT_EQ(pool->FrameCount(), frames) << "no pooled texture at the maximum";
    EXPECT_LE(Worst(picture, ReadBack(output), invert), 1);

    for (double opacity : {50.0, 20.0, 0.0}) {
        // The same effect is drawn again with a new value, so a changed opacity has to take effect
        // without rebuilding the effect.
        effect->GetOpacitySetting()->SetValue(TimeKey(0.0), ValueKey(opacity));
        frames = pool->FrameCount();
        ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
        EXPECT_EQ(pool->FrameCount(), frames + 1);
        // The mapped colour laid over the source by normal alpha compositing, its alpha scaled by
        // value / maximum: a2 = alpha * o, A = a1 + a2 - a1 a2, rgb = (B a1 (1 - a2) + S a2) / A.
        const double o = opacity / 100.0;
        RgbaPicture out = ReadBack(output);
        int worst = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                // At opacity 50 and source alpha 200, a1 = 0.784 and a2 = 0.392, so A = 0.869: the
                // output alpha rises to about 222 instead of staying at 200.
                const double a1 = picture.At(x, y)[3] / 255.0, a2 = a1 * o;
                const double A = a1 + a2 - a1 * a2;
                for (int c = 0; c < 3; ++c) {
                    const double base = picture.At(x, y)[c] / 255.0, mapped = 1.0 - base;
                    // With a2 at zero the mapped layer adds nothing and the source colour must
                    // come back. Otherwise the division holds because Colours keeps alpha at 200
                    // or more.
                    const double want = a2 == 0.0 ? base : (base * a1 * (1 - a2) + mapped * a2) / A;
                    worst = std::max(worst, int(std::lround(std::abs(want * 255.0 - out.At(x, y)[c]))));
                }
                worst = std::max(worst, int(std::lround(std::abs(A * 255.0 - out.At(x, y)[3]))));
            }
        EXPECT_LE(worst, 1) << opacity;
    }
}

// Covers the effect created straight from a track resource: it carries its LUT from the start, so
// SetLUT is not called.
TEST_F(VideoLUTPass, TrackLutColoursTheHandedFrameAtTheRenderSizeHalfStrengthByDefault) {
    const Map invert = [](double r, double g, double b) {
        return std::array<double, 3>{1 - r, 1 - g, 1 - b};
    };
    const std::string file = WriteCube("track_invert.cube", 2, invert);
    auto track = std::make_shared<LUTResource>(kResourceTrackLut, "track-invert", "track", file, "");
    auto effect = std::dynamic_pointer_cast<VideoLUT>(track->CreateEffect(nullptr));
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->IsTrackLUT());
    // The track's picture comes beside the inputs; the inputs are not its source.
    const RgbaPicture picture = Colours(24, 16);
    auto handed = Upload(picture);
    auto ignored = Upload(Colours(8, 8));
    // Matches the handed frame and differs from the 8 x 8 input, so an output of 24 x 16 cannot
    // have come from the ignored picture.
    info->renderSize = {24, 16};
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(effect->filter(info, handed, {ignored}, output));
    EXPECT_EQ(output->GetWidth(), 24);
    EXPECT_EQ(output->GetHeight(), 16);
    // Opacity 100 of the track's maximum 200: the mapped colour at half strength over the picture.
    const RgbaPicture out = ReadBack(output);
    ASSERT_EQ(out.width, 24);
    int worst = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const double a1 = picture.At(x, y)[3] / 255.0, a2 = a1 * 0.5;
            const double A = a1 + a2 - a1 * a2;
            for (int c = 0; c < 3; ++c) {
                const double base = picture.At(x, y)[c] / 255.0, mapped = 1.0 - base;
                const double want = (base * a1 * (1 - a2) + mapped * a2) / A;
                worst = std::max(worst, int(std::lround(std::abs(want * 255.0 - out.At(x, y)[c]))));
            }
        }
    EXPECT_LE(worst, 1);
    if (worst > 1) SavePng(out, "lut_track");
    // Without the handed frame there is nothing to colour.
    EXPECT_FALSE(effect->filter(info, nullptr, {ignored}, EmptyFrame(4, 4)));
}

// Reads the IsHDR uniform back from the program after each draw. A uniform keeps its value until
// it is written again, so the 8-bit draw has to store 0 explicitly.
TEST_F(VideoLUTPass, HalfFloatSourceSetsIsHDR) {
    auto effect = Effect("hdr-identity", WriteCube("hdr.cube", 17, kIdentity));
    auto frame = pool->CreateFrame(PairF(ValueKey(8), ValueKey(8)));
    Texture2D* texture = frame->GetTexture();
    // Resizing with an explicit format is what turns the pooled frame's texture into a half-float
    // one.
    texture->Resize(8, 8, ImagePixelFormat::RGBA16F);
    ASSERT_TRUE(texture->IsHalfFloat());
    ASSERT_TRUE(device->GetPainter()->GetFrameBuffer()->Fill(texture, {0.5f, 0.25f, 0.75f, 1.0f}));
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(effect->filter(info, nullptr, {frame}, output));
    const unsigned program =
        device->GetPainter()->GetProgram("3DLUT_CUBE", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(program, 0u);
    // Preset to a value that is neither answer: a query that fails leaves it alone, and the check
    // then fails instead of passing by chance.
    GLint hdr = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "IsHDR"), &hdr);
    EXPECT_EQ(hdr, 1);
    // An 8-bit source clears it again.
    ASSERT_TRUE(effect->filter(info, nullptr, {Upload(Colours(8, 8))}, output));
    glGetUniformiv(program, glGetUniformLocation(program, "IsHDR"), &hdr);
    EXPECT_EQ(hdr, 0);
}

// A table file that is gone is refused with its name and the reason, once however often it is
// drawn (it used to be dropped without a word, unlike every other refused table).
TEST_F(VideoLUTPass, DeletedFileAndFramesWithoutTexture) {
    auto input = Upload(Colours(8, 8));
    const std::string path = WriteCube("deleted.cube", 2, kIdentity);
    auto effect = Effect("deleted", path);
    // This draw succeeds first, so the refusals below show that an effect which has already drawn
    // the table still notices that its file is gone.
    ASSERT_TRUE(effect->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
    fs::remove(path);
    {
        LogLines lines;
        EXPECT_FALSE(effect->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
        EXPECT_FALSE(effect->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
        EXPECT_EQ(lines.Count(LOGLEVEL_WARN, "LUT file " + path + " refused: the file is missing"), 1)
            << lines.All();
        // Nor is a table that was never there taken without a word.
        auto never = Effect("never", (Folder() / "never.cube").string());
        EXPECT_FALSE(never->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
        EXPECT_EQ(lines.Count(LOGLEVEL_WARN, "never.cube refused: the file is missing"), 1) << lines.All();
    }
    auto other = Effect("kept", WriteCube("kept.cube", 2, kIdentity));
    // A frame that was never given a texture, tried below as source and then as target; both must
    // make the draw fail and not crash.
    auto textureless = std::make_shared<VideoFrame>();
    EXPECT_FALSE(other->filter(info, nullptr, {textureless}, EmptyFrame(4, 4)));
    EXPECT_FALSE(other->filter(info, nullptr, {input}, textureless));
}

// Takes the failures in order: no configuration, an unreadable one, a malformed table and a table
// with unusable values. The configuration is a process-wide singleton, so it has to be good again
// before the table failures are tried.
TEST_F(VideoLUTPass, OpenColorIOFailuresRefuseTheLut) {
    auto input = Upload(Colours(8, 8));
    {
        LogLines lines;
        // Without a configuration: one line however often it is tried, and no table.
        EXPECT_FALSE(OCIOConfig::Instance().Init((Folder() / "absent" / "config.ocio").string()));
        EXPECT_FALSE(OCIOConfig::Instance().Init((Folder() / "absent" / "config.ocio").string()));
        // An .spi3d table goes through OpenColorIO, so it has no other way to load while the
        // configuration is absent.
        auto effect = Effect("noconfig", WriteSpi3d("noconfig.spi3d", kIdentity));
        EXPECT_FALSE(effect->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
        EXPECT_EQ(lines.Count(LOGLEVEL_ERROR, "OCIOConfig Init failed"), 1);
        // A configuration file OpenColorIO cannot read is the same failure.
        const fs::path broken = Folder() / "broken.ocio";
        std::ofstream(broken) << "ocio_profile_version: 2\ncolorspaces: [[[\n";
        // A good configuration is loaded in between, so that IsLoaded turning false below shows
        // the broken file replaced a working state and did not leave the old one in use.
        ASSERT_TRUE(OCIOConfig::Instance().Init(PM_TEST_SOURCE_OCIO_CONFIG));
        EXPECT_FALSE(OCIOConfig::Instance().Init(broken.string()));
        EXPECT_EQ(lines.Count(LOGLEVEL_ERROR, "OCIOConfig Init failed"), 2);
        EXPECT_FALSE(OCIOConfig::Instance().IsLoaded());
    }
    // Needed because the checks below must reach the table reader and not stop at the missing
    // configuration.
    ASSERT_TRUE(OCIOConfig::Instance().Init(PM_TEST_SOURCE_OCIO_CONFIG));
    LogLines lines;
    // A malformed LUT file: OpenColorIO's reason in the line, and the LUT is refused.
    const fs::path bad = Folder() / "malformed.spi3d";
    // The header is valid and the first entry is not, so the failure arises while the table's body
    // is read.
    std::ofstream(bad) << "SPILUT 1.0\n3 3\n32 32 32\n0 0 0 nonsense\n";
    auto effect = Effect("malformed", bad.string());
    EXPECT_FALSE(effect->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
    EXPECT_GE(lines.Count(LOGLEVEL_WARN, "UpdateOCIOGLState:"), 1);
    // A table with values that are not finite is refused too.
    const Map nan = [](double, double, double) { return std::array<double, 3>{1e39, 0.5, 0.5}; };
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so a float table cannot hold
    // it. The call is made directly, without a draw, because the null result is what counts.
    EXPECT_EQ(OCIOConfig::Instance().UpdateOCIOGLState("nan", WriteSpi3d("nan.spi3d", nan)), nullptr);
}
