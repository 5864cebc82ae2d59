// The preview on a dense screen, as a laptop at 200 % (or 150 %) desktop scaling gives it: under Qt's
// device pixel ratio 2 and 1.5 a screen's picture fills its window's device pixels, 100 % shows one
// picture pixel per device pixel, the comparison screen's split handle keeps its size to the eye and
// follows the pointer, and a title's rotation handle stands as far above it to the eye and takes a
// press on its disc. Qt takes the ratio once, when the application is made, so a case whose
// ratio is not this process's runs itself again in a child process started with QT_SCALE_FACTOR.
// Checked on what the X server shows (the root window, read in device pixels).

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>
#include <QThread>

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/AttributeCommand.h"
#include "src/model/effectmodel/TextAttribute.h"
#include "src/pipeline/player/ImagePlayer.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/pipeline/player/ScreenRenderer.h"
#include "src/gl/opengl/EglWidgetDevice.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/titles/TextEffectBase/TextGeometry.h"
#include "src/effects/titles/TextMain/TextMainEffect.h"
#include "tests/pipeline/player/PreviewTestSupport.h"
#include "tests/pipeline/player/StoreTestSupport.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/effects/Text/TextStyleFixture.h"
#include "tests/foundation/utils/FileTestSupport.h"

using namespace previewtest;

namespace {

// The screen's window in logical pixels; whole device pixels at both ratios.
constexpr int kLeft = 40, kTop = 30, kViewW = 600, kViewH = 400;
// An 800 x 500 picture of 16-pixel tiles, each coloured after its column and row, enlarged to
// 1600 x 1000 (tiles of 32): larger than the window at every ratio, so 100 % shows its middle.
constexpr int kSourceW = 800, kSourceH = 500, kTile = 16, kShownW = 1600, kShownH = 1000;
constexpr int kShownTile = 2 * kTile;
// The split handle is a square of 23 pixels at ratio 1.
constexpr double kHandleSide = 23.0;
constexpr const char* kChildMark = "PM_TEST_PIXEL_RATIO_CHILD";

int TileRed(int column) {
    return 20 + 4 * column;
}
int TileGreen(int row) {
    return 20 + 4 * row;
}
constexpr int kTileBlue = 128;

bool IsPicture(QRgb p) {
    return std::abs(qBlue(p) - kTileBlue) <= 8 && qRed(p) >= 14;
}
bool IsWhite(QRgb p) {
    return qRed(p) >= 200 && qGreen(p) >= 200 && qBlue(p) >= 200;
}
bool IsAmber(QRgb p) {
    return qRed(p) >= 200 && qGreen(p) >= 150 && qGreen(p) <= 230 && qBlue(p) < 60;
}

struct RatioCase {
    double ratio;
    int screen;
};

std::string CaseName(const RatioCase& c) {
    std::string ratio = std::to_string(c.ratio);
    ratio = ratio.substr(0, ratio.find_last_not_of('0') + 1);
    if (!ratio.empty() && ratio.back() == '.') ratio.pop_back();
    std::replace(ratio.begin(), ratio.end(), '.', '_');
    return "Ratio" + ratio + (c.screen == 2 ? "Comparison" : "Result");
}

void PrintTo(const RatioCase& c, std::ostream* out) {
    *out << "ratio " << c.ratio << ", screen " << c.screen;
}

class PreviewPixelRatio : public testing::TestWithParam<RatioCase> {
protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        ratio = GetParam().ratio;
        if (std::fabs(qApp->devicePixelRatio() - ratio) > 1e-9) {
            ASSERT_TRUE(qEnvironmentVariableIsEmpty(kChildMark))
                << "QT_SCALE_FACTOR=" << ratio << " gave the ratio " << qApp->devicePixelRatio();
            RunInChild();
            return;
        }
        temp = std::make_unique<testsupport::TempFolder>();
        storetest::Settings().SetString("STORAGED_IMAGE_PATH", temp->path + "/cache");
        storetest::Settings().SetBool("DEFAULT_PREVIEW_KEEP_SCALE", true);

        cv::Mat picture(kSourceH, kSourceW, CV_8UC3);
        for (int y = 0; y < kSourceH; ++y)
            for (int x = 0; x < kSourceW; ++x)
                picture.at<cv::Vec3b>(y, x) = cv::Vec3b(kTileBlue, TileGreen(y / kTile), TileRed(x / kTile));
        const std::string path = temp->path + "/tiles.png";
        ASSERT_TRUE(cv::imwrite(path, picture));
        resource = std::make_shared<OpenCVResource>();
        ASSERT_TRUE(resource->Load(path));
        scaling = std::make_shared<FakeScaling>("tiles", PairF(kSourceW, kSourceH));

