// Moving a text on the preview as the user does: a press on the title drawn over the picture selects
// its block (its frame with the corner marks shows) and a drag moves it, one undoable edit; a corner
// resizes it under the pointer about the opposite corner; the handle above it turns it; a press
// beside it pans the view and lets it go. Driven with QTest on the screen's
// widget under Xvfb and checked on the title's position setting, on an export render and on what the
// X server shows in the window.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/AttributeCommand.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/TextAttribute.h"
#include "src/pipeline/player/ImagePlayer.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/pipeline/player/ScreenRenderer.h"
#include "src/gl/opengl/EglWidgetDevice.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"
#include "src/effects/titles/TextEffectBase/TextGeometry.h"
#include "src/effects/titles/TextMain/TextMainEffect.h"
#include "tests/pipeline/player/PreviewTestSupport.h"
#include "tests/pipeline/player/ShownInWindow.h"
#include "tests/pipeline/player/StoreTestSupport.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/effects/Text/TextStyleFixture.h"
#include "tests/foundation/utils/FileTestSupport.h"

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

// The frame's origin mark on its lower left corner.
bool IsGreen(QRgb p) {
    return qRed(p) < 80 && qGreen(p) >= 200 && qBlue(p) < 80;
}

QRect BoxOf(const QImage& image, bool (*test)(QRgb), QRect area = QRect()) {
    area = area.isNull() ? image.rect() : area & image.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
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
    // The export of the picture with the title as it stands, kept as a PNG under `name`.
    void Export(const std::string& name, QImage& exported) {
        auto target = HostImage::Create(nullptr, "");
        ASSERT_TRUE(player->ExportSingle(resource, scaling, nullptr, blocks, nullptr, nullptr, target));
        ASSERT_TRUE(target->WaitReadyFor(std::chrono::seconds(20)));
        int format = -1, width = 0, height = 0, stride = 0;
        uint8_t* pixels = nullptr;
        ASSERT_TRUE(target->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr));
        ASSERT_EQ(QSize(width, height), QSize(960, 640));
        exported = QImage(pixels, width, height, stride,
                          format == 1 ? QImage::Format_RGBA8888 : QImage::Format_RGB888)
                       .copy();
        QDir().mkpath(PM_TEST_OUTPUT_DIR "/previewtextdrag");
        exported.save(QString::fromStdString(std::string(PM_TEST_OUTPUT_DIR "/previewtextdrag/") + name +
                                             "_" + std::to_string(screenIndex) + ".png"));
    }
    // Where a point of the picture (shares, y up) lies on the screen at the view's zoom and pan, read
    // from the screen's viewport; the tests check it against the marker the X server shows.
    QPointF OnScreen(double x, double y) {
        const PairF v = screen->GetViewport().MapImageToView(PairF(ValueKey(x), ValueKey(y)));
        return QPointF(v.x.value * kViewW, (1.0 - v.y.value) * kViewH);
    }
    QRect MarkerOnScreen() {
        const QPointF a = OnScreen(100.0 / 480, 1.0 - 70.0 / 320),
                      b = OnScreen(120.0 / 480, 1.0 - 90.0 / 320);
        return QRect(
            QPoint(static_cast<int>(std::lround(a.x())), static_cast<int>(std::lround(a.y()))),
            QPoint(static_cast<int>(std::lround(b.x())) - 1, static_cast<int>(std::lround(b.y())) - 1));
    }
    // A corner of the title's frame on the screen: sx, sy = +1 or -1 for right or left, top or bottom.
    QPointF CornerOnScreen(const TextGeometry& g, int sx, int sy) {
        return OnScreen(g.x + sx * g.width / 2, g.y + sy * g.height / 2);
    }
    // Zooms every screen about the view's middle, as the zoom buttons do, and waits for the screen.
    void Zoom(double scale) {
        player->GetPlayer().ZoomToAll(ValueKey(scale), PairF(ValueKey(-1.0), ValueKey(-1.0)));
        const QRect marker = MarkerOnScreen();
        ASSERT_TRUE(Shows([&](const QImage& image) { return NearBox(BoxOf(image, IsRed), marker); }))
            << "the screen never showed the picture at zoom " << scale << "; marker at "
            << BoxOf(window->Image(), IsRed).x() << "," << BoxOf(window->Image(), IsRed).y() << " for "
            << marker.x() << "," << marker.y();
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
    // The split line alone and its handle, for looking at marks next to the line.
    std::vector<QRect> SplitMarks() const {
        if (screenIndex != 2) return {};
        return {QRect(kCentre.x() - 2, 0, 5, kViewH), QRect(kCentre - QPoint(16, 16), QSize(33, 33))};
    }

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
    QImage exported;
    ASSERT_NO_FATAL_FAILURE(Export("export", exported));
    const QRect letters = BoxOf(exported, IsWhite);
    ASSERT_FALSE(letters.isEmpty());
    EXPECT_NEAR(letters.center().x(), 480 + travel.x(), 6);
    EXPECT_NEAR(letters.center().y(), 320 + travel.y(), 6);

    // The edit undoes to where the title started.
    ASSERT_TRUE(commands[0]->Undo());
    EXPECT_NEAR(Centre().x.value, 0.5, 1e-6);
    EXPECT_NEAR(Centre().y.value, 0.5, 1e-6);
}

