// Moving a text on the preview as the user does: a press on the title drawn over the picture selects
// its block (its frame with the corner marks shows) and a drag moves it, one undoable edit; a corner
// resizes it; a press beside it pans the view and lets it go. Driven with QTest on the screen's
// widget under Xvfb and checked on the title's position setting, on an export render and on what the
// X server shows in the window.

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include "Decoder/Attribute/BlockAttribute/BlockAttribute.h"
#include "Decoder/AttributeCommand.h"
#include "Decoder/HostImage.h"
#include "Decoder/TextAttribute.h"
#include "player/ImagePlayer.h"
#include "player/PlayerZELQ.h"
#include "player/ScreenRenderer.h"
#include "pluginbase/OpenGL/EglWidgetDevice.h"
#include "pluginbase/OpenGL/GLController/GLController.h"
#include "pluginbase/OpenGL/GLController/GLCtrlBase.h"
#include "pluginbase/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"
#include "pluginbase/effects/titles/TextEffectBase/TextGeometry.h"
#include "pluginbase/effects/titles/TextMain/TextMainEffect.h"
#include "tests/player/PreviewTestSupport.h"
#include "tests/player/ShownInWindow.h"
#include "tests/player/StoreTestSupport.h"
#include "tests/pluginbase/OpenGL/GLTestSupport.h"
#include "tests/pluginbase/effects/Text/TextStyleFixture.h"
#include "tests/utils/FileTestSupport.h"

using namespace previewtest;

namespace {

// A 480 x 320 picture enlarged to 960 x 640 and shown at 100 % in a 600 x 400 screen: the view shows
// the picture's middle (its pixels 180..779 x 120..519), so the view can pan, and the title sits in
// the middle of the screen.
constexpr int kViewW = 600, kViewH = 400;
constexpr double kShownW = 960, kShownH = 640;
const QPoint kCentre(300, 200);
// A red square in the source at 100..119 x 70..89 shows at 20..59 x 20..59 in the screen.
const QRect kMarker(20, 20, 40, 40);

bool IsWhite(QRgb p) {
    return qRed(p) >= 200 && qGreen(p) >= 200 && qBlue(p) >= 200;
}
bool IsRed(QRgb p) {
    return qRed(p) >= 180 && qGreen(p) < 80 && qBlue(p) < 80;
}
// The amber of the frame's corner marks.
bool IsAmber(QRgb p) {
    return qRed(p) >= 200 && qGreen(p) >= 150 && qGreen(p) <= 220 && qBlue(p) < 60;
}

QRect BoxOf(const QImage& image, bool (*test)(QRgb)) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// The source side of the comparison is the source enlarged with linear filtering: its edges blur.
bool NearBox(const QRect& box, const QRect& expected) {
    return std::abs(box.left() - expected.left()) <= 2 && std::abs(box.top() - expected.top()) <= 2 &&
           std::abs(box.right() - expected.right()) <= 2 && std::abs(box.bottom() - expected.bottom()) <= 2;
}

int CountIn(const QImage& image, const QRect& area, bool (*test)(QRgb),
            const std::vector<QRect>& leaveOut = {}) {
    int count = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            bool left = false;
            for (const QRect& out : leaveOut) left = left || out.contains(x, y);
            if (!left && test(image.pixel(x, y))) ++count;
        }
    return count;
}

// A screen that draws the text, and how far the view was panned (the picture dragged along, pixels
// on the screen) before the title is pressed.
struct DragCase {
    int screen;
    QPoint pan;
};

void PrintTo(const DragCase& c, std::ostream* out) {
    *out << "screen " << c.screen << ", pan " << c.pan.x() << "," << c.pan.y();
}