        player = std::make_unique<PlayerZELQ>(
            nullptr, [this](std::shared_ptr<BlockAttribute> block) { selections.push_back(block); },
            [this](std::shared_ptr<AttributeCommand> command) { commands.push_back(command); }, nullptr,
            nullptr);
        player->SetRenderCallback(&Recorder::Callback, &recorder);
        if (GetParam().screen == 2) player->SetScreenMode(1);
        screen = player->GetPlayer().GetScreen(GetParam().screen);
        ASSERT_NE(screen, nullptr);
        widget = dynamic_cast<EglWidgetDevice*>(screen->GetDevice());
        ASSERT_NE(widget, nullptr);
        widget->move(kLeft, kTop);
        widget->resize(kViewW, kViewH);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget, 30000));
        if (withTitle) {
            textHost =
                std::make_unique<texteffecttest::FakeTextHost>(std::vector<texteffecttest::StyleItem>{});
            ASSERT_TRUE(textHost->InitWithTitleOf(PM_SHIPPED_TEXT_STYLES_DIR));
            blocks = std::make_shared<IPlayerZELQ::BlockList>();
            blocks->push_back(player->CreateTextBlock());
            ASSERT_NE(blocks->front(), nullptr);
            auto attribute =
                std::dynamic_pointer_cast<TextAttribute>(blocks->front()->GetMediaAttributes()[0]);
            ASSERT_NE(attribute, nullptr);
            title = std::dynamic_pointer_cast<TextMainEffect>(attribute->GetEffectGroups()[5].front());
            ASSERT_NE(title, nullptr);
        }
        player->Refresh(resource, scaling, nullptr, blocks, nullptr, nullptr);
        ASSERT_TRUE(recorder.WaitCount(1));
        ASSERT_TRUE(recorder.Get()[0].finished);
        ASSERT_TRUE(Idle(player->GetPlayer()));

        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        pane = QRect(qRound(origin.x() * ratio), qRound(origin.y() * ratio), qRound(kViewW * ratio),
                     qRound(kViewH * ratio));
    }

    void TearDown() override {
        if (widget) widget->hide();
        player.reset();
        if (textHost) SetBuiltinTextResource(nullptr);
        storetest::Settings().SetString("STORAGED_IMAGE_PATH", "");
    }

    // The case again in a process whose application has the case's ratio; its result is this one's.
    void RunInChild() {
        ranInChild = true;
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_SCALE_FACTOR", QString::number(ratio));
        environment.insert(kChildMark, "1");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        ASSERT_TRUE(child.waitForStarted(30000));
        const bool ended = child.waitForFinished(240000);
        if (!ended) child.kill();
        child.waitForFinished(10000);
        const std::string output = QString::fromLocal8Bit(child.readAll()).toStdString();
        ASSERT_TRUE(ended) << "the child did not end:\n" << output;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(child.exitCode(), 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }

    // The root window in device pixels once it satisfies `shows` (another client's view of a swap
    // may lag it), with a time-out; the last read is kept either way and saved under `name`.
    bool Shows(const std::string& name, const std::function<bool(const QImage&)>& shows) {
        player->RefreshScreen();
        QScreen* root = QGuiApplication::primaryScreen();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool held = false;
        for (;;) {
            QApplication::processEvents();
            grab = root->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            grab.setDevicePixelRatio(1.0);
            if (shows(grab)) {
                held = true;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) break;
            QThread::msleep(40);
        }
        QDir().mkpath(PM_TEST_OUTPUT_DIR "/previewratio");
        grab.copy(pane.adjusted(-8, -8, 8, 8))
            .save(QString::fromStdString(std::string(PM_TEST_OUTPUT_DIR "/previewratio/") + name + "_" +
                                         CaseName(GetParam()) + ".png"));
        return held;
    }

    // The shown picture's pixel under a device pixel of the screen at 100 %: the view shows the
    // middle of the enlarged picture, one picture pixel per device pixel.
    QPoint ShownUnder(QPoint device) const {
        return QPoint((kShownW - pane.width()) / 2 + device.x(), (kShownH - pane.height()) / 2 + device.y());
    }
    // The device pixel near `device` that lies in the middle of a shown tile, inside the screen.
    QPoint TileMiddleNear(QPoint device) const {
        auto snap = [](int at, int shown, int extent) {
            int middle = at - shown % kShownTile + kShownTile / 2;
            if (middle >= extent) middle -= kShownTile;
            return middle < 0 ? middle + kShownTile : middle;
        };
        const QPoint shown = ShownUnder(device);
        return QPoint(snap(device.x(), shown.x(), pane.width()), snap(device.y(), shown.y(), pane.height()));
    }
    QRgb PaneAt(const QImage& image, QPoint device) const { return image.pixel(pane.topLeft() + device); }

    // Whether the tile a pixel shows is the one expected under it; `why` says what was read.
    bool ShowsTileUnder(const QImage& image, QPoint device, std::string* why = nullptr) const {
        const QRgb p = PaneAt(image, device);
        const QPoint expected(ShownUnder(device).x() / kShownTile, ShownUnder(device).y() / kShownTile);
        const int column = static_cast<int>(std::lround((qRed(p) - 20) / 4.0));
        const int row = static_cast<int>(std::lround((qGreen(p) - 20) / 4.0));
        if (why)
            *why = "at " + std::to_string(device.x()) + "," + std::to_string(device.y()) + " tile " +
                   std::to_string(column) + "," + std::to_string(row) + " (rgb " + std::to_string(qRed(p)) +
                   "," + std::to_string(qGreen(p)) + "," + std::to_string(qBlue(p)) + "), expected " +
                   std::to_string(expected.x()) + "," + std::to_string(expected.y());
        return IsPicture(p) && column == expected.x() && row == expected.y();
    }

    // Probe points over the whole screen, each in the middle of a tile; on the comparison screen
    // clear of the split line and its handle.
    std::vector<QPoint> Probes() const {
        std::vector<QPoint> probes;
        for (double fy : {0.02, 0.3, 0.5, 0.7, 0.98})
            for (double fx : {0.02, 0.2, 0.4, 0.6, 0.8, 0.98}) {
                const QPoint at = TileMiddleNear(
                    QPoint(static_cast<int>(fx * pane.width()), static_cast<int>(fy * pane.height())));
                if (GetParam().screen == 2 && std::abs(at.x() - pane.width() / 2) < 20 * ratio) continue;
                probes.push_back(at);
            }
        return probes;
    }

    // The split line's column in a row of the screen (the middle of its amber run), -1 without one.
    static double AmberMiddle(const QImage& image, const QRect& pane, int row) {
        int first = -1, last = -1;
        for (int x = 0; x < pane.width(); ++x)
            if (IsAmber(image.pixel(pane.left() + x, pane.top() + row))) {
                if (first < 0) first = x;
                last = x;
            }
        return first < 0 ? -1.0 : (first + last) / 2.0;
    }
    // The split handle's width: the widest amber run of a row in the screen's middle third.
    static int HandleWidth(const QImage& image, const QRect& pane) {
        int widest = 0;
        for (int y = pane.height() / 3; y < 2 * pane.height() / 3; ++y) {
            int run = 0;
            for (int x = 0; x < pane.width(); ++x) {
                run = IsAmber(image.pixel(pane.left() + x, pane.top() + y)) ? run + 1 : 0;
                widest = std::max(widest, run);
            }
        }
        return widest;
    }

    // Where a point of the picture (shares, y up) lies on the screen, in device pixels.
    QPointF OnScreen(double x, double y) {
        const PairF v = screen->GetViewport().MapImageToView(PairF(ValueKey(x), ValueKey(y)));
        return QPointF(v.x.value * pane.width(), (1.0 - v.y.value) * pane.height());
    }
    QRect BoxOf(const QImage& image, bool (*test)(QRgb), const QRect& area) const {
        QRect box;
        const QRect inside = area.translated(pane.topLeft()) & image.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (test(image.pixel(x, y))) box |= QRect(x - pane.left(), y - pane.top(), 1, 1);
        return box;
    }

    bool withTitle = false;
    bool ranInChild = false;
    double ratio = 1.0;
    std::unique_ptr<testsupport::TempFolder> temp;
    std::shared_ptr<OpenCVResource> resource;
    std::shared_ptr<FakeScaling> scaling;
    Recorder recorder;
    std::unique_ptr<texteffecttest::FakeTextHost> textHost;
    std::shared_ptr<IPlayerZELQ::BlockList> blocks;
    std::shared_ptr<TextMainEffect> title;
    std::vector<std::shared_ptr<BlockAttribute>> selections;
    std::vector<std::shared_ptr<AttributeCommand>> commands;
    std::unique_ptr<PlayerZELQ> player;
    ScreenRenderer* screen = nullptr;
    EglWidgetDevice* widget = nullptr;
    // The screen's window on the root, in device pixels.
    QRect pane;
    QImage grab;
};

