#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/opengl/EglWidgetDevice.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/TextAttribute.h"
#include "src/pipeline/player/ScreenRenderer.h"
#include "src/platform/desktop/XServerAnswer.h"
#include "src/platform/egl/GLApi.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/pipeline/player/PreviewTestSupport.h"
#include "tests/pipeline/player/StoreTestSupport.h"

using namespace previewtest;

namespace {

using Rgb = std::array<int, 3>;
constexpr int kBackground = 22;  // 0.0863 of 255

std::shared_ptr<VideoFrame> Picture(int width, int height, Rgb rgb) {
    return CVFrame::Create(
        std::make_shared<cv::Mat>(height, width, CV_8UC3, cv::Scalar(rgb[0], rgb[1], rgb[2])));
}

std::shared_ptr<MipmapLevels> Levels(MipmapSet set) {
    return std::make_shared<MipmapLevels>(std::move(set));
}

// A stand-in text layer: paints the bottom-left quarter of its output green over the picture.
class GreenCornerText : public storetest::ValueEffect {
public:
    GreenCornerText() : ValueEffect(0) {}
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& source,
                const std::vector<std::shared_ptr<VideoFrame>>&,
                const std::shared_ptr<VideoFrame>& output) override {
        auto render = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
        auto base = std::static_pointer_cast<VideoFrame>(source);
        if (!render || !base || !output || !output->GetTexture()) return false;
        GLPainter* painter = render->device->GetPainter();
        const auto [width, height] = render->outputSize;
        output->GetTexture()->Resize(width, height, ImagePixelFormat::RGBA);
        output->SetSize(width, height);
        if (!painter->GetFrameBuffer()->Bind(output->GetTexture())) return false;
        painter->render_transform2(base->GetTexture(), false, false, 0);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, width / 2, height / 2);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        painter->GetFrameBuffer()->Unbind(true);
        return true;
    }
};

// A text layer that fails its fatal check.
class FatalText : public storetest::ValueEffect {
public:
    FatalText() : ValueEffect(0) {}
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&,
                const std::shared_ptr<VideoFrame>&) override {
        CHECK_FATAL(false, "text layer: fatal check");
        return false;
    }
};

class TextBlock final : public BlockAttribute {
public:
    explicit TextBlock(std::shared_ptr<Effect> effect = std::make_shared<GreenCornerText>())
        : BlockAttribute(nullptr, TimeKey(1000), false, {}) {
        text = std::make_shared<TextAttribute>(nullptr, nullptr,
                                               MediaAttribute::EffectList{std::move(effect)}, nullptr);
    }
    std::shared_ptr<MediaAttribute> GetAttribute(const std::string& id) override {
        return id == "TextAttribute" ? text : nullptr;
    }
    std::shared_ptr<MediaAttribute> text;
};

// What the window system does with a new screen's window before its first task.
enum class Shown {
    // Its paints are handled (a pass over an empty task each) before the task comes.
    Painted,
    // The X server maps and sizes it, but none of its paints is handled: the task's pass is the
    // window's first frame, and nothing but that pass draws into the window.
    Unpainted,
};

// One screen on a shown widget, its presented pictures read back on the render thread.
class Screen {
public:
    Screen(int index, int flags, int width, int height, Shown shownAs = Shown::Painted) {
        renderer = std::make_unique<ScreenRenderer>(index, flags, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr);
        widget = dynamic_cast<EglWidgetDevice*>(renderer->GetDevice());
        renderer->SetPresentHook([this](int w, int h) {
            std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            std::lock_guard<std::mutex> lock(mutex);
            frame = std::move(pixels);
            frameWidth = w;
            frameHeight = h;
            ++presented;
            condition.notify_all();
        });
        if (widget) {
            widget->resize(width, height);
            widget->show();
            if (shownAs == Shown::Painted) {
                QApplication::processEvents();
            } else {
                // A round trip on Qt's connection: the server has mapped and sized the window, and
                // its exposure waits undelivered in Qt's queue.
                XServerAnswer::EndUnlessAnswering();
            }
        }
    }
    ~Screen() {
        renderer->SetPresentHook(nullptr);
        renderer.reset();
    }
    int Presented() {
        std::lock_guard<std::mutex> lock(mutex);
        return presented;
    }
    // Runs the action and waits for the picture presented after it.
    bool Next(const std::function<void()>& action) {
        const int before = Presented();
        action();
        return WaitFor(mutex, condition, [&] { return presented > before; });
    }
    Rgb At(int x, int y) {
        std::lock_guard<std::mutex> lock(mutex);
        const size_t row = static_cast<size_t>(frameHeight - 1 - y);
        const uint8_t* p = frame.data() + (row * frameWidth + x) * 4;
        return {p[0], p[1], p[2]};
    }
    QImage Image() {
        std::lock_guard<std::mutex> lock(mutex);
        QImage image(frame.data(), frameWidth, frameHeight, QImage::Format_RGBA8888);
        return image.mirrored();
    }