class PreviewTextDrag : public testing::TestWithParam<DragCase> {
protected:
    void SetUp() override {
        if (!HasDisplay()) GTEST_SKIP() << "no X display";
        temp = std::make_unique<testsupport::TempFolder>();
        storetest::Settings().SetString("STORAGED_IMAGE_PATH", temp->path + "/cache");
        storetest::Settings().SetBool("DEFAULT_PREVIEW_KEEP_SCALE", true);
        textHost = std::make_unique<texteffecttest::FakeTextHost>(std::vector<texteffecttest::StyleItem>{});
        ASSERT_TRUE(textHost->InitWithTitleOf(PM_SHIPPED_TEXT_STYLES_DIR));
        ASSERT_EQ(textHost->registrations.size(), 1u);

        cv::Mat picture(320, 480, CV_8UC3, cv::Scalar(90, 60, 40));
        picture(cv::Rect(100, 70, 20, 20)).setTo(cv::Scalar(30, 30, 220));
        const std::string path = temp->path + "/picture.png";
        ASSERT_TRUE(cv::imwrite(path, picture));
        resource = std::make_shared<OpenCVResource>();
        ASSERT_TRUE(resource->Load(path));
        scaling = std::make_shared<FakeScaling>("title", PairF(480, 320));

        player = std::make_unique<PlayerZELQ>(
            nullptr, [this](std::shared_ptr<BlockAttribute> block) { selections.push_back(block); },
            [this](std::shared_ptr<AttributeCommand> command) { commands.push_back(command); }, nullptr,
            nullptr);
        player->SetRenderCallback(&Recorder::Callback, &recorder);
        screenIndex = GetParam().screen;
        if (screenIndex == 2) player->SetScreenMode(1);
        screen = player->GetPlayer().GetScreen(screenIndex);
        ASSERT_NE(screen, nullptr);
        widget = dynamic_cast<EglWidgetDevice*>(screen->GetDevice());
        ASSERT_NE(widget, nullptr);
        widget->resize(kViewW, kViewH);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget, 30000));  // the X server is shared and may be busy

        blocks = std::make_shared<IPlayerZELQ::BlockList>();
        blocks->push_back(player->CreateTextBlock());
        ASSERT_NE(blocks->front(), nullptr);
        auto attribute = std::dynamic_pointer_cast<TextAttribute>(blocks->front()->GetMediaAttributes()[0]);
        ASSERT_NE(attribute, nullptr);
        title = std::dynamic_pointer_cast<TextMainEffect>(attribute->GetEffectGroups()[5].front());
        ASSERT_NE(title, nullptr);
        for (const auto& child : title->GetChildEffects())
            if (auto found = std::dynamic_pointer_cast<TextBaseInfoEffect>(child)) position = found;
        ASSERT_NE(position, nullptr);

        player->Refresh(resource, scaling, nullptr, blocks, nullptr, nullptr);
        ASSERT_TRUE(recorder.WaitCount(1));
        ASSERT_TRUE(recorder.Get()[0].finished);
        ASSERT_TRUE(Idle(player->GetPlayer()));
        window = std::make_unique<ShownInWindow>(widget);
        // The title drawn in the middle of the screen over the picture, the marker in its corner.
        const bool shown = Shows([this](const QImage& image) {
            return CountIn(image, QRect(240, 170, 120, 60), IsWhite, {SplitHandle()}) > 100 &&
                   NearBox(BoxOf(image, IsRed), kMarker);
        });
        Keep("start");
        ASSERT_TRUE(shown) << "the screen never showed the title and the picture";
        start = Geometry();
        ASSERT_NEAR(start.x, 0.5, 1e-6);
        ASSERT_NEAR(start.y, 0.5, 1e-6);
        ASSERT_GT(start.width * kShownW, 60.0);
        ASSERT_GT(start.height * kShownH, 20.0);
    }

    void TearDown() override {
        if (widget) widget->hide();
        player.reset();
        SetBuiltinTextResource(nullptr);
        storetest::Settings().SetString("STORAGED_IMAGE_PATH", "");
    }

    TextGeometry Geometry() {
        TextGeometry g;
        title->GetTransform(g, TimeKey(0.0));
        return g;
    }
    PairF Centre() { return position->GetCenter(TimeKey(0.0)); }
    PairF ViewOffset() {
        ValueKey scale;
        PairF offset;
        screen->GetViewport().GetScaleOffset(scale, offset);
        return offset;
    }
    std::string ActiveControl() { return screen->GetController()->GetActiveControl()->GetName(); }

    // A left-button drag in steps, as a hand moves the pointer.
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(widget, from + (to - from) * step / 4);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
        QApplication::processEvents();
    }
    bool Shows(const std::function<bool(const QImage&)>& shows) {
        player->RefreshScreen();
        return window->WaitFor(shows);
    }
    void Keep(const std::string& name) {
        QDir().mkpath(PM_TEST_OUTPUT_DIR "/previewtextdrag");
        window->Image().save(QString::fromStdString(
            std::string(PM_TEST_OUTPUT_DIR "/previewtextdrag/") + name + "_" + std::to_string(screenIndex) +
            (shift.isNull() && GetParam().pan.isNull() ? "" : "_panned") + ".png"));
    }
    // Pans the view by dragging the picture beside the title, and waits until the screen shows it.
    void Pan(QPoint travel) {
        if (travel.isNull()) return;
        Drag(QPoint(450, 330), QPoint(450, 330) + travel);
        shift += travel;
        ASSERT_TRUE(Shows([&](const QImage& image) { return NearBox(BoxOf(image, IsRed), Marker()); }))
            << "the picture never followed the pointer";
    }
    QRect Marker() const { return kMarker.translated(shift); }
    // Where the title's middle is on the screen while it is in the middle of the picture.
    QPoint Middle() const { return kCentre + shift; }
    // The title's box on the screen for a centre and size in shares of the picture (y up).
    QRect BoxOnScreen(double x, double y, double w, double h) const {
        const double cx = Middle().x() + (x - 0.5) * kShownW, cy = Middle().y() - (y - 0.5) * kShownH;
        return QRect(QPoint(static_cast<int>(cx - w * kShownW / 2), static_cast<int>(cy - h * kShownH / 2)),
                     QPoint(static_cast<int>(cx + w * kShownW / 2), static_cast<int>(cy + h * kShownH / 2)));
    }
    // The comparison screen's split handle sits in the middle of the view, over the title's start.
    QRect SplitHandle() const { return screenIndex == 2 ? QRect(kCentre.x() - 16, 0, 33, kViewH) : QRect(); }

    std::unique_ptr<testsupport::TempFolder> temp;
    std::unique_ptr<texteffecttest::FakeTextHost> textHost;
    std::shared_ptr<OpenCVResource> resource;
    std::shared_ptr<FakeScaling> scaling;
    Recorder recorder;
    std::vector<std::shared_ptr<BlockAttribute>> selections;
    std::vector<std::shared_ptr<AttributeCommand>> commands;
    std::unique_ptr<PlayerZELQ> player;
    int screenIndex = 0;
    ScreenRenderer* screen = nullptr;
    EglWidgetDevice* widget = nullptr;
    std::unique_ptr<ShownInWindow> window;
    std::shared_ptr<IPlayerZELQ::BlockList> blocks;
    std::shared_ptr<TextMainEffect> title;
    std::shared_ptr<TextBaseInfoEffect> position;
    TextGeometry start;
    // How far the picture was panned on the screen since the start.
    QPoint shift;
};