TEST_P(PreviewPixelRatio, ThePictureFillsTheWindowOnePicturePixelPerDevicePixelAt100Percent) {
    if (ranInChild) return;
    // The corners of the window show the picture, not the background.
    const std::vector<QPoint> corners = {QPoint(2, 2), QPoint(pane.width() - 3, 2),
                                         QPoint(2, pane.height() - 3),
                                         QPoint(pane.width() - 3, pane.height() - 3)};
    const bool filled = Shows("filled", [&](const QImage& image) {
        return std::all_of(corners.begin(), corners.end(),
                           [&](QPoint c) { return IsPicture(PaneAt(image, c)); });
    });
    for (const QPoint c : corners) {
        const QRgb p = PaneAt(grab, c);
        EXPECT_TRUE(IsPicture(p)) << "corner " << c.x() << "," << c.y() << " shows " << qRed(p) << ","
                                  << qGreen(p) << "," << qBlue(p);
    }
    ASSERT_TRUE(filled) << "the picture never filled the window";

    // At 100 % each device pixel shows the picture pixel the view's middle puts there.
    ValueKey zoom;
    PairF offset;
    screen->GetViewport().GetScaleOffset(zoom, offset);
    EXPECT_EQ(zoom, ValueKey(1.0));
    for (const QPoint probe : Probes()) {
        std::string why;
        EXPECT_TRUE(ShowsTileUnder(grab, probe, &why)) << why;
    }
    // The navigator and the zoom label read the view in the same pixels as the picture.
    PairF displayed, view;
    screen->GetViewport().GetGeometry(displayed, offset, view);
    EXPECT_EQ(view, PairF(pane.width(), pane.height()));
    EXPECT_EQ(displayed, PairF(kShownW, kShownH));
}