// The outer corner of the amber corner mark near `at` (within `reach`, leaving out the split line
// and its handle, which share the colour): its L runs from that corner along the two edges into the
// frame, so the far extremes of its box are that corner.
QPointF MarkVertex(const QImage& image, QPointF at, int sx, int sy, const std::vector<QRect>& leaveOut,
                   int reach = 30) {
    const QRect area(static_cast<int>(at.x()) - reach, static_cast<int>(at.y()) - reach, 2 * reach + 1,
                     2 * reach + 1);
    QRect box;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (IsAmber(image.pixel(x, y)) && std::none_of(leaveOut.begin(), leaveOut.end(),
                                                           [&](const QRect& r) { return r.contains(x, y); }))
                box |= QRect(x, y, 1, 1);
    if (box.isEmpty()) return QPointF(-1000, -1000);
    // The mark's stroke is 3 pixels wide, centred on the frame's edge.
    return QPointF(sx > 0 ? box.right() - 0.5 : box.left() + 1.5,
                   sy > 0 ? box.top() + 1.5 : box.bottom() - 0.5);
}

double Distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// A corner drag: the corner (sx, sy as in CornerOnScreen), the zoom of the view, how far the pointer
// travels along the frame's diagonal (screen pixels, outwards when positive) and whether Ctrl is held.
struct CornerCase {
    int sx, sy;
    double zoom;
    double travel;
    bool ctrl;
};

std::ostream& operator<<(std::ostream& out, const CornerCase& c) {
    return out << "corner " << c.sx << "," << c.sy << " zoom " << c.zoom << " travel " << c.travel
               << (c.ctrl ? " ctrl" : "");
}