TEST_P(PreviewTextDrag, APressOnTheTitleSelectsItAndTheDragMovesItAsOneEdit) {
    Pan(GetParam().pan);
    ASSERT_TRUE(selections.empty());
    // On the comparison screen the title's left half is under the source side: the press lands on
    // its right half, clear of the split line.
    const QPoint press = Middle() + QPoint(screenIndex == 2 ? 40 : 0, 0);
    const QPoint travel(80, 60);
    const PairF offsetBefore = ViewOffset();
    Drag(press, press + travel);

    EXPECT_EQ(ViewOffset(), offsetBefore) << "the view panned instead";
    ASSERT_EQ(selections.size(), 1u) << "the press never selected the text";
    EXPECT_EQ(selections[0], blocks->front());
    EXPECT_EQ(ActiveControl(), "TextTransformCtrl");
    // The position setting followed the pointer by its share of the shown picture (y runs up).
    EXPECT_NEAR(Centre().x.value, 0.5 + travel.x() / kShownW, 0.004);
    EXPECT_NEAR(Centre().y.value, 0.5 - travel.y() / kShownH, 0.004);
    EXPECT_NEAR(Geometry().width, start.width, 1e-4);
    ASSERT_EQ(commands.size(), 1u) << "one drag, one undoable edit";

    // The X server shows the title at its new place, framed, and the picture where it was.
    const QRect moved = BoxOnScreen(Centre().x.value, Centre().y.value, start.width, start.height);
    const QRect old = BoxOnScreen(0.5, 0.5, start.width, start.height);
    const bool shown = Shows([&](const QImage& image) {
        return CountIn(image, moved.adjusted(4, 4, -4, -4), IsWhite) > 100 &&
               CountIn(image, old.adjusted(4, 4, -4, -4), IsWhite,
                       {moved.adjusted(-4, -4, 4, 4), SplitHandle()}) == 0 &&
               NearBox(BoxOf(image, IsRed), Marker());
    });
    Keep("moved");
    EXPECT_TRUE(shown) << "title box " << moved.x() << "," << moved.y() << " " << moved.width() << "x"
                       << moved.height() << "; marker " << BoxOf(window->Image(), IsRed).x() << ","
                       << BoxOf(window->Image(), IsRed).y();
    for (const QPoint corner : {moved.topLeft(), moved.topRight(), moved.bottomLeft(), moved.bottomRight()})
        EXPECT_GT(CountIn(window->Image(), QRect(corner - QPoint(6, 6), QSize(13, 13)), IsAmber), 0)
            << "no corner mark at " << corner.x() << "," << corner.y();

    // An export rendered now draws the title where it was dropped.
    auto target = HostImage::Create(nullptr, "");
    ASSERT_TRUE(player->ExportSingle(resource, scaling, nullptr, blocks, nullptr, nullptr, target));
    ASSERT_TRUE(target->WaitReadyFor(std::chrono::seconds(20)));
    int format = -1, width = 0, height = 0, stride = 0;
    uint8_t* pixels = nullptr;
    ASSERT_TRUE(target->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr));
    ASSERT_EQ(QSize(width, height), QSize(960, 640));
    const QImage exported =
        QImage(pixels, width, height, stride, format == 1 ? QImage::Format_RGBA8888 : QImage::Format_RGB888)
            .copy();
    exported.save(PM_TEST_OUTPUT_DIR "/previewtextdrag/export_" + QString::number(screenIndex) + ".png");
    const QRect letters = BoxOf(exported, IsWhite);
    ASSERT_FALSE(letters.isEmpty());
    EXPECT_NEAR(letters.center().x(), 480 + travel.x(), 6);
    EXPECT_NEAR(letters.center().y(), 320 + travel.y(), 6);

    // The edit undoes to where the title started.
    ASSERT_TRUE(commands[0]->Undo());
    EXPECT_NEAR(Centre().x.value, 0.5, 1e-6);
    EXPECT_NEAR(Centre().y.value, 0.5, 1e-6);
}