using PreviewPixelRatioSplit = PreviewPixelRatio;

TEST_P(PreviewPixelRatioSplit, TheSplitHandleKeepsItsSizeToTheEyeAndTheLineFollowsThePointer) {
    if (ranInChild) return;
    const int row = pane.height() / 8;
    const bool shown = Shows("split", [&](const QImage& image) {
        return std::fabs(AmberMiddle(image, pane, row) - pane.width() / 2.0) <= 2.0 &&
               IsPicture(PaneAt(image, QPoint(pane.width() - 3, 2)));
    });
    ASSERT_TRUE(shown) << "the split line never showed in the middle; line at "
                       << AmberMiddle(grab, pane, row);
    EXPECT_NEAR(HandleWidth(grab, pane), kHandleSide * ratio, 3.0);

    // Dragged from its handle to three quarters of the window, the line stands under the pointer.
    const QPoint from(kViewW / 2, kViewH / 2), to(3 * kViewW / 4, kViewH / 2);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(widget, from + (to - from) * step / 4);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
    const double under = to.x() * ratio;
    const bool moved = Shows("split_dragged", [&](const QImage& image) {
        return std::fabs(AmberMiddle(image, pane, row) - under) <= 2.0;
    });
    EXPECT_TRUE(moved) << "line at " << AmberMiddle(grab, pane, row) << " for the pointer at " << under;
    EXPECT_NEAR(HandleWidth(grab, pane), kHandleSide * ratio, 3.0);
    // Both sides still show the picture where it belongs.
    for (const QPoint probe : Probes()) {
        if (std::abs(probe.x() - under) < 20 * ratio) continue;
        std::string why;
        EXPECT_TRUE(ShowsTileUnder(grab, probe, &why)) << why;
    }
}

// "Add Text"'s title on the result screen, selected with a click.
class PreviewPixelRatioTitle : public PreviewPixelRatio {
protected:
    PreviewPixelRatioTitle() { withTitle = true; }
};