TEST_P(PreviewTextDrag, TheGrabbedCornerStaysUnderThePointerAndTheOppositeCornerStays) {
    Pan(GetParam().pan);
    const QPoint press = Middle() + QPoint(screenIndex == 2 ? 40 : 0, 0);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, press);
    ASSERT_EQ(ActiveControl(), "TextTransformCtrl");
    QImage before;
    ASSERT_NO_FATAL_FAILURE(Export("export_before_resize", before));
    const QRect lettersBefore = BoxOf(before, IsWhite);
    ASSERT_FALSE(lettersBefore.isEmpty());

    // The last case keeps its edit for the export.
    const CornerCase cases[] = {
        {+1, +1, 1.0, 100, false}, {-1, -1, 1.0, 100, false}, {-1, +1, 1.0, -30, false},
        {+1, -1, 0.75, 50, false}, {+1, -1, 1.0, 60, true},   {+1, +1, 0.5, 60, false},
        {-1, -1, 0.5, 60, false},
    };
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c);
        ASSERT_NO_FATAL_FAILURE(Zoom(c.zoom));
        const TextGeometry g0 = Geometry();
        const QPointF corner = CornerOnScreen(g0, c.sx, c.sy), opposite = CornerOnScreen(g0, -c.sx, -c.sy);
        const QPointF middle = OnScreen(g0.x, g0.y);
        const QPointF along = (corner - opposite) / Distance(corner, opposite);
        const QPoint from = corner.toPoint(), to = (corner + along * c.travel).toPoint();
        const size_t commandsBefore = commands.size();
        const Qt::KeyboardModifiers modifiers = c.ctrl ? Qt::ControlModifier : Qt::NoModifier;
        QTest::mousePress(widget, Qt::LeftButton, modifiers, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseEvent(QTest::MouseMove, widget, Qt::NoButton, modifiers,
                              from + (to - from) * step / 4);
        QTest::mouseRelease(widget, Qt::LeftButton, modifiers, to);
        QApplication::processEvents();
        ASSERT_EQ(commands.size(), commandsBefore + 1) << "one drag, one undoable edit";

        // The settings: the grabbed corner is where the pointer let go, the opposite corner (with Ctrl
        // the middle) where it was, and the title keeps its shape.
        const TextGeometry g = Geometry();
        EXPECT_NEAR(g.width / g.height, g0.width / g0.height, 0.01 * g0.width / g0.height);
        EXPECT_LT(Distance(CornerOnScreen(g, c.sx, c.sy), to), 2.0)
            << "corner at " << CornerOnScreen(g, c.sx, c.sy).x() << "," << CornerOnScreen(g, c.sx, c.sy).y()
            << ", pointer at " << to.x() << "," << to.y();
        if (c.ctrl) {
            EXPECT_LT(Distance(OnScreen(g.x, g.y), middle), 0.5) << "Ctrl keeps the middle";
        } else {
            EXPECT_LT(Distance(CornerOnScreen(g, -c.sx, -c.sy), opposite), 0.5)
                << "the opposite corner moved";
        }

        // What the X server shows: the frame's marks at the pointer and at the opposite corner.
        const QPointF stays = c.ctrl ? middle * 2 - QPointF(to) : opposite;
        const bool shown = Shows([&](const QImage& image) {
            return Distance(MarkVertex(image, to, c.sx, c.sy, SplitMarks()), to) < 2.5 &&
                   Distance(MarkVertex(image, stays, -c.sx, -c.sy, SplitMarks()), stays) < 2.5;
        });
        Keep("resized_" + std::to_string(&c - cases));
        EXPECT_TRUE(shown) << "mark at " << MarkVertex(window->Image(), to, c.sx, c.sy, SplitMarks()).x()
                           << "," << MarkVertex(window->Image(), to, c.sx, c.sy, SplitMarks()).y()
                           << " for the pointer at " << to.x() << "," << to.y() << "; opposite mark at "
                           << MarkVertex(window->Image(), stays, -c.sx, -c.sy, SplitMarks()).x() << ","
                           << MarkVertex(window->Image(), stays, -c.sx, -c.sy, SplitMarks()).y() << " for "
                           << stays.x() << "," << stays.y();
        if (&c != &cases[std::size(cases) - 1]) {
            ASSERT_TRUE(commands.back()->Undo());
            EXPECT_NEAR(Geometry().width, g0.width, 1e-5);
        }
    }

    // The export draws the letters grown about the kept corner by the frame's factor.
    const CornerCase& last = cases[std::size(cases) - 1];
    const double factor = Geometry().width / start.width;
    ASSERT_GT(factor, 1.1);
    QImage after;
    ASSERT_NO_FATAL_FAILURE(Export("export_resized", after));
    const QRect letters = BoxOf(after, IsWhite);
    const double ox = kShownW * (start.x - last.sx * start.width / 2);
    const double oy = kShownH * (1.0 - (start.y - last.sy * start.height / 2));
    auto scaled = [&](double v, double o) { return o + (v - o) * factor; };
    EXPECT_NEAR(letters.left(), scaled(lettersBefore.left(), ox), 3);
    EXPECT_NEAR(letters.right() + 1, scaled(lettersBefore.right() + 1, ox), 3);
    EXPECT_NEAR(letters.top(), scaled(lettersBefore.top(), oy), 3);
    EXPECT_NEAR(letters.bottom() + 1, scaled(lettersBefore.bottom() + 1, oy), 3);
}

