/*
 * Checks the built extension libraries from outside: the symbols they export, the frames they
 * interpolate, their answers to bad arguments and the Vulkan devices they list. Apart from the
 * symbol check, the tests go through Library, which ties loading, the entry call, the release call
 * and unloading to one scope. The processor-only library serves the image tests, with inputs
 * simple enough that the right in-between frame can be worked out by hand. The device tests use
 * libextension.so, and the one that needs another driver list runs in a forked child.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "src/foundation/extension/IExtension.h"

namespace {

// The library as the binding uses it: loaded by absolute path, one object from the entry point,
// handed back through the library's release function.
class Library {
public:
    // If loading fails or the entry symbol is missing, extension stays null instead of an error
    // being raised, so a test has to check it before use.
    explicit Library(const std::string& file) {
        std::string path = PM_TEST_BIN_DIR "/";
        path += file;
        // RTLD_LOCAL keeps the entry names, which both libraries share, out of the global lookup.
        // RTLD_NOW makes an unresolved function fail here and not at its first call.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return;
        auto entry = reinterpret_cast<ExtensionEntryFunction>(dlsym(handle, PM_EXTENSION_ENTRY_NAME));
        if (entry != nullptr) extension = entry();
    }
    // The object goes back before dlclose, because its code lives in the library and would be
    // unmapped. A null extension skips the release, and the handle is still closed.
    ~Library() {
        if (extension != nullptr) {
            auto release =
                reinterpret_cast<ExtensionReleaseFunction>(dlsym(handle, PM_EXTENSION_RELEASE_NAME));
            if (release != nullptr) release(extension);
        }
        if (handle != nullptr) dlclose(handle);
    }
    void* handle = nullptr;
    IExtension* extension = nullptr;
};

// The square covers x 30 to 41 and y 26 to 37. Shifted by 8 it ends at x 49, well inside 128 by
// 64, so no border effect enters the measurements.
constexpr int kWidth = 128, kHeight = 64, kSide = 12, kShift = 8, kLeft = 30, kTop = 26;

cv::Mat Square(int left, int channels) {
    cv::Mat image(kHeight, kWidth, CV_8UC(channels), cv::Scalar::all(0));
    // The zero fill also clears alpha, so four-channel images are refilled as opaque black.
    if (channels == 4) image.setTo(cv::Scalar(0, 0, 0, 255));
    cv::rectangle(image, cv::Rect(left, kTop, kSide, kSide),
                  channels == 4 ? cv::Scalar(255, 255, 255, 255) : cv::Scalar(255, 255, 255), cv::FILLED);
    return image;
}

}  // namespace

TEST(Extension, ExportsOnlyEntryAndRelease) {
    for (const char* file : {"libextension.so", "libextension-cpu.so"}) {
        std::string command = "nm -D --defined-only " PM_TEST_BIN_DIR "/";
        command += file;
        // pclose as the deleter closes the pipe on an early return too.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        ASSERT_TRUE(pipe);
        std::vector<std::string> symbols;
        std::array<char, 512> line{};
        while (fgets(line.data(), line.size(), pipe.get()) != nullptr) {
            std::string text(line.data());
            const auto space = text.rfind(' ');
            // nm prints a 16-digit address, a space and then the kind letter, which puts the
            // letter at index 17. Shorter lines get '?' and are passed over.
            const char kind = text.size() > 17 ? text[17] : '?';
            if (kind == 'T' || kind == 'D' || kind == 'B' || kind == 'W' || kind == 'V' || kind == 'R')
                symbols.push_back(text.substr(space + 1, text.find('\n') - space - 1));
        }
        // The comparison depends on order, so the expected pair is written in sorted order too,
        // release before entry.
        std::sort(symbols.begin(), symbols.end());
        EXPECT_EQ(symbols, (std::vector<std::string>{PM_EXTENSION_RELEASE_NAME, PM_EXTENSION_ENTRY_NAME}))
            << file;
    }
}

TEST(Extension, MovingSquareLandsOnTheWay) {
    Library library("libextension-cpu.so");
    ASSERT_NE(library.extension, nullptr) << dlerror();
    // The folder does not exist, yet loading has to succeed in this library.
    EXPECT_EQ(library.extension->MEMC_Load("/nowhere/film", -1), 0);
    for (int channels : {3, 4}) {
        const cv::Mat first = Square(kLeft, channels), second = Square(kLeft + kShift, channels);
        for (float t : {0.5f, 0.25f}) {
            // The fill of 7 shows up an output that was never written: its peak would stay far
            // below 250.
            cv::Mat out(kHeight, kWidth, CV_8UC(channels), cv::Scalar::all(7));
            ASSERT_EQ(library.extension->MEMC_Process(kWidth, kHeight, channels, first.data, second.data, t,
                                                      out.data, -1),
                      0);
            cv::Mat grey;
            cv::cvtColor(out, grey, channels == 4 ? cv::COLOR_RGBA2GRAY : cv::COLOR_RGB2GRAY);
            const cv::Moments m = cv::moments(grey);
            ASSERT_GT(m.m00, 0.0);
            const double cx = m.m10 / m.m00, cy = m.m01 / m.m00;
            // Pixels 30 to 41 average 35.5, hence the half pixel taken off. For t 0.5 the centre
            // is expected at x 39.5, for t 0.25 at 37.5, and y stays 31.5.
            const double wantX = kLeft + kSide / 2.0 - 0.5 + t * kShift, wantY = kTop + kSide / 2.0 - 0.5;
            EXPECT_NEAR(cx, wantX, 1.0) << "t " << t << ", channels " << channels;
            EXPECT_NEAR(cy, wantY, 1.0);
            // One full-bright square, not two half-bright ones.
            double peak = 0;
            cv::minMaxLoc(grey, nullptr, &peak);
            EXPECT_GE(peak, 250.0);
            // A plain blend of the frames would pass the peak test, since the two squares overlap
            // in 4 columns. It would give only 4 * 12 = 48 bright pixels, though, where 120 to 168
            // are accepted.
            const int bright = cv::countNonZero(grey > 200);
            EXPECT_NEAR(bright, kSide * kSide, kSide * 2) << "t " << t;
            // Up to 35 grey pixels are allowed for soft edges. A half-and-half blend would leave
            // 16 columns of 12, so 192.
            const int half = cv::countNonZero((grey > 60) & (grey < 200));
            EXPECT_LT(half, kSide * 3) << "t " << t;
            // The name holds only t, so a failing four-channel run overwrites the picture of the
            // three-channel one.
            if (HasFailure()) cv::imwrite("extension_square_t" + std::to_string(t) + ".png", grey);
            if (channels == 4) {
                std::vector<cv::Mat> planes;
                cv::split(out, planes);
                EXPECT_EQ(cv::countNonZero(planes[3] != 255), 0) << "alpha stays opaque";
            }
        }
    }
}

TEST(Extension, FlatInputsStayFlatAndBadArgumentsFail) {
    Library library("libextension-cpu.so");
    ASSERT_NE(library.extension, nullptr);
    IExtension& ext = *library.extension;
    const cv::Mat a(64, 96, CV_8UC3, cv::Scalar(40, 90, 200)), b(64, 96, CV_8UC3, cv::Scalar(40, 90, 200));
    cv::Mat out(64, 96, CV_8UC3, cv::Scalar::all(0));
    ASSERT_EQ(ext.MEMC_Process(96, 64, 3, a.data, b.data, 0.3f, out.data, 0), 0);
    // The infinity norm is the largest difference in any channel, so zero means that every byte
    // matches.
    EXPECT_EQ(cv::norm(out, a, cv::NORM_INF), 0.0);

    EXPECT_NE(ext.MEMC_Process(96, 64, 3, nullptr, b.data, 0.5f, out.data, -1), 0);
    EXPECT_NE(ext.MEMC_Process(96, 64, 3, a.data, nullptr, 0.5f, out.data, -1), 0);
    EXPECT_NE(ext.MEMC_Process(96, 64, 3, a.data, b.data, 0.5f, nullptr, -1), 0);
    EXPECT_NE(ext.MEMC_Process(0, 64, 3, a.data, b.data, 0.5f, out.data, -1), 0);
    EXPECT_NE(ext.MEMC_Process(96, -1, 3, a.data, b.data, 0.5f, out.data, -1), 0);
    EXPECT_NE(ext.MEMC_Process(96, 64, 2, a.data, b.data, 0.5f, out.data, -1), 0);
    // This size needs about 3 * 2^40 bytes, beyond 32-bit arithmetic, while the buffers hold
    // 18432. It has to be refused before any pixel is read.
    EXPECT_NE(ext.MEMC_Process(1 << 20, 1 << 20, 3, a.data, b.data, 0.5f, out.data, -1), 0);
    EXPECT_NE(ext.MEMC_Process(96, 64, 3, a.data, b.data, 1.5f, out.data, -1), 0);

    EXPECT_EQ(ext.MEMC_ClearCache(), 0);
    EXPECT_EQ(ext.MEMC_Destroy(), 0);
    // These calls come after MEMC_Destroy on purpose: the object must still answer until Library
    // releases it.
    EXPECT_EQ(ext.RealCuGAN_Load("x", -1), -1);
    EXPECT_EQ(ext.RealESRGAN_Process(1, 1, 3, a.data, 2, out.data, -1), -1);
    // The processor-only library lists no devices.
    EXPECT_EQ(ext.CheckDevice(), 0);
    EXPECT_TRUE(ext.GetVkDeviceInfos()->empty());
    EXPECT_EQ(ext.QueryDevice(), -1);
    EXPECT_NE(ext.CreateVulkanContext(), 0);
}

TEST(Extension, VulkanDevicesThroughTheLoader) {
    Library library("libextension.so");
    ASSERT_NE(library.extension, nullptr);
    const auto devices = library.extension->GetVkDeviceInfos();
    ASSERT_TRUE(devices);
    // lavapipe, Mesa's processor Vulkan 1.3 device, is installed with the dependencies.
    ASSERT_FALSE(devices->empty());
    bool anySupported = false;
    for (const VkDeviceInfo& device : *devices) {
        EXPECT_FALSE(device.name.empty());
        anySupported = anySupported || device.supported;
    }
    // The three calls must agree with the listed flags, whether or not a supported device is
    // present.
    EXPECT_EQ(library.extension->CheckDevice(), anySupported ? 1 : 0);
    EXPECT_EQ(library.extension->QueryDevice() >= 0, anySupported);
    EXPECT_EQ(library.extension->CreateVulkanContext() == 0, anySupported);
}

TEST(Extension, NoVulkanWithAMissingDriver) {
    // The loader reads its driver list once per process: ask in a child of our own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Both variables are set before the library is loaded, so that the loader meets them on
        // its first look. They are the older and the newer name of the same setting.
        setenv("VK_ICD_FILENAMES", "/nonexistent/icd.json", 1);
        setenv("VK_DRIVER_FILES", "/nonexistent/icd.json", 1);
        Library library("libextension.so");
        // The child leaves by _exit and uses no assertions: returning would carry on the test run
        // in a second process. Status 2 means the library did not load, 1 that a device was
        // reported, 0 that there was none.
        if (library.extension == nullptr) _exit(2);
        const bool none = library.extension->GetVkDeviceInfos()->empty() &&
                          library.extension->CheckDevice() == 0 && library.extension->QueryDevice() == -1;
        _exit(none ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit, so a child killed by a signal fails
    // here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
