// The preview of a picture computed window by window, on real GL under Xvfb and read back from the
// root window: the windows in view are computed first and each is shown as it is done while the
// rest of the screen shows the source, a pan reorders the windows not yet begun, and another
// picture asked for stops the remaining windows. The scaling stand-in computes its picture in a
// 4 x 3 grid of windows through the preview's focus, as the tiled pass does, one window each time
// the test lets it; what it has not written yet is magenta, which the screen must never show.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include "src/ai/effects/WindowFocus.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/pipeline/player/ImagePlayer.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/pipeline/player/ScreenRenderer.h"
#include "src/gl/opengl/EglWidgetDevice.h"
#include "tests/pipeline/player/PreviewTestSupport.h"
#include "tests/pipeline/player/ShownInWindow.h"
#include "tests/pipeline/player/StoreTestSupport.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"

using namespace previewtest;

namespace {

// A 480 x 320 picture enlarged to 960 x 640 and shown at 100 % in a 240 x 160 screen: the screen
// shows the enlargement's middle, which is the source's 180..299 x 120..199, inside windows 5 (the
// screen's left half) and 6 (its right half) of the 4 x 3 grid.
constexpr int kViewW = 240, kViewH = 160;
const cv::Scalar kSourceBgr(40, 60, 90);

// The scaling stand-in: inverted colours, nearest 2x, window by window in the focus's order.
class WindowedScaling : public FakeScaling {
public:
    WindowedScaling() : FakeScaling("windowed", PairF(480, 320)) {}

    // Lets `count` more windows be computed.
    void Allow(int count) {
        std::lock_guard<std::mutex> lock(mutex);
        allowed += count;
        changed.notify_all();
    }
    bool WaitDone(int count) {
        return WaitFor(mutex, changed, [&] { return done >= count; });
    }
    bool WaitEnded() {
        return WaitFor(mutex, changed, [&] { return ended; });
    }
    std::vector<int> Order() {
        std::lock_guard<std::mutex> lock(mutex);
        return order;
    }
    int Done() {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
    // The windows' parts of the source, row by row.
    static std::vector<cv::Rect> Parts() {
        std::vector<cv::Rect> parts;
        const int rows[] = {0, 107, 214, 320};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) parts.emplace_back(c * 120, rows[r], 120, rows[r + 1] - rows[r]);
        return parts;
    }

    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override {
        auto stage = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
        std::shared_ptr<WindowFocus> focus = stage ? stage->windowFocus : nullptr;
        auto in = std::dynamic_pointer_cast<CVFrame>(inputs.at(0));
        auto out = std::dynamic_pointer_cast<CVFrame>(output);
        if (!focus || !in || !in->HasMat() || !out) return Ended(false);
        const cv::Mat& source = *in->GetMat();
        auto result = std::make_shared<cv::Mat>(source.rows * 2, source.cols * 2, source.type(),
                                                cv::Scalar(255, 0, 255, 255));
        const std::vector<cv::Rect> parts = Parts();
        std::vector<char> taken(parts.size(), 0);
        for (size_t n = 0; n < parts.size(); ++n) {
            {
                // Waits for the test's leave, reading the flags between short waits as the pass
                // reads them between windows.
                std::unique_lock<std::mutex> lock(mutex);
                while (allowed <= done && !focus->Stopped() && AIProcessingEnabled.load())
                    changed.wait_for(lock, std::chrono::milliseconds(5));
            }
            if (focus->Stopped() || !AIProcessingEnabled.load()) return Ended(false);
            const int index = focus->Pick(parts, taken, source.size());
            taken[static_cast<size_t>(index)] = 1;
            const cv::Rect part = parts[static_cast<size_t>(index)];
            const cv::Rect written(part.x * 2, part.y * 2, part.width * 2, part.height * 2);
            cv::Mat enlarged;
            cv::resize(source(part), enlarged, written.size(), 0, 0, cv::INTER_NEAREST);
            cv::bitwise_not(enlarged, enlarged);
            enlarged.copyTo((*result)(written));
            focus->Finish(*result, written, focus->InView(part, source.size()));
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(index);
            ++done;
            changed.notify_all();
        }
        out->SetMat(result);
        return Ended(true);
    }

private:
    bool Ended(bool ok) {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        changed.notify_all();
        return ok;
    }
    std::mutex mutex;
    std::condition_variable changed;
    int allowed = 0;
    int done = 0;
    bool ended = false;
    std::vector<int> order;
};

bool Near(QRgb p, int r, int g, int b) {
    return std::abs(qRed(p) - r) <= 3 && std::abs(qGreen(p) - g) <= 3 && std::abs(qBlue(p) - b) <= 3;
}
// Every pixel of the area is the colour.
bool All(const QImage& image, const QRect& area, int r, int g, int b) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!Near(image.pixel(x, y), r, g, b)) return false;
    return true;
}
bool AnyMagenta(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Near(image.pixel(x, y), 255, 0, 255)) return true;
    return false;
}
// The source's colour (R, G, B) and its inverse, as the screen shows them.
constexpr int kR = 90, kG = 60, kB = 40;
const QRect kLeftHalf(10, 10, 100, 140);
const QRect kRightHalf(130, 10, 100, 140);