TEST_P(PreviewTextDrag, TheRotationHandleStandsAboveTheTopEdgeAndTurnsTheTitle) {
    Pan(GetParam().pan);
    // Unpanned on the comparison screen the handle stands on the split line: the selected title's
    // handle takes the press there, not the line.
    const QPoint press = Middle() + QPoint(screenIndex == 2 ? 40 : 0, 0);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, press);
    ASSERT_EQ(ActiveControl(), "TextTransformCtrl");
    const QPointF middle = OnScreen(start.x, start.y);
    const double top = OnScreen(start.x, start.y + start.height / 2).y();
    const double bottom = OnScreen(start.x, start.y - start.height / 2).y();
    const double halfWidth = start.width * kShownW / 2;
    const int mx = static_cast<int>(std::lround(middle.x()));
    const QRect above(mx - 20, 0, 41, static_cast<int>(top) - 4);
    const QRect below(mx - 20, static_cast<int>(bottom) + 5, 41, kViewH - static_cast<int>(bottom) - 5);

    // The white disc of the handle stands over the middle of the top edge, clear of it; below the
    // frame there is nothing.
    const bool shown = Shows([&](const QImage& image) {
        return CountIn(image, above, IsWhite) > 150 && CountIn(image, below, IsWhite) == 0;
    });
    Keep("handle");
    ASSERT_TRUE(shown) << "white above " << CountIn(window->Image(), above, IsWhite) << ", below "
                       << CountIn(window->Image(), below, IsWhite);
    const QRect disc = BoxOf(window->Image(), IsWhite, above);
    EXPECT_NEAR(disc.center().x(), middle.x(), 2.0);
    EXPECT_GT(top - disc.bottom(), 20.0) << "the handle touches the frame";

    // Dragged round to the right of the middle, the title turns a quarter so its top faces the
    // pointer: one edit, the handle under the pointer, the letters standing upright.
    const QPointF centre = QRectF(disc).center();
    const double reach = middle.y() - centre.y();
    const QPoint from = centre.toPoint(), to = (middle + QPointF(reach, 0)).toPoint();
    const size_t before = commands.size();
    Drag(from, to);
    ASSERT_EQ(commands.size(), before + 1) << "one drag, one undoable edit";
    EXPECT_NEAR(std::fabs(std::fmod(Geometry().angle, 360.0f)), 90.0, 0.01);
    EXPECT_NEAR(Centre().x.value, 0.5, 1e-6) << "a turn keeps the title's place";
    const QRect title(
        QPoint(static_cast<int>(middle.x() - halfWidth - 8), static_cast<int>(middle.y() - halfWidth - 8)),
        QPoint(static_cast<int>(middle.x() + halfWidth + 8), static_cast<int>(middle.y() + halfWidth + 8)));
    // The frame's lower left corner (its origin mark) goes to the upper left when the top turns right.
    const QPointF origin = middle + QPointF(-(bottom - middle.y()), -halfWidth);
    const QRect handleWas = disc.adjusted(-4, -4, 4, 4);
    const bool turned = Shows([&](const QImage& image) {
        const QRect letters = BoxOf(image, IsWhite, title);
        return CountIn(image, QRect(to - QPoint(12, 12), QSize(25, 25)), IsWhite) > 150 &&
               CountIn(image, handleWas, IsWhite) == 0 && letters.height() > 3 * letters.width() / 2 &&
               CountIn(image, QRect((origin - QPointF(4, 4)).toPoint(), QSize(9, 9)), IsGreen) > 0;
    });
    Keep("turned");
    const QRect letters = BoxOf(window->Image(), IsWhite, title);
    EXPECT_TRUE(turned) << "white at the pointer "
                        << CountIn(window->Image(), QRect(to - QPoint(12, 12), QSize(25, 25)), IsWhite)
                        << ", where it was " << CountIn(window->Image(), handleWas, IsWhite) << "; letters "
                        << letters.width() << "x" << letters.height() << "; origin mark near " << origin.x()
                        << "," << origin.y() << ": " << BoxOf(window->Image(), IsGreen).x() << ","
                        << BoxOf(window->Image(), IsGreen).y();
    if (screenIndex == 2) {
        // In the frame that shows the turned title the split line still stands in the middle.
        const QRect lineThere(kCentre.x() - 2, kViewH - 50, 5, 50);
        const QRect lineMoved(to.x() - 2, kViewH - 50, 5, 50);
        EXPECT_GT(CountIn(window->Image(), lineThere, IsAmber), 40);
        EXPECT_EQ(CountIn(window->Image(), lineMoved, IsAmber), 0);
    }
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
