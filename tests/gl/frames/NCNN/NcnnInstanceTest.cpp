/*
 * Checks how NcnnInstance picks, loads and releases its native library, how it moves pixels
 * between GL textures and packed RGB buffers, and whether the frames it interpolates are right.
 * Most tests aim an instance at a folder of tiny libraries and read call counts through a second
 * handle on the same file. Two others use a library in PM_TEST_BIN_DIR that really computes
 * frames, and one of them runs it through the whole MemcAI effect, which loads in the background.
 * That test also replaces the process-wide instance and leaves it in place for whatever runs
 * later.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/gl/frames/VideoFrame.h"
#include "EffectGLHarness.h"
#include "LogLines.h"
#include "src/gl/frames/NCNN/GlobalINcnnInstance.h"
#include "src/gl/frames/NCNN/NcnnInstance.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/model/effectmodel/Attribute/AIEnable.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/memc/MemcAI.h"
#include "src/effects/memc/MemcAIResource.h"
#include "src/effects/memc/MemcModelInstance.h"
#include "src/effects/geometry/EffectRenderInfo.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>
#include <chrono>

namespace fs = std::filesystem;

namespace {

// A path that cannot be opened, so an instance given it finds no Vulkan even on a machine that has
// it.
constexpr const char* kMissingLoader = "/nonexistent/libvulkan-missing.so.1";

// The folder comes back without a trailing slash, so whatever is appended must begin with one.
std::string Tiny(const std::string& kind) {
    return std::string(PM_TINY_DIR) + "/" + kind;
}

// The counters of one stand-in file, read through a handle of our own (which also keeps them alive
// across the binding's loads and unloads).
class Counters {
public:
    explicit Counters(const std::string& path) {
        // Opening a file that is already loaded returns the same library with one more reference,
        // so this handle and the binding see the same counters.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) counter = reinterpret_cast<int (*)(int)>(dlsym(handle, "TinyCounter"));
    }
    ~Counters() {
        if (handle) dlclose(handle);
    }
    // The answer is -1 when the library or its symbol was not found. A test expecting one more
    // than its baseline then fails instead of passing by accident: it wants 0 and reads -1 again.
    int Made() const { return counter ? counter(0) : -1; }
    int Released() const { return counter ? counter(1) : -1; }
    int VulkanContexts() const { return counter ? counter(2) : -1; }
    int LastDevice() const { return counter ? counter(3) : -1; }

private:
    void* handle = nullptr;
    int (*counter)(int) = nullptr;
};

// The process id keeps test programs running side by side apart. Anything left under the same name
// is deleted first, so a second call with one name empties the folder of the first.
fs::path Scratch(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / ("pm_ncnn_" + std::to_string(::getpid())) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The length test must come first: with a shorter text the subtraction would wrap around and
    // compare would throw. An empty library path therefore just gives false.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(NcnnInstance, LavapipeMakesVulkanReady) {
    const std::string vulkanFile = Tiny("recording") + NcnnInstance::kVulkanLibraryFile;
    Counters counters(vulkanFile);
    // The counters belong to the loaded library, not to this test, so only the difference from
    // this baseline means anything.
    const int contexts = counters.VulkanContexts();
    {
        NcnnInstance instance(NcnnInstance::kVulkanLoader, Tiny("recording"));
        EXPECT_TRUE(instance.IsSupportVulkan());
        EXPECT_TRUE(instance.IsVulkanDeviceReady());
        // First use loads the Vulkan build and creates its context; a GPU device is then accepted.
        EXPECT_TRUE(instance.LoadMEMC("/models/film", 0));
        EXPECT_EQ(instance.GetLibraryPath(), vulkanFile);
        EXPECT_EQ(counters.VulkanContexts(), contexts + 1);
        EXPECT_EQ(counters.LastDevice(), 0);
        EXPECT_TRUE(instance.CheckDevice());
        // This has to stop the test on failure, since front() on an empty list is undefined.
        ASSERT_EQ(instance.GetVkDeviceInfos()->size(), 1u);
        EXPECT_EQ(instance.GetVkDeviceInfos()->front().name, "tiny device");
        EXPECT_EQ(instance.QueryDevice(), 0);
    }
}

TEST(NcnnInstance, MissingLoaderChoosesTheProcessorBuild) {
    // The capture must exist before the instance, because the first expected warning is logged by
    // the constructor.
    LogLines lines;
    NcnnInstance instance(kMissingLoader, Tiny("recording"));
    EXPECT_EQ(lines.Count(LOGLEVEL_WARN, "[NcnnInstance]NcnnInstance() vk::DynamicLoader is null\n"), 1);
    EXPECT_FALSE(instance.IsSupportVulkan());
    // A GPU device is refused at once, without loading anything.
    EXPECT_FALSE(instance.LoadMEMC("/models/film", 0));
    EXPECT_EQ(lines.Count(LOGLEVEL_WARN, "[NcnnInstance]LoadMEMC MEMC_Load() failed!\n"), 1);
    // The empty path shows that the refusal came before any library was opened.
    EXPECT_EQ(instance.GetLibraryPath(), "");
    // The processor goes to the library.
    EXPECT_TRUE(instance.LoadMEMC("/models/film", -1));
    EXPECT_TRUE(EndsWith(instance.GetLibraryPath(), NcnnInstance::kCpuLibraryFile));
    EXPECT_TRUE(instance.GetVkDeviceInfos()->empty());
    EXPECT_EQ(instance.QueryDevice(), -1);
    // ... and computes there: a device to run on.
    EXPECT_TRUE(instance.CheckDevice());
}

TEST(NcnnInstance, EntryPointWithAndWithoutUnderscore) {
    {
        NcnnInstance instance(kMissingLoader, Tiny("underscore"));
        EXPECT_TRUE(instance.LoadDynamicLibrary());
        EXPECT_TRUE(instance.ReleaseDynamicLibrary());
        // Nothing is loaded after the first release, so a second one reports false.
        EXPECT_FALSE(instance.ReleaseDynamicLibrary());
    }
    // No entry point: refused, nothing kept, and a later call tries again.
    const fs::path folder = Scratch("retry");
    // A private copy lets the test swap the library under an instance that keeps the same folder.
    const fs::path file = folder / "libextension-cpu.so";
    fs::copy_file(Tiny("none") + "/libextension-cpu.so", file);
    NcnnInstance instance(kMissingLoader, folder.string());
    {
        LogLines lines;
        EXPECT_FALSE(instance.LoadDynamicLibrary());
        // Counted before LoadMEMC runs, since that call tries the library again and could add the
        // same line.
        EXPECT_EQ(
            lines.Count(LOGLEVEL_WARN,
                        "GetFunction(_Tm7rWq4ZeLs9NbYc2FoKd6GhUv5XaRt8M) failed, return objFun is null"),
            1);
        EXPECT_FALSE(instance.LoadMEMC("/models/film", -1));
        EXPECT_EQ(lines.Count(LOGLEVEL_WARN, "[NcnnInstance]LoadMEMC failed!\n"), 1);
    }
    // copy_file refuses an existing target, so the old file has to go first. If the refused
    // library were still open, loading the same path would return the old one, so the success
    // below also shows that it was closed.
    fs::remove(file);
    fs::copy_file(Tiny("recording") + "/libextension-cpu.so", file);
    EXPECT_TRUE(instance.LoadMEMC("/models/film", -1));
}

TEST(NcnnInstance, EightThreadsLoadOnceAndTheObjectGoesBack) {
    Counters counters(Tiny("recording") + NcnnInstance::kCpuLibraryFile);
    const int made = counters.Made(), released = counters.Released();
    {
        NcnnInstance instance(kMissingLoader, Tiny("recording"));
        std::vector<std::thread> threads;
        // Chars rather than bools: vector<bool> packs its elements into shared bytes, and threads
        // writing neighbouring answers would race.
        std::vector<char> answers(8, 0);
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] { answers[i] = instance.LoadMEMC("/models/film", -1) ? 1 : 0; });
        // All threads must be finished before the answers are read and before the instance they
        // refer to goes away.
        for (auto& thread : threads) thread.join();
        for (char answer : answers) EXPECT_EQ(answer, 1);
        EXPECT_EQ(counters.Made(), made + 1);
        EXPECT_EQ(counters.Released(), released);
    }
    // The instance's destructor has run by now. The counter can still be read because the handle
    // in counters keeps the library loaded.
    EXPECT_EQ(counters.Released(), released + 1) << "handed back through the library's release function";
}

TEST(NcnnInstance, StandInInterpolatesFlatFrames) {
    NcnnInstance instance(kMissingLoader, PM_TEST_BIN_DIR);
    ASSERT_TRUE(instance.LoadMEMC("", -1));
    const int w = 64, h = 32;
    // Halfway between flat 60 and 180 is 60 * 0.5 + 180 * 0.5 = 120. The output starts at 0, so a
    // call that writes nothing is off by 120 and fails.
    std::vector<uint8_t> first(w * h * 3, 60), second(w * h * 3, 180), out(w * h * 3, 0);
    ASSERT_TRUE(instance.ProcessMEMC(w, h, 3, first.data(), second.data(), 0.5f, out.data(), -1));
    int worst = 0;
    for (uint8_t v : out) worst = std::max(worst, std::abs(int(v) - 120));
    EXPECT_LE(worst, 1);
    EXPECT_TRUE(instance.ReleaseMEMC());
}

TEST(NcnnInstance, SaveMatImageWritesBgrFlipped) {
    NcnnInstance instance(kMissingLoader, Tiny("recording"));
    const fs::path folder = Scratch("dump");
    // Two rows of three RGB pixels; the first row holds red, green, blue.
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    instance.SaveMatImage((folder / "rgb.png").string(), 3, 2, 3, rgb.data(), rgb.size());
    const std::vector<uint8_t> grey = {1, 2, 3, 4, 5, 6};
    instance.SaveMatImage((folder / "grey.png").string(), 3, 2, 1, grey.data(), grey.size());
    // A buffer short of a pixel writes nothing.
    instance.SaveMatImage((folder / "short.png").string(), 3, 2, 3, rgb.data(), rgb.size() - 1);
    EXPECT_FALSE(fs::exists(folder / "short.png"));
    // PIL reads the files: rows from the top of the file, channels as RGB.
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "print(list(Image.open(sys.argv[1]).convert('RGB').getdata()), "
        "list(Image.open(sys.argv[2]).getdata()))\" " +
        (folder / "rgb.png").string() + " " + (folder / "grey.png").string();
    // pclose as the deleter ends the child process even when an assertion leaves the test early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    char text[1024] = {};
    // Both lists are printed on one line, so a single read gets everything. If Python fails before
    // printing, there is no line and the test stops here.
    ASSERT_NE(fgets(text, sizeof text, pipe.get()), nullptr);
    // The colour picture comes out with its rows reversed, the buffer's second row on top, while
    // the one-channel picture keeps its row order.
    EXPECT_EQ(std::string(text),
              "[(10, 20, 30), (40, 50, 60), (70, 80, 90), (255, 0, 0), (0, 255, 0), (0, 0, 255)] "
              "[1, 2, 3, 4, 5, 6]\n");
}

class NcnnConversions : public EffectGLTest {};

TEST_F(NcnnConversions, OddSizesRoundTripInOrientation) {
    // A row takes 37 * 3 = 111 bytes, which is not a multiple of 4, so row padding added by GL's
    // default alignment would show up as shifted pixels.
    const int w = 37, h = 23;
    RgbaPicture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = picture.At(x, y);
            // The largest values are 36 * 7 = 252 for red and 22 * 11 = 242 for green, so neither
            // wraps. Every column has its own red and every row its own green, which exposes a
            // flip or a shift.
            p[0] = static_cast<uint8_t>(x * 7);
            p[1] = static_cast<uint8_t>(y * 11);
            p[2] = static_cast<uint8_t>((x * 3 + y * 5) % 256);
            p[3] = 255;
        }
    auto input = Upload(picture);
    for (const char* loader : {kMissingLoader, NcnnInstance::kVulkanLoader}) {
        NcnnInstance instance(loader, Tiny("recording"));
        // The wrong starting size makes the conversion resize the buffer itself, to 37 * 23 * 3 =
        // 2553 bytes.
        std::vector<uint8_t> buffer(5, 0);
        ASSERT_TRUE(instance.CvtGLTextureToNcnnMat(pool, input->GetTexture(), buffer)) << loader;
        ASSERT_EQ(buffer.size(), static_cast<size_t>(w * h * 3));
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(buffer[(y * w + x) * 3 + c] - picture.At(x, y)[c]));
        EXPECT_EQ(worst, 0) << "row 0 of the buffer is row 0 of the texture";

        auto back = EmptyFrame(w, h);
        EXPECT_FALSE(instance.CvtNcnnMatToGLTexture(pool, w, h, 3, buffer.data(), buffer.size() - 1,
                                                    back->GetTexture()))
            << "a buffer one byte short";
        ASSERT_TRUE(
            instance.CvtNcnnMatToGLTexture(pool, w, h, 3, buffer.data(), buffer.size(), back->GetTexture()));
        RgbaPicture out = ReadBack(back);
        ASSERT_EQ(out.width, w);
        worst = 0;
        // Four channels are compared although the buffer carries three, so the way back must also
        // set alpha to 255.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(out.At(x, y)[c] - picture.At(x, y)[c]));
        EXPECT_EQ(worst, 0) << loader;

        // The scaled form resamples to the size asked.
        std::vector<uint8_t> small;
        ASSERT_TRUE(instance.CvtGLTextureToNcnnMat(pool, input->GetTexture(), 16, 9, small));
        EXPECT_EQ(small.size(), static_cast<size_t>(16 * 9 * 3));
    }
}

// The in-between frame of two frames, by OpenCV's DIS flow on the frames as they are (no padding):
// each input warped along the other's flow toward time t, then mixed.
cv::Mat DisInBetween(const cv::Mat& a, const cv::Mat& b, float t) {
    // The result holds, for each pixel of the first argument, the offset to its match in the
    // second. DIS takes single-channel pictures, hence the grey copies.
    const auto flow = [](const cv::Mat& from, const cv::Mat& to) {
        cv::Mat greyFrom, greyTo, result;
        cv::cvtColor(from, greyFrom, cv::COLOR_RGB2GRAY);
        cv::cvtColor(to, greyTo, cv::COLOR_RGB2GRAY);
        cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_MEDIUM)->calc(greyFrom, greyTo, result);
        return result;
    };
    const auto warp = [](const cv::Mat& image, const cv::Mat& f, float scale) {
        cv::Mat map(f.size(), CV_32FC2), out;
        for (int y = 0; y < f.rows; ++y)
            for (int x = 0; x < f.cols; ++x) {
                const cv::Vec2f v = f.at<cv::Vec2f>(y, x);
                // Each output pixel looks up where to read from. With an offset of (-3, -2) and
                // scale 0.5, pixel (10, 10) reads the image at (8.5, 9).
                map.at<cv::Vec2f>(y, x) = cv::Vec2f(x + scale * v[0], y + scale * v[1]);
            }
        // Positions outside the picture repeat its edge pixel; a constant border would mix black
        // into the last rows and columns.
        cv::remap(image, out, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        return out;
    };
    cv::Mat out;
    // At t = 0 this is a unmoved and at full weight, at t = 1 it is b. In between both warps aim
    // at the same moment, so matching content lines up before it is mixed.
    cv::addWeighted(warp(a, flow(b, a), t), 1.0 - t, warp(b, flow(a, b), 1.0f - t), t, 0.0, out);
    return out;
}

// Without a Vulkan loader the frame interpolation computes on the processor, and a frame whose
// sides are not multiples of 32 is interpolated as it is: its last rows and columns match the
// interpolation of the unpadded frames (black padding pulled their flow toward a still edge).
TEST_F(NcnnConversions, InterpolationWithoutVulkanMatchesTheUnpaddedFlowToTheEdges) {
    SetGlobalINcnnInstance(std::make_shared<NcnnInstance>(kMissingLoader, PM_TEST_BIN_DIR));
    // Neither side is a multiple of 32: 200 = 6 * 32 + 8 and 120 = 3 * 32 + 24.
    const int w = 200, h = 120;
    // The margin of 8 lets both cut-outs lie wholly inside the noise, so real content rather than
    // black moves in at the edges.
    cv::Mat noise(h + 8, w + 8, CV_8UC3);
    cv::randu(noise, 0, 255);
    // Blurring turns single-pixel noise into smooth texture that optical flow can follow. The
    // empty size derives the kernel from the sigma.
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2.0);
    // The second frame is the first moved 3 pixels right and 2 down.
    const cv::Mat first = noise(cv::Rect(4, 4, w, h)).clone(), second = noise(cv::Rect(1, 2, w, h)).clone();
    const auto picture = [&](const cv::Mat& rgb) {
        RgbaPicture p(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const cv::Vec3b v = rgb.at<cv::Vec3b>(y, x);
                uint8_t* q = p.At(x, y);
                q[0] = v[0], q[1] = v[1], q[2] = v[2], q[3] = 255;
            }
        return p;
    };
    auto a = Upload(picture(first)), b = Upload(picture(second));
    // Deliberately the wrong size: the effect has to bring the output to 200 by 120, as checked
    // after the read back.
    auto output = EmptyFrame(4, 4);

    auto resource = std::make_shared<MemcAIResource>();
    auto effect = std::dynamic_pointer_cast<MemcAI>(
        resource->CreateEffect(BlockDuration::Create(TimeKey(1000.0), false, nullptr)));
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsEnabled()) << "the processor is a device";
    effect->GetAIEnableSetting()->SetValue(TimeKey(0.0), AIEnable(true, 1));
    effect->GetFasterPreviewSetting()->SetValue(TimeKey(0.0), false);
    auto render = std::make_shared<EffectRenderInfo>(device, pool);
    render->renderSize = {w, h};
    // Time 500 in a block of 1000 is the halfway point, which is the 0.5 given to DisInBetween
    // below.
    render->BlockTime() = TimeKey(500.0);
    effect->filter(render, nullptr, {a, b}, output);  // starts the loading
    // The model loads on its own time, so the test polls its status. The deadline keeps a load
    // that never finishes from hanging the run, and the assertion after the loop turns it into a
    // failure.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (MemcModelInstance::Instance()->GetStatus() != 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(MemcModelInstance::Instance()->GetStatus(), 2);
    ASSERT_TRUE(effect->filter(render, nullptr, {a, b}, output));

    const cv::Mat expected = DisInBetween(first, second, 0.5f);
    const RgbaPicture out = ReadBack(output);
    ASSERT_EQ(out.width, w);
    ASSERT_EQ(out.height, h);
    // The band of the last 8 rows and columns, and the whole frame.
    double bandWorst = 0, sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = std::abs(out.At(x, y)[c] - expected.at<cv::Vec3b>(y, x)[c]);
                sum += d;
                // The band covers rows from 112 and columns from 192.
                if (y >= h - 8 || x >= w - 8) bandWorst = std::max(bandWorst, d);
            }
    // The band is held to its worst value and the whole frame to its mean, because an average over
    // 72000 values could hide a few bad pixels at the edge.
    EXPECT_LE(bandWorst, 2);
    EXPECT_LE(sum / (w * h * 3), 0.1);
}

// Holds whether this test runs alone or after the interpolation test, since the instance set there
// is an NcnnInstance too.
TEST(GlobalNcnnInstance, MadeOnceOnFirstUse) {
    std::shared_ptr<INcnnInstance> first = GlobalINcnnInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GlobalINcnnInstance(), first);
    EXPECT_NE(dynamic_cast<NcnnInstance*>(first.get()), nullptr);
}