class PartialPreview : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        storetest::Settings().SetString("STORAGED_IMAGE_PATH", temp.path + "/cache");
        storetest::Settings().SetBool("DEFAULT_PREVIEW_KEEP_SCALE", true);
        resource = MakePicture(temp.path + "/picture.png", 480, 320, cv::Scalar(kR, kG, kB));
        ASSERT_NE(resource, nullptr);
        scaling = std::make_shared<WindowedScaling>();
        player = std::make_unique<PlayerZELQ>(nullptr, nullptr, nullptr, nullptr, nullptr);
        player->SetRenderCallback(&Recorder::Callback, &recorder);
        screen = player->GetPlayer().GetScreen(0);
        ASSERT_NE(screen, nullptr);
        widget = dynamic_cast<EglWidgetDevice*>(screen->GetDevice());
        ASSERT_NE(widget, nullptr);
        widget->resize(kViewW, kViewH);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget, 30000));  // the X server is shared and may be busy
        window = std::make_unique<ShownInWindow>(widget);
    }
    void TearDown() override {
        if (scaling) scaling->Allow(100);
        if (widget) widget->hide();
        player.reset();
        storetest::Settings().SetString("STORAGED_IMAGE_PATH", "");
        storetest::Settings().SetBool("DEFAULT_PREVIEW_KEEP_SCALE", false);
    }
    bool Shows(const std::function<bool(const QImage&)>& shows) {
        return window->WaitFor([&](const QImage& image) { return !AnyMagenta(image) && shows(image); });
    }
    void Keep(const std::string& name) {
        QDir().mkpath(PM_TEST_OUTPUT_DIR "/partialpreview");
        window->Image().save(QString::fromStdString(std::string(PM_TEST_OUTPUT_DIR "/partialpreview/") + name + ".png"));
    }
    // The windows of the source's grid that meet the part of the picture the screen shows now.
    std::set<int> WindowsInView() {
        double x = 0, y = 0, w = 0, h = 0;
        if (!screen->VisibleFor(PairF(960, 640), resource, x, y, w, h)) return {};
        const cv::Rect2d seen(x * 480, y * 320, w * 480, h * 320);
        std::set<int> found;
        const std::vector<cv::Rect> parts = WindowedScaling::Parts();
        for (size_t i = 0; i < parts.size(); ++i)
            if ((cv::Rect2d(parts[i]) & seen).area() > 0.0) found.insert(static_cast<int>(i));
        return found;
    }

    testsupport::TempFolder temp;
    std::shared_ptr<OpenCVResource> resource;
    std::shared_ptr<WindowedScaling> scaling;
    Recorder recorder;
    std::unique_ptr<PlayerZELQ> player;
    ScreenRenderer* screen = nullptr;
    EglWidgetDevice* widget = nullptr;
    std::unique_ptr<ShownInWindow> window;
};