TEST_P(PreviewTextDrag, ACornerOfTheSelectedTitleResizesIt) {
    Pan(GetParam().pan);
    const QPoint press = Middle() + QPoint(screenIndex == 2 ? 40 : 0, 0);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, press);
    ASSERT_EQ(ActiveControl(), "TextTransformCtrl");
    // The upper right corner, pulled away from the middle by its own distance along the diagonal.
    // The frame grows about its centre and each move measures from the opposite corner as it stands,
    // so the size closes in on twice the start (the pointer's distance) over the moves of the drag.
    const QPoint corner(static_cast<int>(std::lround(Middle().x() + start.width * kShownW / 2)),
                        static_cast<int>(std::lround(Middle().y() - start.height * kShownH / 2)));
    const size_t before = commands.size();
    Drag(corner, corner + (corner - Middle()));
    const double grownBy = Geometry().width / start.width;
    EXPECT_GT(grownBy, 1.6);
    EXPECT_LT(grownBy, 2.05);
    EXPECT_NEAR(Geometry().height / start.height, grownBy, 0.03) << "the corner keeps the title's shape";
    EXPECT_NEAR(Centre().x.value, 0.5, 1e-4) << "a resize keeps the title's centre";
    EXPECT_NEAR(Centre().y.value, 0.5, 1e-4);
    EXPECT_EQ(commands.size(), before + 1);
    const QRect grown = BoxOnScreen(0.5, 0.5, Geometry().width, Geometry().height);
    const bool shown = Shows([&](const QImage& image) {
        return CountIn(image, QRect(grown.topRight() - QPoint(6, 6), QSize(13, 13)), IsAmber) > 0 &&
               NearBox(BoxOf(image, IsRed), Marker());
    });
    Keep("resized");
    EXPECT_TRUE(shown) << "the frame's corner never showed at " << grown.right() << "," << grown.top();
}

