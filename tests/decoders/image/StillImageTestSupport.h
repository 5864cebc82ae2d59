#pragma once
// Helpers shared by the still-image decoder tests: fixture paths, a capture of log lines, a test
// plug-in host table, and reading back previews and pictures.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utils/filesystem.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/model/effectmodel/HostImage.h"
#include "src/decoders/image/DecoderPluginFunctions.h"
#include "src/decoders/image/IDecoderPlugin.h"
#include "src/foundation/log/CLog.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/model/pluginitems/PluginRegistration.h"
#include "tests/support/LogCapture.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace stilltest {

inline std::string Fixture(const std::string& name) {
    std::string path = PM_STILL_FIXTURE_DIR "/";
    path += name;
    return path;
}

using LogCapture = testsupport::LogCapture;

// A plug-in host table for tests: records every registration and, like the real host, makes
// the plug-in object at once through the registered create function.
class TestHost {
public:
    explicit TestHost(int32_t major = 1) {
        // The media host copy keeps the first table for the whole process: make that one that
        // outlives every test, so no later call reaches a destroyed test host.
        SetMediaHostInterface(&ProcessTable());
        table.host = this;
        table.major = major;
        table.minor = 0;
        table.RegisterPlugin = &TestHost::Register;
        table.InvokeService = &TestHost::Invoke;
    }
    ~TestHost() {
        SetHostCallbacks(nullptr);
        for (const Registered& entry : registered) {
            if (entry.object != nullptr) entry.destroy(entry.object);
        }
    }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    struct Registered {
        std::string type;
        std::string name;
        std::string vendor;
        int32_t major = 0;
        int32_t minor = 0;
        void* object = nullptr;
        PluginRegistration::DestroyFunction destroy = nullptr;
    };

    PluginHostInterface table;
    std::vector<Registered> registered;
    // The answer of every service call.
    int32_t serviceAnswer = 7;

    // A table that lives as long as the process and answers every service with 5.
    static PluginHostInterface& ProcessTable() {
        static PluginHostInterface process = [] {
            PluginHostInterface t;
            t.major = 1;
            t.InvokeService = [](const char*, void*, void*) -> int32_t { return 5; };
            return t;
        }();
        return process;
    }

    IDecoderPlugin* Plugin(size_t i) const { return static_cast<IDecoderPlugin*>(registered.at(i).object); }

private:
    static int32_t Register(const char* type, const char* name, const PluginRegistration* info, void* host) {
        auto* self = static_cast<TestHost*>(host);
        Registered entry;
        entry.type = type;
        entry.name = name;
        entry.vendor = info->vendor;
        entry.major = info->major;
        entry.minor = info->minor;
        entry.destroy = info->destroy;
        EXPECT_STREQ(info->type, type);
        EXPECT_STREQ(info->name, name);
        PluginCreateInfo record;
        record.name = name;
        record.host = &self->table;
        entry.object = info->create(&record);
        self->registered.push_back(entry);
        return 0;
    }
    static int32_t Invoke(const char* /*name*/, void* /*param*/, void* host) {
        return static_cast<TestHost*>(host)->serviceAnswer;
    }
};

// The preview's pixels as a four-channel picture (a copy), with its rotation; empty when the
// host image is not ready or not four-channel.
inline cv::Mat PreviewPixels(const std::shared_ptr<HostImage>& image, int* rotation = nullptr) {
    if (!image) return {};
    int format = -1;
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    if (!image->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr) || format != 1)
        return {};
    if (rotation != nullptr) *rotation = image->GetRotation();
    return cv::Mat(height, width, CV_8UC4, pixels, static_cast<size_t>(stride)).clone();
}

inline std::vector<int> Pixel(const cv::Mat& picture, int x, int y) {
    std::vector<int> values;
    const uint8_t* p = picture.ptr<uint8_t>(y) + static_cast<size_t>(x) * picture.channels();
    for (int c = 0; c < picture.channels(); ++c) values.push_back(p[c]);
    return values;
}