    std::unique_ptr<ScreenRenderer> renderer;
    EglWidgetDevice* widget = nullptr;

private:
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<uint8_t> frame;
    int frameWidth = 0;
    int frameHeight = 0;
    int presented = 0;
};

::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") is not ("
                   << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
    }
    return ::testing::AssertionSuccess();
}

Rgb Faded(const Rgb& c) {
    return {static_cast<int>(0.4 * c[0] + 0.6 * kBackground),
            static_cast<int>(0.4 * c[1] + 0.6 * kBackground),
            static_cast<int>(0.4 * c[2] + 0.6 * kBackground)};
}

constexpr Rgb kSource = {200, 100, 50};
constexpr Rgb kTarget = {20, 200, 60};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        storetest::Settings().SetBool("DEFAULT_PREVIEW_KEEP_SCALE", true);
        resource = std::make_shared<storetest::FileResource>();
        source = Levels({{ValueKey(1.0), Picture(64, 48, kSource)}});
        target = Levels({{ValueKey(1.0), Picture(128, 96, kTarget)}});
    }
    void TearDown() override { storetest::Settings().SetBool("DEFAULT_PREVIEW_KEEP_SCALE", true); }

    RenderItem Item() { return {resource, nullptr, nullptr}; }
    static std::pair<ValueKey, ValueKey> Size() { return {ValueKey(128), ValueKey(96)}; }

    std::shared_ptr<Resource> resource;
    std::shared_ptr<MipmapLevels> source;
    std::shared_ptr<MipmapLevels> target;
};

TEST_F(ScreenTest, WithoutAResultTheSourceShowsFadedExceptOnTheSourceScreen) {
    Screen result(0, ScreenRenderer::kViewportControl, 200, 150);
    Screen plain(1, ScreenRenderer::kViewportControl, 200, 150);
    Screen compare(2, ScreenRenderer::kViewportControl | ScreenRenderer::kSplitControl, 200, 150);
    for (Screen* screen : {&result, &plain, &compare})
        ASSERT_TRUE(
            screen->Next([&] { screen->renderer->PostTask(Item(), Size(), source, nullptr, false); }));
    EXPECT_TRUE(Near(result.At(100, 75), Faded(kSource), 3));
    EXPECT_TRUE(Near(plain.At(100, 75), kSource, 2));
    // The comparison splits the opaque source (left) from the faded stand-in (right).
    EXPECT_TRUE(Near(compare.At(80, 75), kSource, 2));
    EXPECT_TRUE(Near(compare.At(120, 75), Faded(kSource), 3));
    for (Screen* screen : {&result, &plain, &compare}) EXPECT_TRUE(Near(screen->At(5, 5), {22, 22, 22}, 1));
}

// The moment timings of the preview end: the shown hook runs after the picture was presented,
// finished and swapped, and from then on the X server shows it in the window (read back from the
// root window, which no compositor stands in front of). Also when the picture's pass is the
// window's first frame: the driver then still has the size the window was made with (640 x 480), a
// frame swapped at that size shows the window only background, and no later paint comes to mend
// it (seen under heavy load, when the window's paints came after the task).
TEST_F(ScreenTest, TheShownHookRunsOnceThePictureIsOnTheScreen) {
    const struct {
        const char* name;
        Shown shownAs;
    } cases[] = {
        {"the window's paints came first", Shown::Painted},
        {"the picture is the window's first frame", Shown::Unpainted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen plain(1, ScreenRenderer::kViewportControl, 200, 150, c.shownAs);
        ASSERT_NE(plain.widget, nullptr);
        std::mutex mutex;
        std::condition_variable condition;
        std::vector<int> presentedWhenShown;
        plain.renderer->SetShownHook([&](int width, int height) {
            EXPECT_EQ(width, 200);
            EXPECT_EQ(height, 150);
            const int presented = plain.Presented();
            std::lock_guard<std::mutex> lock(mutex);
            presentedWhenShown.push_back(presented);
            condition.notify_all();
        });
        ASSERT_TRUE(plain.Next([&] { plain.renderer->PostTask(Item(), Size(), source, nullptr, false); }));
        ASSERT_TRUE(WaitFor(mutex, condition, [&] { return !presentedWhenShown.empty(); }));
        plain.renderer->SetShownHook(nullptr);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Never before the picture was presented.
            EXPECT_GE(presentedWhenShown.front(), 1);
        }
        // The X server's copy of the window, taken from the root window, shows the picture. Another
        // client's view of the swap may lag the swap by a request or two: waited for, with a
        // time-out long enough for a machine busy with the whole test suite (a 5-second one once ran
        // out). No events are handled meanwhile: a paint would draw the picture again, and hide a
        // swap that left the window without it.
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        const QPoint origin = plain.widget->mapToGlobal(QPoint(0, 0));
        QImage grabbed;
        Rgb centre{};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            grabbed = screen->grabWindow(0, origin.x(), origin.y(), 200, 150).toImage();
            const QRgb pixel = grabbed.pixel(100, 75);
            centre = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
            if (Near(centre, kSource, 2) || std::chrono::steady_clock::now() > deadline) break;
            QThread::msleep(50);
        }
        grabbed.save(QString::fromStdString(testing::TempDir() + "/shown-" +
                                            (c.shownAs == Shown::Painted ? "painted" : "unpainted") +
                                            ".png"));
        EXPECT_TRUE(Near(centre, kSource, 2));
        const QRgb corner = grabbed.pixel(5, 5);
        EXPECT_TRUE(Near({qRed(corner), qGreen(corner), qBlue(corner)}, {22, 22, 22}, 1));
    }
}

