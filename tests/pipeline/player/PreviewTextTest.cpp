// "Add Text" on the preview: the built-in title of the shipped text styles, in the block the player
// makes for it, over an enlarged picture on the result screen, read back from what the screen
// presents.

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QImage>

#include "src/platform/egl/GLApi.h"
#include "src/pipeline/player/ImagePlayer.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/pipeline/player/ScreenRenderer.h"
#include "src/gl/opengl/EglWidgetDevice.h"
#include "tests/pipeline/player/PreviewTestSupport.h"
#include "tests/pipeline/player/StoreTestSupport.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/effects/Text/TextStyleFixture.h"
#include "tests/foundation/utils/FileTestSupport.h"

using namespace previewtest;

namespace {

// What a screen presents, read back on its render thread.
class Presented {
public:
    explicit Presented(ScreenRenderer* screen) : screen(screen) {
        screen->SetPresentHook([this](int w, int h) {
            std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            std::lock_guard<std::mutex> lock(mutex);
            // GL rows start at the bottom.
            image = QImage(pixels.data(), w, h, QImage::Format_RGBA8888).mirrored();
            ++count;
            condition.notify_all();
        });
    }
    ~Presented() { screen->SetPresentHook(nullptr); }
    // Runs the action and waits until a picture presented after it holds `shows` (a present of an
    // earlier task may land first).
    bool NextShowing(const std::function<void()>& action, const std::function<bool(const QImage&)>& shows) {
        int before = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            before = count;
        }
        action();
        return WaitFor(mutex, condition, [&] { return count > before && shows(image); });
    }
    QImage Image() {
        std::lock_guard<std::mutex> lock(mutex);
        return image.copy();
    }

private:
    ScreenRenderer* screen;
    std::mutex mutex;
    std::condition_variable condition;
    QImage image;
    int count = 0;
};

TEST(PreviewText, TheTitleOfAddTextShowsOverTheResult) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    testsupport::TempFolder temp;
    storetest::Settings().SetString("STORAGED_IMAGE_PATH", temp.path + "/cache");
    storetest::Settings().SetBool("DEFAULT_PREVIEW_KEEP_SCALE", true);
    texteffecttest::FakeTextHost textHost({});
    textHost.styles = PM_SHIPPED_TEXT_STYLES_DIR;
    SetBuiltinTextResource(nullptr);
    ASSERT_NE(textHost.Init(), nullptr);
    ASSERT_EQ(textHost.registrations.size(), 1u);
    ASSERT_TRUE(textHost.MakeTitle(textHost.registrations[0].first));

    // A dark 240 x 160 picture, enlarged to 480 x 320 and shown at 100 % in a 600 x 400 screen.
    const cv::Scalar colour(40, 60, 90);
    auto resource = MakePicture(temp.path + "/picture.png", 240, 160, colour);
    ASSERT_NE(resource, nullptr);
    auto scaling = std::make_shared<FakeScaling>("title", PairF(240, 160));
    Recorder recorder;
    {
        PlayerZELQ player(nullptr, nullptr, nullptr, nullptr, nullptr);
        player.SetRenderCallback(&Recorder::Callback, &recorder);
        ScreenRenderer* screen = player.GetPlayer().GetScreen(0);
        ASSERT_NE(screen, nullptr);
        auto* widget = dynamic_cast<EglWidgetDevice*>(screen->GetDevice());
        ASSERT_NE(widget, nullptr);
        widget->resize(600, 400);
        widget->show();
        QApplication::processEvents();
        Presented presented(screen);

        auto blocks = std::make_shared<IPlayerZELQ::BlockList>();
        blocks->push_back(player.CreateTextBlock());
        player.Refresh(resource, scaling, nullptr, blocks, nullptr, nullptr);
        ASSERT_TRUE(recorder.WaitCount(1));
        ASSERT_TRUE(recorder.Get()[0].finished);
        ASSERT_FALSE(recorder.Get()[0].failed);
        ASSERT_TRUE(Idle(player.GetPlayer()));
        // The picture fills 60..539 x 40..359; its corners keep their colour.
        const auto near = [](QRgb pixel, const cv::Scalar& rgb, int tolerance) {
            return std::abs(qRed(pixel) - rgb[0]) <= tolerance &&
                   std::abs(qGreen(pixel) - rgb[1]) <= tolerance &&
                   std::abs(qBlue(pixel) - rgb[2]) <= tolerance;
        };
        const bool picture = presented.NextShowing([&] { player.RefreshScreen(); }, [&](const QImage& image) {
            return image.size() == QSize(600, 400) && near(image.pixel(300, 45), colour, 3);
        });
        const QImage shown = presented.Image();
        QDir().mkpath(PM_TEST_OUTPUT_DIR "/previewtext");
        shown.save(PM_TEST_OUTPUT_DIR "/previewtext/result_screen.png");
        ASSERT_TRUE(picture) << "the result screen never showed the picture";
        ASSERT_EQ(shown.size(), QSize(600, 400));

        for (const QPoint corner : {QPoint(70, 50), QPoint(529, 50), QPoint(70, 349), QPoint(529, 349)})
            EXPECT_TRUE(near(shown.pixel(corner), colour, 3)) << corner.x() << "," << corner.y();
        // White letters in the middle of it.
        int white = 0;
        QRect box;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb pixel = shown.pixel(x, y);
                if (qRed(pixel) < 200 || qGreen(pixel) < 200 || qBlue(pixel) < 200) continue;
                ++white;
                box |= QRect(x, y, 1, 1);
            }
        }
        // The title is sized to the picture (its shorter side of 320 is 1080 title units), so its
        // letters are a few hundred pixels here.
        ASSERT_GT(white, 200) << "no title on the result screen";
        EXPECT_NEAR(box.center().x(), 300, 40);
        EXPECT_NEAR(box.center().y(), 200, 40);
        EXPECT_TRUE(QRect(60, 40, 480, 320).contains(box))
            << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        widget->hide();
    }
    SetBuiltinTextResource(nullptr);
    storetest::Settings().SetString("STORAGED_IMAGE_PATH", "");
}

}  // namespace