TEST_P(PreviewPixelRatioTitle, TheRotationHandleStandsAsFarAboveTheTitleToTheEyeAndTakesAPressInItsDisc) {
    if (ranInChild) return;
    // The title's geometry is laid out with its first drawing.
    const QRect whole(QPoint(), pane.size());
    ASSERT_TRUE(Shows("title", [&](const QImage& image) { return !BoxOf(image, IsWhite, whole).isEmpty(); }))
        << "the screen never showed the title";
    TextGeometry g;
    title->GetTransform(g, TimeKey(0.0));
    const QPointF middle = OnScreen(g.x, g.y);
    const double top = OnScreen(g.x, g.y + g.height / 2).y();
    const QRect letters = BoxOf(grab, IsWhite, whole);
    EXPECT_NEAR(letters.center().x(), middle.x(), 4 * ratio);
    EXPECT_NEAR(letters.center().y(), middle.y(), 8 * ratio);
    ASSERT_GT(top - 115 * ratio, 0.0) << "the handle would stand outside the window";
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, (middle / ratio).toPoint());
    ASSERT_FALSE(selections.empty()) << "the click at " << middle.x() / ratio << "," << middle.y() / ratio
                                     << " never selected the title";
    ASSERT_EQ(selections.back(), blocks->front());
    ASSERT_EQ(screen->GetController()->GetActiveControl()->GetName(), "TextTransformCtrl");
    const size_t edits = commands.size();

    // The handle's white disc stands 100 logical pixels above the top edge, 23 across, as at ratio 1.
    const int mx = static_cast<int>(std::lround(middle.x()));
    const QRect above(mx - static_cast<int>(30 * ratio), 0, static_cast<int>(60 * ratio) + 1,
                      static_cast<int>(top - 4 * ratio));
    const bool shown = Shows("title_handle", [&](const QImage& image) {
        const QRect disc = BoxOf(image, IsWhite, above);
        return disc.width() > 10 * ratio && disc.height() > 10 * ratio;
    });
    ASSERT_TRUE(shown) << "no handle above the title";
    const QRect disc = BoxOf(grab, IsWhite, above);
    const QPointF centre = QRectF(disc).center();
    EXPECT_NEAR(top - centre.y(), 100 * ratio, 4 * ratio) << "the handle's distance from the title";
    EXPECT_NEAR(disc.width(), 23 * ratio, 3 * ratio);
    EXPECT_NEAR(centre.x(), middle.x(), 2 * ratio);

    // The handle takes a press within 7 pixels of its middle at ratio 1; a pointer lands on whole
    // logical pixels, so the press is the one whose distance is nearest to 6.25 logical pixels (12.5
    // device pixels at ratio 2, beyond the 11 the interface's upper step would give). Dragged round to
    // the right of the title's middle, the title turns a quarter, one edit.
    const QPointF handle(middle.x(), top - 100 * ratio);
    QPoint from;
    double distance = -1;
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx) {
            const QPoint at = (handle / ratio).toPoint() + QPoint(dx, dy);
            const double d = std::hypot(at.x() * ratio - handle.x(), at.y() * ratio - handle.y());
            if (distance < 0 || std::fabs(d - 6.25 * ratio) < std::fabs(distance - 6.25 * ratio)) {
                from = at;
                distance = d;
            }
        }
    ASSERT_NEAR(distance, 6.25 * ratio, 0.3);
    const QPoint to = ((middle + QPointF(middle.y() - handle.y(), 0)) / ratio).toPoint();
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(widget, from + (to - from) * step / 4);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
    ASSERT_EQ(commands.size(), edits + 1)
        << "the press " << distance << " device pixels from the handle's middle missed it";
    title->GetTransform(g, TimeKey(0.0));
    EXPECT_NEAR(std::fabs(std::fmod(g.angle, 360.0f)), 90.0, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Ratios, PreviewPixelRatio,
                         testing::Values(RatioCase{1.0, 0}, RatioCase{2.0, 0}, RatioCase{2.0, 2},
                                         RatioCase{1.5, 0}, RatioCase{1.5, 2}),
                         [](const testing::TestParamInfo<RatioCase>& info) { return CaseName(info.param); });
INSTANTIATE_TEST_SUITE_P(Ratios, PreviewPixelRatioTitle,
                         testing::Values(RatioCase{1.0, 0}, RatioCase{2.0, 0}, RatioCase{1.5, 0}),
                         [](const testing::TestParamInfo<RatioCase>& info) { return CaseName(info.param); });
INSTANTIATE_TEST_SUITE_P(Ratios, PreviewPixelRatioSplit,
                         testing::Values(RatioCase{1.0, 2}, RatioCase{2.0, 2}, RatioCase{1.5, 2}),
                         [](const testing::TestParamInfo<RatioCase>& info) { return CaseName(info.param); });

}  // namespace