// A paint of the screen's window while a pass runs (a screen's first pass over a picture takes up
// to a second on the CPU's GL) returns without waiting for that pass, and the pass it asked for
// follows. The pass is held here in its shown hook until the test lets it go; the paint runs off the
// GUI thread, so that a paint that waits shows as a time-out instead of a stuck test.
TEST_F(ScreenTest, APaintWhileAPassRunsDoesNotWaitForIt) {
    Screen plain(1, ScreenRenderer::kViewportControl, 200, 150);
    ASSERT_NE(plain.widget, nullptr);
    std::mutex mutex;
    std::condition_variable condition;
    bool holding = false;
    bool release = false;
    plain.renderer->SetShownHook([&](int, int) {
        std::unique_lock<std::mutex> lock(mutex);
        if (release) return;
        holding = true;
        condition.notify_all();
        condition.wait(lock, [&] { return release; });
    });
    plain.renderer->PostTask(Item(), Size(), source, nullptr, false);
    ASSERT_TRUE(WaitFor(mutex, condition, [&] { return holding; }));
    const int before = plain.Presented();
    auto paint = std::async(std::launch::async, [&] { plain.widget->OnPaint(); });
    const bool returned = paint.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    condition.notify_all();
    EXPECT_TRUE(returned) << "the paint waited for the held pass";
    paint.wait();
    // The paint's own pass comes once the held one has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return plain.Presented() > before; }, 30000));
    plain.renderer->SetShownHook(nullptr);
}

TEST_F(ScreenTest, TheComparisonSplitsSourceAndResultWithTheLine) {
    Screen compare(2, ScreenRenderer::kViewportControl | ScreenRenderer::kSplitControl, 200, 150);
    ASSERT_TRUE(compare.Next([&] { compare.renderer->PostTask(Item(), Size(), source, target, false); }));
    compare.Image().save(QString::fromStdString(testing::TempDir() + "/comparison.png"));
    EXPECT_TRUE(Near(compare.At(60, 75), kSource, 2));
    EXPECT_TRUE(Near(compare.At(140, 75), kTarget, 2));
    // Amber line at x = 0.5 W + 1 over a half-transparent black shadow three pixels wide.
    EXPECT_TRUE(Near(compare.At(101, 40), {255, 219, 0}, 40));
    // The split is at column 100; the shadow covers columns 100 to 102.
    EXPECT_TRUE(Near(compare.At(99, 40), kSource, 2));
    EXPECT_TRUE(Near(compare.At(100, 40), {kTarget[0] / 2, kTarget[1] / 2, kTarget[2] / 2}, 3));
    EXPECT_TRUE(Near(compare.At(102, 40), {kTarget[0] / 2, kTarget[1] / 2, kTarget[2] / 2}, 3));
    EXPECT_TRUE(Near(compare.At(103, 40), kTarget, 2));
    // An enlarged source keeps its colour up to its last row.
    EXPECT_TRUE(Near(compare.At(60, 122), kSource, 2));
    // Outside the picture only the background.
    EXPECT_TRUE(Near(compare.At(5, 5), {22, 22, 22}, 1));
}