TEST_P(PreviewTextDrag, APressBesideTheTitlePansTheViewAndLetsTheTitleGo) {
    Pan(GetParam().pan);
    const QPoint press = Middle() + QPoint(screenIndex == 2 ? 40 : 0, 0);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, press);
    ASSERT_EQ(ActiveControl(), "TextTransformCtrl");
    ASSERT_EQ(selections.size(), 1u);
    const PairF offsetBefore = ViewOffset();
    const size_t before = commands.size();

    const QPoint beside(450, 330);
    const QPoint travel(50, 30);
    Drag(beside, beside + travel);
    // The picture follows the pointer (the view's offset counts from the picture's bottom left), the
    // title stays in the picture and is no longer selected.
    EXPECT_NEAR(ViewOffset().x.value, offsetBefore.x.value - travel.x(), 1.0);
    EXPECT_NEAR(ViewOffset().y.value, offsetBefore.y.value + travel.y(), 1.0);
    EXPECT_NEAR(Centre().x.value, 0.5, 1e-6);
    EXPECT_NEAR(Centre().y.value, 0.5, 1e-6);
    EXPECT_EQ(commands.size(), before);
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[1], nullptr);
    EXPECT_NE(ActiveControl(), "TextTransformCtrl");

    const QRect marker = Marker().translated(travel);
    const bool shown = Shows([&](const QImage& image) {
        return NearBox(BoxOf(image, IsRed), marker) &&
               CountIn(image, image.rect(), IsAmber, {SplitHandle()}) == 0;
    });
    Keep("panned");
    EXPECT_TRUE(shown) << "marker at " << BoxOf(window->Image(), IsRed).x() << ","
                       << BoxOf(window->Image(), IsRed).y();
}

// The result screen (two views side by side) and the comparison screen (one split view) draw the text;
// a view panned down and to the right no longer shows the picture's middle in its own.
INSTANTIATE_TEST_SUITE_P(TextScreens, PreviewTextDrag,
                         testing::Values(DragCase{0, QPoint(0, 0)}, DragCase{2, QPoint(0, 0)},
                                         DragCase{0, QPoint(40, 50)}, DragCase{2, QPoint(40, 50)}),
                         [](const testing::TestParamInfo<DragCase>& info) {
                             return std::string(info.param.screen == 0 ? "Result" : "Comparison") +
                                    (info.param.pan.isNull() ? "" : "Panned");
                         });

}  // namespace