TEST_F(PartialPreview, TheWindowsInViewComeFirstAndEachShowsOverTheSourceAsItIsDone) {
    player->Refresh(resource, scaling, nullptr, nullptr, nullptr, nullptr);
    scaling->Allow(1);
    ASSERT_TRUE(scaling->WaitDone(1));
    // Window 5, nearest the view's centre of the two in view, is the screen's left half.
    ASSERT_EQ(scaling->Order(), std::vector<int>{5});
    const bool first = Shows([](const QImage& image) {
        return All(image, kLeftHalf, 255 - kR, 255 - kG, 255 - kB) && All(image, kRightHalf, kR, kG, kB);
    });
    Keep("first_window");
    ASSERT_TRUE(first) << "the finished window is not shown enhanced beside the source";
    scaling->Allow(1);
    ASSERT_TRUE(scaling->WaitDone(2));
    EXPECT_EQ(scaling->Order(), (std::vector<int>{5, 6}));
    const bool both = Shows([](const QImage& image) {
        return All(image, kLeftHalf, 255 - kR, 255 - kG, 255 - kB) &&
               All(image, kRightHalf, 255 - kR, 255 - kG, 255 - kB);
    });
    Keep("visible_region_done");
    EXPECT_TRUE(both);
    // The visible region is done with two windows of twelve: the rest follow, nearest first.
    EXPECT_EQ(recorder.Get().size(), 0u);
    scaling->Allow(10);
    ASSERT_TRUE(recorder.WaitCount(1));
    EXPECT_TRUE(recorder.Get()[0].finished);
    const std::vector<int> order = scaling->Order();
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 12u);
    EXPECT_TRUE(Shows([](const QImage& image) {
        return All(image, QRect(0, 0, kViewW, kViewH), 255 - kR, 255 - kG, 255 - kB);
    }));
}

TEST_F(PartialPreview, APanReordersTheWindowsNotYetBegun) {
    player->Refresh(resource, scaling, nullptr, nullptr, nullptr, nullptr);
    scaling->Allow(1);
    ASSERT_TRUE(scaling->WaitDone(1));
    ASSERT_TRUE(Shows([](const QImage& image) { return All(image, kLeftHalf, 255 - kR, 255 - kG, 255 - kB); }));
    // To the picture's far corner: none of the first view's windows is in view there.
    player->GetPlayer().SetOffsetAll(PairF(960, 640));
    player->GetPlayer().RepaintAll();
    const std::set<int> moved = WindowsInView();
    ASSERT_FALSE(moved.empty());
    ASSERT_EQ(moved.count(5) + moved.count(6), 0u);
    // What the screen shows there now is the source: nothing of it is done.
    ASSERT_TRUE(Shows([](const QImage& image) { return All(image, QRect(0, 0, kViewW, kViewH), kR, kG, kB); }));
    scaling->Allow(static_cast<int>(moved.size()));
    ASSERT_TRUE(scaling->WaitDone(1 + static_cast<int>(moved.size())));
    const std::vector<int> order = scaling->Order();
    EXPECT_EQ(std::set<int>(order.begin() + 1, order.end()), moved);
    const bool shown = Shows([](const QImage& image) {
        return All(image, QRect(0, 0, kViewW, kViewH), 255 - kR, 255 - kG, 255 - kB);
    });
    Keep("after_pan");
    EXPECT_TRUE(shown);
}

TEST_F(PartialPreview, AnotherPictureStopsTheRemainingWindows) {
    player->Refresh(resource, scaling, nullptr, nullptr, nullptr, nullptr);
    scaling->Allow(1);
    ASSERT_TRUE(scaling->WaitDone(1));
    auto other = MakePicture(temp.path + "/other.png", 64, 48, cv::Scalar(10, 200, 10));
    ASSERT_NE(other, nullptr);
    auto otherScaling = std::make_shared<FakeScaling>("other");
    player->Refresh(other, otherScaling, nullptr, nullptr, nullptr, nullptr);
    // The first picture's pass ends without the test letting another window go.
    ASSERT_TRUE(scaling->WaitEnded());
    EXPECT_EQ(scaling->Done(), 1);
    ASSERT_TRUE(recorder.WaitCount(1));
    const std::vector<Result> results = recorder.Get();
    EXPECT_TRUE(results[0].finished);
    EXPECT_FALSE(results[0].failed);
    EXPECT_EQ(otherScaling->runs.load(), 1);
    ASSERT_TRUE(Idle(player->GetPlayer()));
    EXPECT_EQ(recorder.Get().size(), 1u);  // nothing reported for the replaced preview
}

}  // namespace