TEST_F(ScreenTest, ResetWithTheFlagLeavesOnlyTheBackground) {
    Screen result(0, ScreenRenderer::kViewportControl, 200, 150);
    ASSERT_TRUE(result.Next([&] { result.renderer->PostTask(Item(), Size(), source, target, false); }));
    EXPECT_TRUE(Near(result.At(100, 75), kTarget, 2));
    ASSERT_TRUE(result.Next([&] { result.renderer->Reset(false); }));
    EXPECT_TRUE(Near(result.At(100, 75), kTarget, 2));  // the last output is shown again
    ASSERT_TRUE(result.Next([&] { result.renderer->Reset(true); }));
    EXPECT_TRUE(Near(result.At(100, 75), {22, 22, 22}, 1));
    EXPECT_TRUE(Near(result.At(5, 5), {22, 22, 22}, 1));
}

TEST_F(ScreenTest, TheSourceScreenNeverDrawsTextBlocks) {
    Screen result(0, ScreenRenderer::kViewportControl, 200, 150);
    Screen plain(1, ScreenRenderer::kViewportControl, 200, 150);
    RenderItem item = Item();
    item.blocks = std::make_shared<ScreenRenderer::BlockList>();
    item.blocks->push_back(std::make_shared<TextBlock>());
    for (Screen* screen : {&result, &plain})
        ASSERT_TRUE(screen->Next([&] { screen->renderer->PostTask(item, Size(), source, target, false); }));
    result.Image().save(QString::fromStdString(testing::TempDir() + "/result_text.png"));
    plain.Image().save(QString::fromStdString(testing::TempDir() + "/source_text.png"));
    // The picture's bottom-left quarter: rows 75..122 from the top, columns 36..99.
    EXPECT_TRUE(Near(result.At(50, 110), {0, 255, 0}, 2));
    EXPECT_TRUE(Near(result.At(150, 40), kTarget, 2));
    EXPECT_TRUE(Near(plain.At(50, 110), kSource, 2));
    EXPECT_EQ(result.renderer->GetShowingBlocks().size(), 1u);
}

TEST_F(ScreenTest, AFailingPassShowsThePreviousPictureAndTheScreenGoesOn) {
    Screen result(0, ScreenRenderer::kViewportControl, 200, 150);
    ASSERT_TRUE(result.Next([&] { result.renderer->PostTask(Item(), Size(), source, target, false); }));
    LogCapture log;
    RenderItem failing = Item();
    failing.blocks = std::make_shared<ScreenRenderer::BlockList>();
    failing.blocks->push_back(std::make_shared<TextBlock>(std::make_shared<FatalText>()));
    ASSERT_TRUE(result.Next([&] { result.renderer->PostTask(failing, Size(), source, target, false); }));
    EXPECT_TRUE(log.Contains("render pass failed"));
    EXPECT_TRUE(Near(result.At(100, 75), kTarget, 2));
    ASSERT_TRUE(result.Next([&] { result.renderer->Reset(true); }));
    EXPECT_TRUE(Near(result.At(100, 75), {22, 22, 22}, 1));
}

TEST_F(ScreenTest, RepaintsBeforeTheThreadWakesGiveOnePass) {
    Screen result(0, ScreenRenderer::kViewportControl, 200, 150);
    ASSERT_TRUE(result.Next([&] { result.renderer->PostTask(Item(), Size(), source, target, false); }));
    result.renderer->SetEnabled(false);
    ASSERT_TRUE(Idle(*result.renderer));
    const uint64_t passes = result.renderer->PassCount();
    result.renderer->Repaint();
    result.renderer->Repaint();
    ASSERT_TRUE(result.Next([&] { result.renderer->SetEnabled(true); }));
    ASSERT_TRUE(Idle(*result.renderer));
    EXPECT_EQ(result.renderer->PassCount(), passes + 1);
}

TEST_F(ScreenTest, ADisabledScreenTakesTasksWithoutBlockingAndRendersWhenEnabled) {
    Screen result(0, ScreenRenderer::kViewportControl, 200, 150);
    result.renderer->SetEnabled(false);
    const uint64_t passes = result.renderer->PassCount();
    auto post = std::async(std::launch::async,
                           [&] { result.renderer->PostTask(Item(), Size(), source, target, true); });
    const bool returned = post.wait_for(10s) == std::future_status::ready;
    auto paint = std::async(std::launch::async, [&] { result.renderer->OnDevicePaint(); });
    const bool painted = paint.wait_for(10s) == std::future_status::ready;
    if (!returned || !painted) result.renderer->SetEnabled(true);  // lets a blocked caller go
    ASSERT_TRUE(returned);
    ASSERT_TRUE(painted);
    EXPECT_EQ(result.renderer->PassCount(), passes);
    ASSERT_TRUE(result.Next([&] { result.renderer->SetEnabled(true); }));
    EXPECT_TRUE(Near(result.At(100, 75), kTarget, 2));
}