// Whether every value of `actual` lies within `tolerance` of `expected`.
inline ::testing::AssertionResult Near(const std::vector<int>& actual, const std::vector<int>& expected,
                                       int tolerance) {
    bool ok = actual.size() == expected.size();
    for (size_t i = 0; ok && i < actual.size(); ++i) ok = std::abs(actual[i] - expected[i]) <= tolerance;
    if (ok) return ::testing::AssertionSuccess();
    std::string text = "got (";
    for (int v : actual) text += std::to_string(v) + " ";
    text += ") expected (";
    for (int v : expected) text += std::to_string(v) + " ";
    return ::testing::AssertionFailure() << text << ") within " << tolerance;
}

// Near for one pixel of a decoded picture; on failure the picture is written (true colours) to
// build/tests/still-failures/<test name>.png and the message names it.
inline ::testing::AssertionResult PixelNear(const cv::Mat& picture, int x, int y,
                                            const std::vector<int>& expected, int tolerance) {
    if (picture.empty() || x >= picture.cols || y >= picture.rows) {
        return ::testing::AssertionFailure() << "no pixel " << x << "," << y;
    }
    ::testing::AssertionResult result = Near(Pixel(picture, x, y), expected, tolerance);
    if (result) return result;
    const std::string folder = std::string(PM_STILL_FIXTURE_DIR) + "/../still-failures";
    cv::utils::fs::createDirectories(folder);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string file = folder + "/" + info->test_suite_name() + "." + info->name() + ".png";
    cv::Mat bgr;
    if (picture.channels() == 4) {
        cv::cvtColor(picture, bgr, cv::COLOR_RGBA2BGRA);
    } else {
        cv::cvtColor(picture, bgr, cv::COLOR_RGB2BGR);
    }
    cv::imwrite(file, bgr);
    return result << " at " << x << "," << y << "; picture written to " << file;
}

// The independent reader's picture written beside a fixture ("<name>.ref.png": PIL, tifffile or
// heif-convert), read with OpenCV's PNG reader, in R, G, B (A) order; empty when missing.
inline cv::Mat Reference(const std::string& name) {
    cv::Mat read = cv::imread(Fixture(name + ".ref.png"), cv::IMREAD_UNCHANGED);
    if (read.empty()) return read;
    cv::Mat rgb;
    cv::cvtColor(read, rgb, read.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGB);
    return rgb;
}

// Whether two pictures have one size and channel count and no sample differs by more than
// `tolerance`; on failure both are written (true colours) to build/tests/still-failures as
// <test name>.<label>.actual.png and .expected.png, and the message names them.
inline ::testing::AssertionResult PicturesNear(const cv::Mat& actual, const cv::Mat& expected, int tolerance,
                                               const std::string& label) {
    double worst = -1.0;
    if (!actual.empty() && actual.size() == expected.size() && actual.type() == expected.type()) {
        cv::Mat difference;
        cv::absdiff(actual, expected, difference);
        cv::minMaxLoc(difference.reshape(1), nullptr, &worst);
        if (worst <= tolerance) return ::testing::AssertionSuccess();
    }
    const std::string folder = std::string(PM_STILL_FIXTURE_DIR) + "/../still-failures";
    cv::utils::fs::createDirectories(folder);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string stem = folder + "/" + info->test_suite_name() + "." + info->name() + "." + label;
    for (const auto& [picture, suffix] :
         {std::pair{&actual, ".actual.png"}, std::pair{&expected, ".expected.png"}}) {
        if (picture->empty()) continue;
        cv::Mat bgr;
        cv::cvtColor(*picture, bgr, picture->channels() == 4 ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGB2BGR);
        cv::imwrite(stem + suffix, bgr);
    }
    return ::testing::AssertionFailure()
           << label << ": " << actual.cols << "x" << actual.rows << "x" << actual.channels() << " against "
           << expected.cols << "x" << expected.rows << "x" << expected.channels() << ", largest difference "
           << worst << " (allowed " << tolerance << "); written to " << stem << ".*.png";
}

}  // namespace stilltest