TEST_F(ScreenTest, ZoomCutsNewViewsAndARepaintReusesThem) {
    Screen result(0, ScreenRenderer::kViewportControl, 200, 150);
    ASSERT_TRUE(result.Next([&] { result.renderer->PostTask(Item(), Size(), source, target, false); }));
    const uint64_t cuts = result.renderer->CutCount();
    EXPECT_EQ(cuts, 2u);  // source and result
    ASSERT_TRUE(result.Next([&] { result.renderer->Repaint(); }));
    EXPECT_EQ(result.renderer->CutCount(), cuts);
    ASSERT_TRUE(result.Next([&] {
        result.renderer->GetViewport().ZoomTo(ValueKey(2.0), PairF(-1, -1));
        result.renderer->Repaint();
    }));
    EXPECT_EQ(result.renderer->CutCount(), cuts + 2);
    EXPECT_EQ(result.renderer->LastCut().interpolation, cv::INTER_LINEAR);
    // 128 x 96 at zoom 2 covers 256 x 192 in a 200 x 150 view: the picture fills it.
    EXPECT_TRUE(Near(result.At(3, 3), kTarget, 2));
}

TEST_F(ScreenTest, AFittedLargeResultIsCutFromTheQuarterLevel) {
    storetest::Settings().SetBool("DEFAULT_PREVIEW_KEEP_SCALE", false);
    Screen result(0, ScreenRenderer::kViewportControl, 1000, 500);
    MipmapSet levels;
    for (double r : {1.0, 0.5, 0.25, 0.125, 0.0625})
        levels[ValueKey(r)] = Picture(static_cast<int>(4000 * r), static_cast<int>(3000 * r), kTarget);
    ASSERT_TRUE(result.Next([&] {
        result.renderer->PostTask(Item(), {ValueKey(4000), ValueKey(3000)}, nullptr, Levels(levels), false);
    }));
    const ScreenRenderer::CutRecord cut = result.renderer->LastCut();
    EXPECT_EQ(cut.level, ValueKey(0.25));
    EXPECT_EQ(cut.width, 666);
    EXPECT_EQ(cut.height, 500);
    EXPECT_EQ(cut.interpolation, cv::INTER_NEAREST);
    EXPECT_TRUE(Near(result.At(500, 250), kTarget, 2));
    EXPECT_TRUE(Near(result.At(100, 250), {22, 22, 22}, 1));
}

TEST_F(ScreenTest, TheLevelAZoomDrawsFromIsMadeByThePassThatNeedsIt) {
    storetest::Settings().SetBool("DEFAULT_PREVIEW_KEEP_SCALE", false);
    Screen result(0, ScreenRenderer::kViewportControl, 1000, 500);
    auto levels = std::make_shared<MipmapLevels>(Picture(4000, 3000, kTarget));
    ASSERT_TRUE(result.Next([&] {
        result.renderer->PostTask(Item(), {ValueKey(4000), ValueKey(3000)}, nullptr, levels, false);
    }));
    // Fitted at 1/6: the quarter, and no other level, was made for the cut.
    EXPECT_EQ(result.renderer->LastCut().level, ValueKey(0.25));
    MipmapSet made = levels->Made();
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(made.count(ValueKey(0.25)), 1u);
    EXPECT_TRUE(Near(result.At(500, 250), kTarget, 2));
    // Zoomed out further, the next pass makes the eighth.
    ASSERT_TRUE(result.Next([&] {
        result.renderer->GetViewport().SetScale(ValueKey(0.1));
        result.renderer->Repaint();
    }));
    EXPECT_EQ(result.renderer->LastCut().level, ValueKey(0.125));
    EXPECT_EQ(levels->Made().size(), 3u);
}

TEST_F(ScreenTest, ANewResourceResetsTheScaleByTheSetting) {
    Screen result(0, ScreenRenderer::kViewportControl, 200, 150);
    const std::pair<ValueKey, ValueKey> large{ValueKey(800), ValueKey(600)};
    auto big = Levels({{ValueKey(1.0), Picture(800, 600, kTarget)}});
    ASSERT_TRUE(result.Next([&] { result.renderer->PostTask(Item(), large, nullptr, big, false); }));
    Viewport& view = result.renderer->GetViewport();
    view.ZoomTo(ValueKey(0.5), PairF(-1, -1));
    ASSERT_TRUE(result.Next([&] { result.renderer->PostTask(Item(), large, nullptr, big, false); }));
    EXPECT_EQ(result.renderer->GetZoom(), ValueKey(0.5));  // same picture: the view stays

    RenderItem other = Item();
    other.resource = std::make_shared<storetest::FileResource>();
    ASSERT_TRUE(result.Next([&] { result.renderer->PostTask(other, large, nullptr, big, false); }));
    EXPECT_EQ(result.renderer->GetZoom(), ValueKey(1.0));

    storetest::Settings().SetBool("DEFAULT_PREVIEW_KEEP_SCALE", false);
    view.ZoomTo(ValueKey(0.5), PairF(-1, -1));
    ASSERT_TRUE(result.Next([&] { result.renderer->PostTask(Item(), large, nullptr, big, false); }));
    EXPECT_EQ(result.renderer->GetZoom(), ValueKey(0.25));  // fitted: 800 x 600 into 200 x 150
}

// What happens between two passes over a zoomed and panned picture, and whether the view the user
// set survives it. A reset that keeps the picture on the screen (the player's reset before an
// export) is no new picture; one that clears the screen, or another picture, places it anew.
struct BetweenPasses {
    const char* what;
    bool reset;
    bool dropLastOutput;
    bool otherPicture;
    bool viewKept;
};

void PrintTo(const BetweenPasses& between, std::ostream* os) {
    *os << between.what;
}

class ScreenViewTest : public ScreenTest, public ::testing::WithParamInterface<BetweenPasses> {};

TEST_P(ScreenViewTest, TheViewOutlivesWhatKeepsThePicture) {
    const BetweenPasses between = GetParam();
    Screen result(0, ScreenRenderer::kViewportControl, 200, 150);
    const std::pair<ValueKey, ValueKey> large{ValueKey(800), ValueKey(600)};
    auto big = Levels({{ValueKey(1.0), Picture(800, 600, kTarget)}});
    ASSERT_TRUE(result.Next([&] { result.renderer->PostTask(Item(), large, nullptr, big, false); }));
    Viewport& view = result.renderer->GetViewport();
    ASSERT_EQ(result.renderer->GetZoom(), ValueKey(1.0));
    // Zoomed in on a detail and panned to it.
    view.ZoomTo(ValueKey(2.0), PairF(40, 30));
    view.SetOffset(PairF(300, 200));
    ValueKey zoomed;
    PairF panned;
    view.GetScaleOffset(zoomed, panned);
    ASSERT_EQ(zoomed, ValueKey(2.0));
    ASSERT_EQ(panned, PairF(300, 200));

    if (between.reset) {
        ASSERT_TRUE(result.Next([&] { result.renderer->Reset(between.dropLastOutput); }));
    }
    // The reset's empty pass has been drawn: it must have left the view alone.
    ValueKey scale;
    PairF offset;
    view.GetScaleOffset(scale, offset);
    if (between.viewKept) {
        EXPECT_DOUBLE_EQ(scale.value, 2.0) << "the empty pass reset the zoom";
        EXPECT_DOUBLE_EQ(offset.x.value, 300.0) << "the empty pass reset the pan";
        EXPECT_DOUBLE_EQ(offset.y.value, 200.0) << "the empty pass reset the pan";
    }

    RenderItem item = Item();
    if (between.otherPicture) item.resource = std::make_shared<storetest::FileResource>();
    ValueKey planned;
    ASSERT_TRUE(result.renderer->ZoomFor(PairF(800, 600), item.resource, planned));
    ASSERT_TRUE(result.Next([&] { result.renderer->PostTask(item, large, nullptr, big, false); }));
    view.GetScaleOffset(scale, offset);
    EXPECT_DOUBLE_EQ(planned.value, scale.value) << "the levels were planned for another zoom than drawn";
    if (between.viewKept) {
        EXPECT_DOUBLE_EQ(scale.value, 2.0);
        EXPECT_DOUBLE_EQ(offset.x.value, 300.0);
        EXPECT_DOUBLE_EQ(offset.y.value, 200.0);
    } else {
        // Placed anew: at scale 1 (the setting), centred.
        EXPECT_DOUBLE_EQ(scale.value, 1.0);
        EXPECT_DOUBLE_EQ(offset.x.value, 300.0);
        EXPECT_DOUBLE_EQ(offset.y.value, 225.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenViewTest,
    ::testing::Values(
        BetweenPasses{"the same picture again", false, false, false, true},
        BetweenPasses{"a reset keeping the picture, then the same one", true, false, false, true},
        BetweenPasses{"a reset keeping the picture, then another", true, false, true, false},
        BetweenPasses{"a reset clearing the screen, then the same one", true, true, false, false},
        BetweenPasses{"another picture", false, false, true, false}),
    [](const ::testing::TestParamInfo<BetweenPasses>& info) { return std::to_string(info.index); });

TEST(ScreenConstruction, ASplitControlOnlyOnTheComparisonScreen) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    LogCapture log;
    EXPECT_THROW(ScreenRenderer(0, ScreenRenderer::kSplitControl, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr),
                 std::runtime_error);
    EXPECT_TRUE(log.Contains("ScreenRenderer Error Screen Type For Ctrl Types."));
}

// ---- the pass's arithmetic ---------------------------------------------------------------------------

TEST(ScreenGeometry, DisplaySizesAreMadeEven) {
    // A region of 333 x 201 image pixels at zoom 1 in a large view.
    auto d = ScreenRenderer::ComputeDisplay(ValueKey(1000), ValueKey(800), ValueKey(333), ValueKey(201), 0, 0,
                                            333, 201, ValueKey(1.0));
    EXPECT_EQ(d.DW, 334);
    EXPECT_EQ(d.DH, 202);
    EXPECT_EQ(d.fx, ValueKey(0.334));
    // A fitted 4000 x 3000 result in a 1000 x 500 view: fitted to the height.
    d = ScreenRenderer::ComputeDisplay(ValueKey(1000), ValueKey(500), ValueKey(4000), ValueKey(3000), 0, 0,
                                       4000, 3000, ValueKey(1.0 / 6.0));
    EXPECT_EQ(d.fy, ValueKey(1.0));
    EXPECT_EQ(d.DW, 666);
    EXPECT_EQ(d.DH, 500);
}

TEST(ScreenGeometry, PickLevelTakesTheSmallestLevelStillLargerThanNeeded) {
    MipmapSet set;
    for (double r : {1.0, 0.5, 0.25, 0.125, 0.0625}) set[ValueKey(r)] = nullptr;
    struct Case {
        double scale;
        double level;
    } cases[] = {{1.0 / 6.0, 0.25}, {2.0, 1.0}, {1.0, 1.0}, {0.5, 1.0}, {0.49, 0.5}, {0.01, 0.0625}};
    for (const Case& c : cases) {
        ValueKey key;
        std::shared_ptr<VideoFrame> frame;
        ASSERT_TRUE(MipmapLevels::Pick(set, ValueKey(c.scale), key, frame));
        EXPECT_EQ(key, ValueKey(c.level)) << "scale " << c.scale;
    }
    ValueKey key;
    std::shared_ptr<VideoFrame> frame;
    EXPECT_FALSE(MipmapLevels::Pick({}, ValueKey(1.0), key, frame));
}

TEST(ScreenGeometry, TheCutIsTheVisibleWindowTopRowFirst) {
    // Left half black, right half white; the window is the right half's top quarter.
    cv::Mat level(40, 80, CV_8UC3, cv::Scalar::all(0));
    level(cv::Rect(40, 0, 40, 40)).setTo(cv::Scalar::all(255));
    level(cv::Rect(40, 0, 40, 10)).setTo(cv::Scalar(255, 0, 0));
    ScreenRenderer::Display d;
    d.origin = PairF(0.5, 0.0);
    d.size = PairF(0.5, 0.25);
    d.dw = ValueKey(40);
    d.dh = ValueKey(10);
    d.DW = 40;
    d.DH = 10;
    int interpolation = -1;
    cv::Mat cut = ScreenRenderer::CutLevel(level, d, ValueKey(1.0), &interpolation);
    ASSERT_EQ(cut.size(), cv::Size(40, 10));
    EXPECT_EQ(interpolation, cv::INTER_NEAREST);
    EXPECT_EQ(cv::norm(cut, cv::Mat(10, 40, CV_8UC3, cv::Scalar(255, 0, 0)), cv::NORM_INF), 0.0);
    EXPECT_TRUE(ScreenRenderer::CutLevel(cv::Mat(), d, ValueKey(1.0), nullptr).empty());
}

// A panorama's level can be wider than OpenCV's warp takes (32767 pixels): the cut of a window
// reads only the window's part, and gives what the same window of a narrower picture gives, at the
// start, in the middle and at the far end, with and without filtering.
TEST(ScreenGeometry, AWindowOfALevelWiderThanTheWarpTakesIsCut) {
    constexpr int kWide = 34000, kHigh = 48;
    cv::Mat level(kHigh, kWide, CV_8UC3);
    cv::randu(level, cv::Scalar::all(0), cv::Scalar::all(255));
    for (const int start : {0, 16000, kWide - 400}) {
        for (const double zoom : {1.0, 2.5}) {
            SCOPED_TRACE(std::to_string(start) + " at " + std::to_string(zoom));
            // The same 400 x 48 window of the wide level and of a 1200-wide picture holding it.
            const int from = std::max(0, start - 400);
            const cv::Mat narrow = level(cv::Rect(from, 0, 1200 > kWide - from ? kWide - from : 1200, kHigh)).clone();
            const auto window = [&](int width, int x) {
                ScreenRenderer::Display d;
                d.origin = PairF(ValueKey(static_cast<double>(x) / width), ValueKey(0.0));
                d.size = PairF(ValueKey(400.0 / width), ValueKey(1.0));
                d.dw = ValueKey(400 * zoom);
                d.dh = ValueKey(kHigh * zoom);
                d.DW = static_cast<int>(400 * zoom);
                d.DH = static_cast<int>(kHigh * zoom);
                return d;
            };
            const cv::Mat cut = ScreenRenderer::CutLevel(level, window(kWide, start), ValueKey(zoom), nullptr);
            const cv::Mat expected =
                ScreenRenderer::CutLevel(narrow, window(narrow.cols, start - from), ValueKey(zoom), nullptr);
            ASSERT_FALSE(cut.empty());
            ASSERT_EQ(cut.size(), expected.size());
            EXPECT_LE(cv::norm(cut, expected, cv::NORM_INF), 1.0);
        }
    }
}

// A partial picture's finished parts go where the cut of the whole picture would put them, the rest
// of the display keeps what it held, and nothing outside the parts is read (it is magenta here,
// which never shows): at 100 %, shrunk and enlarged with the linear filter.
TEST(ScreenGeometry, TheFinishedPartsOfAPartialPictureGoWhereTheCutPutsThem) {
    cv::Mat truth(120, 200, CV_8UC3);
    cv::randu(truth, cv::Scalar::all(0), cv::Scalar::all(200));
    const std::vector<cv::Rect> parts = {{0, 0, 70, 60}, {70, 0, 60, 60}, {130, 60, 70, 60}};
    cv::Mat partial(truth.size(), CV_8UC3, cv::Scalar(255, 0, 255));
    cv::Mat mask(truth.size(), CV_8UC3, cv::Scalar::all(0));
    for (const cv::Rect& part : parts) {
        truth(part).copyTo(partial(part));
        mask(part).setTo(cv::Scalar::all(255));
    }
    struct Case {
        const char* name;
        PairF origin, size;
        double dw, dh, s;
    };
    const Case cases[] = {
        {"at_100", PairF(0.1, 0.1), PairF(0.8, 0.8), 160, 96, 1.0},
        {"shrunk", PairF(0.0, 0.0), PairF(1.0, 1.0), 100, 60, 0.5},
        {"enlarged", PairF(0.2, 0.2), PairF(0.4, 0.5), 200, 150, 2.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScreenRenderer::Display d;
        d.origin = k.origin;
        d.size = k.size;
        d.dw = ValueKey(k.dw);
        d.dh = ValueKey(k.dh);
        d.DW = static_cast<int>(k.dw);
        d.DH = static_cast<int>(k.dh);
        const cv::Scalar base(1, 2, 3, 255);
        cv::Mat into(d.DH, d.DW, CV_8UC4, base);
        ScreenRenderer::PaintParts(partial, parts, d, ValueKey(k.s), into);
        cv::Mat expected = ScreenRenderer::CutLevel(truth, d, ValueKey(k.s), nullptr);
        cv::cvtColor(expected, expected, cv::COLOR_RGB2RGBA);
        // Which display pixels sample a part: the nearest cut of the parts' mask.
        const cv::Mat inPart = ScreenRenderer::CutLevel(mask, d, ValueKey(1.0), nullptr);
        int painted = 0;
        for (int y = 0; y < into.rows; ++y) {
            for (int x = 0; x < into.cols; ++x) {
                const cv::Vec4b got = into.at<cv::Vec4b>(y, x);
                ASSERT_FALSE(got[0] == 255 && got[1] == 0 && got[2] == 255) << "unfinished pixels read at " << x << "," << y;
                if (inPart.at<cv::Vec3b>(y, x)[0] == 0) {
                    ASSERT_EQ(got, cv::Vec4b(1, 2, 3, 255)) << x << "," << y;
                    continue;
                }
                ++painted;
                // The linear filter repeats a part's edge instead of reading its neighbour.
                const int tolerance = k.s > 1.0 ? 255 : 0;
                const cv::Vec4b want = expected.at<cv::Vec4b>(y, x);
                for (int c = 0; c < 3; ++c) ASSERT_LE(std::abs(got[c] - want[c]), tolerance) << x << "," << y;
            }
        }
        EXPECT_GT(painted, into.total() / 3);
        if (k.s > 1.0) {
            // Away from the parts' edges the filter reads inside one part: the cut's samples. Display
            // pixels 20..39 sample the picture's 47.7..55.7 x 31.7..39.7, inside the first part.
            const cv::Rect display(20, 20, 20, 20);
            EXPECT_LE(cv::norm(into(display), expected(display), cv::NORM_INF), 1.0);
        }
    }
}

}  // namespace
