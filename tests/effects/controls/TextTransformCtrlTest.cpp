// The title controller over a real title effect (laid out and drawn once on Mesa, so its box has a
// size): turning with right-angle snapping, resizing a turned title from a pinned corner and down to
// the minimum size, the handle radius at each zoom, one command per drag, cancelling, the context
// menu, snapping to the centre line, the block choice of a turned title, and the motion path (key
// points, control points, curve type, Alt move).

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QTest>

#include "ControllerTestSupport.h"
#include "src/model/effectmodel/EffectCopyCmd.h"
#include "EditingTestSupport.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierCurve.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierPoint.h"
#include "src/model/effectmodel/Attribute/IAttributeCurve.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/gl/opengl/EglWidgetDevice.h"
#include "src/effects/titles/controls/TextTransformCtrl.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/effects/titles/TextBaseInfo/TextTurning.h"
#include "tests/effects/Text/TextStyleFixture.h"

using namespace edittest;
using namespace texteffecttest;

namespace {

// Mouse and key events go through a recording host to the title controller, which changes the
// title effect; the tests then read the geometry and path back from the effect and count the
// commands in the host's history. Code that writes to the title directly, as Place and AddPath do,
// binds it again so that the control starts from the new state. Control points are in frame units,
// with x multiplied by the aspect, and Screen converts them for mouse events. In GetPoints, entry
// 1 is the middle, 2 the rotation handle and 3 to 6 the corners in order around the box. One test
// uses a real widget and needs an X display.
const std::string kOptions =
    R"({"type":"title","content":"@{\\fs120\\fc#FFFFFFFF}Hello"},{"type":"titleattr","posx":0.5,"posy":0.5},)"
    R"({"type":"titlecols","main":true})";

// Holds one title, laid out in the middle of the canvas and bound to the host. The control pointer
// is borrowed from the host and fetched again by each Bind, so a test should not keep its own copy
// across one.
class TextTransformCtrlTest : public EffectGLTest {
protected:
    void SetUp() override {
        EffectGLTest::SetUp();
        info->renderSize = {1920, 1080};
        info->outputSize = {1920, 1080};
        texts = std::make_unique<FakeTextHost>(
            std::vector<StyleItem>{{"hello", StyleJson("u-h", "hello", kOptions)}});
        // The text host has to be initialised before it can make the title from the "hello" style.
        ASSERT_NE(texts->Init(), nullptr);
        title = texts->MakeTitle("hello");
        ASSERT_TRUE(title);
        // One render lays the title out: its box gets the size the controller resizes.
        RgbaPicture black(1920, 1080);
        auto input = Upload(black);
        auto output = EmptyFrame(1920, 1080);
        ASSERT_TRUE(title->filter(info, nullptr, {input}, output));
        rec = std::make_unique<RecordingHost>(device->GetPainter());
        rec->block = texts->block;
        // Binding comes last because it needs the laid-out box, the host and the block that holds
        // the title.
        Bind();
    }
    void TearDown() override {
        rec.reset();
        title.reset();
        texts.reset();
        EffectGLTest::TearDown();
    }
    // Makes the title active again and fetches the control anew. Without this, a control could go
    // on working with geometry or a path read before the title was changed directly.
    void Bind() {
        rec->host.SetActiveEffect(title, rec->target);
        control = dynamic_cast<TextTransformCtrl*>(rec->host.GetActiveControl());
        ASSERT_NE(control, nullptr);
    }
    TextGeometry Geometry() {
        TextGeometry g;
        title->GetTransform(g, TimeKey(0.0));
        return g;
    }
    // Starts from the current geometry so that the laid-out size is kept, and puts position and
    // anchor on the same point.
    void Place(float x, float y, float angle) {
        TextGeometry g = Geometry();
        g.x = g.anchorX = x;
        g.y = g.anchorY = y;
        g.angle = angle;
        title->SetTransform(g, TimeKey(0.0));
        Bind();
    }
    PairF Screen(const PairF& frame) { return control->TextToScreen(frame); }
    // Drags the rotation handle to where the title turned by each angle puts it, one move per angle.
    void TurnThrough(const std::vector<double>& angles) {
        // The handle and pivot are read once, before the press, so every angle counts from the
        // start position and not from the previous move. The list must not be empty, since its
        // last angle is also the release point.
        const auto points = control->GetPoints();
        const PairF handle = points[2], pivot = points[1];
        ASSERT_TRUE(rec->host.mousePress(Screen(handle), 1, 0).shape == 13);
        for (double a : angles) rec->host.mouseMove(Screen(RotateAboutPoint(handle, pivot, a)), 1, 0);
        rec->host.mouseRelease(Screen(RotateAboutPoint(handle, pivot, angles.back())), 1, 0);
    }
    // A title with two position keys, (0.5, 0.5) at 0 and (0.8, 0.3) at 2000.
    void AddPath() {
        // The caller owns the curve it gets and frees it on return. Editing it does not edit the
        // title; the change has to be handed back with SetPathCurve.
        std::unique_ptr<AttributeCurve> path(title->GetPathCurve());
        ASSERT_TRUE(path);
        PairF first = P(0.5, 0.5), second = P(0.8, 0.3);
        path->AddKeyPoint(TimeKey(0.0), first, 0);
        path->AddKeyPoint(TimeKey(2000.0), second, 0);
        title->SetPathCurve(path.get());
        Bind();
        // Two keys in the control show that the binding has picked up the path just written to the
        // title.
        ASSERT_EQ(control->GetKeyPoints().size(), 2u);
    }
    // Reads the keys from the title's own path, in path order, so a drag that only changed the
    // control's view would be noticed.
    std::vector<PairF> EffectKeys() {
        std::vector<PairF> keys;
        std::unique_ptr<AttributeCurve> path(title->GetPathCurve());
        for (const auto& key : path->GetKeyPoints()) keys.push_back(key->GetPos());
        return keys;
    }

    std::unique_ptr<FakeTextHost> texts;
    std::shared_ptr<TextMainEffect> title;
    std::unique_ptr<RecordingHost> rec;
    TextTransformCtrl* control = nullptr;
};

}  // namespace

TEST_F(TextTransformCtrlTest, TurningSnapsToRightAnglesAndKeepsCountingPastAFullTurn) {
    struct Case {
        std::vector<double> path;
        float stored;
    };
    // 93 is 3 degrees from a right angle and snaps, 96 is 6 away and does not. Going round in
    // steps lets the control follow the turn, so 357 snaps up to 360 and not to 0, and 368 is
    // stored as 368 and not as 8.
    const Case cases[] = {
        {{93.0}, 90.0f},
        {{96.0}, 96.0f},
        {{90.0, 180.0, 270.0, 357.0}, 360.0f},
        {{90.0, 180.0, 270.0, 357.0, 368.0}, 368.0f},
    };
    for (const Case& c : cases) {
        Place(0.5f, 0.5f, 0.0f);
        // The cases share one history, so each compares with the count before its own drag.
        const size_t before = rec->history.size();
        TurnThrough(c.path);
        EXPECT_NEAR(Geometry().angle, c.stored, 0.02) << "last angle " << c.path.back();
        EXPECT_EQ(rec->history.size(), before + 1) << "one command per drag";
    }
}

TEST_F(TextTransformCtrlTest, ResizingBelowTheMinimumClampsWithTheAspectAndATinySideStays) {
    const TextGeometry start = Geometry();
    ASSERT_GT(start.width, 0.05f);
    ASSERT_GT(start.height, 0.05f);
    const auto points = control->GetPoints();
    const PairF corner = points[4], opposite = points[6];
    // A point on the diagonal: t = 0 is the pinned corner and t = 1 the grabbed one, so t is also
    // the scale the drag asks for.
    auto along = [&](double t) {
        return P(opposite.x.value + t * (corner.x.value - opposite.x.value),
                 opposite.y.value + t * (corner.y.value - opposite.y.value));
    };
    EXPECT_EQ(rec->host.mousePress(Screen(corner), 1, 0).shape, 5);
    rec->host.mouseMove(Screen(along(0.05)), 1, 0);
    rec->host.mouseRelease(Screen(along(0.05)), 1, 0);
    const TextGeometry small = Geometry();
    // Either side may be the one that stops at 0.01988, depending on the title's shape; the ratio
    // check then shows that the other side was reduced by the same factor.
    EXPECT_TRUE(std::fabs(small.width - 0.01988f) < 1e-5 || std::fabs(small.height - 0.01988f) < 1e-5)
        << small.width << " x " << small.height;
    EXPECT_NEAR(small.width / small.height, start.width / start.height, 1e-3);
    ASSERT_EQ(rec->history.size(), 1u);

    // A side below 0.022 now: shrinking further changes nothing.
    const auto shrunk = control->GetPoints();
    rec->host.mousePress(Screen(shrunk[4]), 1, 0);
    // One fifth of the already shrunk diagonal, so a drag that still had effect would clearly
    // change the size.
    const PairF nearer = P(shrunk[6].x.value + 0.2 * (shrunk[4].x.value - shrunk[6].x.value),
                           shrunk[6].y.value + 0.2 * (shrunk[4].y.value - shrunk[6].y.value));
    rec->host.mouseMove(Screen(nearer), 1, 0);
    rec->host.mouseRelease(Screen(nearer), 1, 0);
    // Checked without a loose tolerance, because even a small change would mean that the tiny
    // title can still be shrunk.
    EXPECT_FLOAT_EQ(Geometry().width, small.width);
    EXPECT_FLOAT_EQ(Geometry().height, small.height);
    // The first command puts the start size back.
    ASSERT_TRUE(rec->history[0]->Undo());
    EXPECT_NEAR(Geometry().width, start.width, 1e-4);
}

TEST_F(TextTransformCtrlTest, ATurnedTitlesGrabbedCornerFollowsThePointerAndTheOppositeOneStays) {
    struct Case {
        float angle;
        int corner, opposite;
        double along;  // where the pointer goes on the start diagonal, 1 being the grabbed corner
    };
    for (const Case& c : {Case{30.0f, 4, 6, 1.4}, Case{30.0f, 3, 5, 0.7}, Case{200.0f, 5, 3, 1.25}}) {
        Place(0.5f, 0.5f, c.angle);
        const TextGeometry start = Geometry();
        const auto points = control->GetPoints();
        const PairF from = points[c.corner], fixed = points[c.opposite];
        // Keeping the target on the start diagonal makes the expected scale equal to the factor:
        // 1.4 puts the pointer 40 percent beyond the grabbed corner, and 0.7 puts it inside the
        // box.
        const PairF to = P(fixed.x.value + c.along * (from.x.value - fixed.x.value),
                           fixed.y.value + c.along * (from.y.value - fixed.y.value));
        ASSERT_NE(rec->host.mousePress(Screen(from), 1, 0).shape, 0);
        // Several moves, as a hand makes them: only where the pointer ends counts.
        for (double t : {0.3, 0.6, 1.0})
            rec->host.mouseMove(Screen(P(from.x.value + t * (to.x.value - from.x.value),
                                         from.y.value + t * (to.y.value - from.y.value))),
                                1, 0);
        rec->host.mouseRelease(Screen(to), 1, 0);
        // For the factor 1.4 the moves ask for 1.12, 1.24 and 1.4 times the start size. Each has
        // to be applied to the start geometry; multiplied onto each other they would give about
        // 1.94.
        EXPECT_NEAR(Geometry().width / start.width, c.along, 1e-3) << c.angle << " " << c.corner;
        EXPECT_NEAR(Geometry().angle, c.angle, 1e-4);
        // Binding again makes the corners below come from the stored geometry and not from what
        // the drag left in the control.
        Bind();
        const auto after = control->GetPoints();
        EXPECT_NEAR(after[c.corner].x.value, to.x.value, 1e-4) << c.angle << " " << c.corner;
        EXPECT_NEAR(after[c.corner].y.value, to.y.value, 1e-4);
        // The opposite corner must not move. Scaling a turned title about its middle would give
        // the right width and still fail here.
        EXPECT_NEAR(after[c.opposite].x.value, fixed.x.value, 1e-4);
        EXPECT_NEAR(after[c.opposite].y.value, fixed.y.value, 1e-4);
    }
}

TEST_F(TextTransformCtrlTest, TheHandleRadiusFollowsTheZoomOfEachTestNotOfTheBinding) {
    struct Case {
        double bindZoom, testZoom, radius;
    };
    for (const Case& c :
         {Case{1.0, 1.0, 7.0}, Case{1.0, 2.0, 11.0}, Case{2.0, 1.0, 7.0}, Case{2.0, 2.0, 11.0}}) {
        rec->zoom = c.bindZoom;
        Bind();
        // The zoom changes after the binding, so a radius remembered from Bind would fail in the
        // two mixed cases.
        rec->zoom = c.testZoom;
        const auto points = control->GetPoints();
        // sy is the number of pixels per frame unit of height, so dividing by it turns a pixel
        // distance into frame units.
        const double sy = control->Frame().sy;
        // Up from the top right corner (outside the box), down from the rotation handle.
        auto above = [&](double pixels) { return P(points[4].x.value, points[4].y.value + pixels / sy); };
        auto below = [&](double pixels) { return P(points[2].x.value, points[2].y.value - pixels / sy); };
        // The limit is tested half a pixel to each side: at zoom 1 the corner is hit at 6.5 pixels
        // and missed at 7.5, at zoom 2 at 10.5 and 11.5.
        EXPECT_EQ(control->HitTest(above(c.radius - 0.5)), 4) << c.bindZoom << " " << c.testZoom;
        EXPECT_NE(control->HitTest(above(c.radius + 0.5)), 4) << c.bindZoom << " " << c.testZoom;
        // The rotation handle reaches 1.5 times as far: 10.5 pixels at zoom 1, tested at 10 and
        // 11, and 16.5 at zoom 2, tested at 16 and 17.
        EXPECT_EQ(control->HitTest(below(1.5 * c.radius - 0.5)), 2);
        EXPECT_NE(control->HitTest(below(1.5 * c.radius + 0.5)), 2);
    }
}

TEST_F(TextTransformCtrlTest, ABodyDragIsOneUndoableCommandAndCancelLeavesNoEditOpen) {
    const TextGeometry start = Geometry();
    ASSERT_EQ(rec->host.mousePress(P(0.5, 0.5), 1, 0).shape, 7);
    rec->host.mouseMove(P(0.55, 0.5), 1, 0);
    rec->host.mouseMove(P(0.6, 0.4), 1, 0);
    rec->host.mouseRelease(P(0.6, 0.4), 1, 0);
    ASSERT_EQ(rec->history.size(), 1u);
    // Both moves count from the press, so the result is 0.1 and not 0.05 + 0.1.
    EXPECT_NEAR(Geometry().x, start.x + 0.1, 1e-3);
    EXPECT_NEAR(Geometry().y, start.y - 0.1, 1e-3);
    ASSERT_TRUE(rec->history[0]->Undo());
    EXPECT_NEAR(Geometry().x, start.x, 1e-6);

    // Cancelled mid-drag by the host, and by locking: the start comes back and no edit stays open.
    for (int way = 0; way < 2; ++way) {
        // The undo and the previous round changed the title from outside a drag, so the control is
        // bound again before the next press.
        Bind();
        rec->host.mousePress(P(0.5, 0.5), 1, 0);
        rec->host.mouseMove(P(0.7, 0.6), 1, 0);
        // Makes sure the drag had really moved the title; otherwise the restored position below
        // would prove nothing.
        ASSERT_GT(std::fabs(Geometry().x - start.x), 0.1);
        if (way == 0) {
            control->Cancel();
        } else {
            // Locking ends the drag. It is unlocked at once so that the move further down is
            // ignored because no drag is left, and not because the control is locked.
            control->SetLocked(true);
            control->SetLocked(false);
        }
        EXPECT_NEAR(Geometry().x, start.x, 1e-6);
        EXPECT_NEAR(Geometry().y, start.y, 1e-6);
        // EndControl would return a command if the cancel had left an edit open, so null is
        // expected.
        EXPECT_EQ(title->EndControl(true), nullptr) << "an edit was left open";
        EXPECT_EQ(control->GetDragMode(), TextTransformCtrl::kNone);
        rec->host.mouseMove(P(0.3, 0.3), 1, 0);
        EXPECT_NEAR(Geometry().x, start.x, 1e-6) << "a move after the cancel drags nothing";
    }
    EXPECT_EQ(rec->history.size(), 1u);
}

TEST_F(TextTransformCtrlTest, CtrlDownIsHandledAndCtrlUpIsNot) {
    MouseShape shape;
    // Ctrl pressed over the title's body is taken by the control, which also sets the move cursor
    // 7.
    EXPECT_TRUE(control->keyPress(P(0.5, 0.5), TextTransformCtrl::kKeyControl, 1, shape));
    EXPECT_EQ(shape.shape, 7);
    EXPECT_FALSE(control->keyRelease(P(0.5, 0.5), TextTransformCtrl::kKeyControl, 0, shape));
    EXPECT_EQ(shape.shape, 7);
    EXPECT_FALSE(control->keyPress(P(0.5, 0.5), 0x41, 0, shape)) << "another key";
    rec->host.mousePress(P(0.5, 0.5), 1, 0);
    // The same key is refused while the button is down, so pressing Ctrl halfway does not count as
    // a new key action.
    EXPECT_FALSE(control->keyPress(P(0.5, 0.5), TextTransformCtrl::kKeyControl, 1, shape)) << "during a drag";
    rec->host.mouseRelease(P(0.5, 0.5), 1, 0);
}

TEST_F(TextTransformCtrlTest, ARightClickShowsRemoveFlaggedByInsideAndClearAll) {
    for (const auto& [point, inside] : {std::pair{P(0.5, 0.5), 1}, std::pair{P(0.05, 0.9), 0}}) {
        rec->menus.clear();
        // The control does not take the right press itself; the menu comes with the release. The
        // unnamed MouseShape lives until the end of the statement and only serves as the required
        // output argument.
        EXPECT_FALSE(control->mousePress(point, 2, 0, *std::make_unique<MouseShape>()));
        rec->host.mouseRelease(point, 2, 0);
        ASSERT_EQ(rec->menus.size(), 1u);
        const PopupContent& menu = rec->menus[0];
        EXPECT_EQ(menu.id, 2);
        ASSERT_EQ(menu.children.size(), 2u);
        EXPECT_EQ(menu.children[0].name, "Remove Text");
        // The flag of the first entry tells whether the click was on the title, 1 in the middle
        // and 0 at (0.05, 0.9). The second entry is enabled in both cases.
        EXPECT_EQ(menu.children[0].flag, inside);
        EXPECT_EQ(menu.children[1].name, "Clear All Text");
        EXPECT_EQ(menu.children[1].flag, 1);
    }
    // No answer was set for the menus, so showing them must not change anything.
    EXPECT_TRUE(rec->history.empty());
}

TEST_F(TextTransformCtrlTest, AMoveNearTheCentreLineSnapsAndDrawsItsGuide) {
    Place(0.3f, 0.62f, 0.0f);
    const double aspect = control->Frame().aspect;
    // 0.003 of the canvas height from the vertical centre line: within 5 pixels of 1080.
    const double dx = (0.5 - 0.3) + 0.003 / aspect;
    rec->host.mousePress(P(0.3, 0.62), 1, 0);
    rec->host.mouseMove(P(0.3 + dx, 0.62), 1, 0);
    EXPECT_NEAR(Geometry().x, 0.5, 1e-5);
    // y stays as it was: 0.62 is about 130 pixels from the horizontal centre line, so only x is
    // pulled.
    EXPECT_NEAR(Geometry().y, 0.62, 1e-5);
    const auto segments = control->GetGuideSegments();
    ASSERT_FALSE(segments.empty());
    bool centre = false;
    // Both ends must be at 0.5, so a horizontal guide that merely crosses the middle does not
    // count. Other guides may be drawn as well.
    for (const auto& s : segments) centre |= std::fabs(s.x0 - 0.5) < 1e-4 && std::fabs(s.x1 - 0.5) < 1e-4;
    EXPECT_TRUE(centre) << "the vertical centre line is drawn";
    rec->host.mouseRelease(P(0.3 + dx, 0.62), 1, 0);
    EXPECT_TRUE(control->GetGuideSegments().empty());
    // Far from every line nothing snaps.
    Place(0.3f, 0.62f, 0.0f);
    rec->host.mousePress(P(0.3, 0.62), 1, 0);
    // 0.37 is about 250 pixels from the centre line, so x has to follow the pointer unchanged.
    rec->host.mouseMove(P(0.37, 0.62), 1, 0);
    EXPECT_NEAR(Geometry().x, 0.37, 1e-5);
    rec->host.mouseRelease(P(0.37, 0.62), 1, 0);
}

TEST_F(TextTransformCtrlTest, TheBlockChoiceFollowsATurnedTitle) {
    const TextGeometry g = Geometry();
    // The test needs this: the point placed along the turned width must be outside the upright
    // box, or the second check could not tell the two positions apart.
    ASSERT_GT(g.width * 1920 * 0.4, g.height * 1080 / 2) << "the title is wider than high";
    const PairF alongWidth = P(0.5 + 0.4 * g.width, 0.5);
    // The same pixel distance as alongWidth, but measured upwards. For a width of 0.3 it is 0.4 *
    // 0.3 * 1920 / 1080 = 0.213 of the canvas height.
    const PairF alongHeightTurned = P(0.5, 0.5 + 0.4 * g.width * 1920 / 1080);
    EXPECT_TRUE(control->ContainsBlockPoint(rec->target, title, alongWidth));
    EXPECT_FALSE(control->ContainsBlockPoint(rec->target, title, alongHeightTurned));
    // After a quarter turn the width runs vertically, so the two answers must be exchanged.
    Place(0.5f, 0.5f, 90.0f);
    EXPECT_FALSE(control->ContainsBlockPoint(rec->target, title, alongWidth));
    EXPECT_TRUE(control->ContainsBlockPoint(rec->target, title, alongHeightTurned));
}

TEST_F(TextTransformCtrlTest, AltMovesThePathWithTheTitle) {
    AddPath();
    const std::vector<PairF> before = EffectKeys();
    // The modifier 2 is Alt. The press is slightly off the middle, so the path must move by the
    // pointer's way, (0.05, -0.04), and not jump to the pointer.
    rec->host.mousePress(P(0.52, 0.5), 1, 2);
    rec->host.mouseMove(P(0.57, 0.46), 1, 2);
    rec->host.mouseRelease(P(0.57, 0.46), 1, 2);
    ASSERT_EQ(rec->history.size(), 1u);
    const std::vector<PairF> after = EffectKeys();
    ASSERT_EQ(after.size(), 2u);
    // The second key belongs to time 2000 while the drag happens at time 0, so it moves only
    // because the whole path does.
    EXPECT_NEAR(after[1].x.value - before[1].x.value, 0.05, 1e-4);
    EXPECT_NEAR(after[1].y.value - before[1].y.value, -0.04, 1e-4);
    // Without Alt the other key stays.
    rec->host.mousePress(P(0.57, 0.46), 1, 0);
    rec->host.mouseMove(P(0.6, 0.46), 1, 0);
    rec->host.mouseRelease(P(0.6, 0.46), 1, 0);
    // A plain drag at time 0 must leave the key at 2000 where the Alt drag put it.
    EXPECT_NEAR(EffectKeys()[1].x.value, after[1].x.value, 1e-6);
}

TEST_F(TextTransformCtrlTest, AKeyPointOutsideTheBoxStartsAMoveAndSeeksToItsTime) {
    AddPath();
    const double aspect = control->Frame().aspect;
    // 0.012 frame units beside the second key, about 13 pixels, and within the 0.02 reach of a key
    // point.
    const PairF key = P(0.8 * aspect + 0.012, 0.3);
    // With no box part under the pointer, the press can only succeed through the search for key
    // points.
    ASSERT_EQ(control->HitTest(key), TextTransformCtrl::kNone) << "outside the box at time 0";
    MouseShape shape;
    EXPECT_TRUE(control->mousePress(Screen(key), 1, 0, shape));
    ASSERT_EQ(rec->seeks.size(), 1u);
    // The title is at this key only at its time, so the press asks the host to go there before the
    // move begins.
    EXPECT_EQ(rec->seeks[0], TimeKey(2000.0));
    EXPECT_EQ(control->GetDragMode(), TextTransformCtrl::kMove);
    ASSERT_TRUE(control->GetSelectedKeyPoint());
    EXPECT_EQ(control->GetSelectedKeyPoint()->GetTime(), TimeKey(2000.0));
    control->mouseRelease(Screen(key), 1, 0, shape);
    // Farther than 0.02 there is no key point.
    rec->seeks.clear();
    // The first part may have left the host at the key's time, so the second part starts again
    // from time 0 with a new binding.
    rec->time = TimeKey(0.0);
    Bind();
    control->mousePress(Screen(P(0.8 * aspect + 0.025, 0.3)), 1, 0, shape);
    EXPECT_TRUE(rec->seeks.empty());
    control->mouseRelease(Screen(P(0.8 * aspect + 0.025, 0.3)), 1, 0, shape);
}

TEST_F(TextTransformCtrlTest, TheEarliestSegmentsFirstControlPointWins) {
    AddPath();
    std::unique_ptr<AttributeCurve> path(title->GetPathCurve());
    // Type 1 gives the segment the control points the test needs; both ends of the segment are set
    // to it.
    path->SetKeyPointCurveType(path->GetKeyPoints()[0], 1);
    path->SetKeyPointCurveType(path->GetKeyPoints()[1], 1);
    title->SetPathCurve(path.get());
    Bind();
    ASSERT_FALSE(control->GetSegments().empty());
    const auto [first, second] = control->GetSegments()[0]->GetControlPoints();
    ASSERT_TRUE(first && second);
    // Both controls of the segment placed within 0.02 of one point: the first one is taken.
    const double aspect = control->Frame().aspect;
    // SetPos takes canvas fractions and HitControlPoint frame units, hence the factor in one call
    // and not in the other. The second point ends up 0.01 frame units to the right of the first.
    first->SetPos(P(0.6, 0.7));
    second->SetPos(P(0.6 + 0.01 / aspect, 0.7));
    // The pointer is 0.005 from both control points, so distance cannot decide and the order in
    // the segment has to.
    control->HitControlPoint(P(0.6 * aspect + 0.005, 0.7));
    EXPECT_EQ(control->GetSelectedControl(), first);
}

TEST_F(TextTransformCtrlTest, AControlDragEndingWhereItStartedStillWritesThePathAsOneCommand) {
    AddPath();
    std::unique_ptr<AttributeCurve> path(title->GetPathCurve());
    path->SetKeyPointCurveType(path->GetKeyPoints()[0], 1);
    title->SetPathCurve(path.get());
    Bind();
    const auto [first, second] = control->GetSegments()[0]->GetControlPoints();
    ASSERT_TRUE(first);
    const double aspect = control->Frame().aspect;
    // The stored position is a canvas fraction, so x is multiplied by the aspect before Screen
    // turns it into a mouse position.
    const PairF at = Screen(P(first->GetPos().x.value * aspect, first->GetPos().y.value));
    EXPECT_TRUE(rec->host.mousePress(at, 1, 0).shape == 12);
    ASSERT_TRUE(control->GetSelectedControl());
    rec->host.mouseRelease(at, 1, 0);
    // Pressing and releasing a control point in one place still gives a command, so the count is 1
    // before the real drag starts.
    EXPECT_EQ(rec->history.size(), 1u);
    EXPECT_FALSE(control->GetSelectedControl());

    // A drag moves the control in the effect's path; undo puts it back.
    const PairF moved = Screen(P(first->GetPos().x.value * aspect + 0.05, first->GetPos().y.value + 0.05));
    rec->host.mousePress(at, 1, 0);
    rec->host.mouseMove(moved, 1, 0);
    rec->host.mouseRelease(moved, 1, 0);
    ASSERT_EQ(rec->history.size(), 2u);
    std::unique_ptr<AttributeCurve> written(title->GetPathCurve());
    const auto [written1, written2] = written->GetCurvePoints()[0]->GetControlPoints();
    ASSERT_TRUE(written1);
    // The point held from before the drags still has its start position, so it serves as the
    // reference. A move of 0.05 frame units is 0.05 / 1.778 = 0.028 in the canvas fractions of the
    // path.
    EXPECT_NEAR(written1->GetPos().x.value, first->GetPos().x.value + 0.05 / aspect, 1e-3);
}

TEST_F(TextTransformCtrlTest, ThePathTypeMenuSetsATypeEvenUnchangedAndIgnoresOtherAnswers) {
    AddPath();
    const double aspect = control->Frame().aspect;
    const PairF key = Screen(P(0.8 * aspect, 0.3));
    MouseShape shape;
    // The left press selects the key point; a right release over it asks for its curve type.
    ASSERT_TRUE(control->mousePress(key, 1, 0, shape));
    const int type = control->GetSelectedKeyPoint()->GetCurveType();
    // The answer is the path to the chosen entry: 0 for this menu, then the index of the curve
    // type.
    rec->answer = {0, type};
    EXPECT_TRUE(control->mouseRelease(key, 2, 0, shape));
    ASSERT_EQ(rec->menus.size(), 1u);
    ASSERT_EQ(rec->menus[0].children.size(), 3u);
    EXPECT_EQ(rec->menus[0].children[0].name, "Linear");
    EXPECT_EQ(rec->menus[0].children[1].name, "Curve");
    EXPECT_EQ(rec->menus[0].children[2].name, "Auto Curve");
    // The current type is the entry with id 0, found here by using the type as the index.
    EXPECT_EQ(rec->menus[0].children[type].id, 0) << "the current type is marked";
    EXPECT_EQ(rec->history.size(), 1u) << "the unchanged type is still written";
    EXPECT_FALSE(control->GetSelectedKeyPoint());
    // The choice was made on a right release while the left press was still open, so the left
    // release ends it.
    control->mouseRelease(key, 1, 0, shape);

    // Three answers that name no type: one number too few, one too many, and an index of 7 where
    // the menu has only 0 to 2.
    for (const std::vector<int>& answer :
         {std::vector<int>{1}, std::vector<int>{0, 1, 2}, std::vector<int>{0, 7}}) {
        const size_t commands = rec->history.size();
        ASSERT_TRUE(control->mousePress(key, 1, 0, shape));
        rec->answer = answer;
        EXPECT_FALSE(control->mouseRelease(key, 2, 0, shape));
        control->mouseRelease(key, 1, 0, shape);
        EXPECT_EQ(rec->history.size(), commands);
        EXPECT_EQ(std::unique_ptr<AttributeCurve>(title->GetPathCurve())->GetKeyPoints()[1]->GetCurveType(),
                  type);
    }
    // A new type.
    ASSERT_TRUE(control->mousePress(key, 1, 0, shape));
    // Picks a valid type that differs from the current one whatever that is: 2 when it is 1,
    // otherwise 1.
    rec->answer = {0, type == 1 ? 2 : 1};
    EXPECT_TRUE(control->mouseRelease(key, 2, 0, shape));
    control->mouseRelease(key, 1, 0, shape);
    EXPECT_EQ(std::unique_ptr<AttributeCurve>(title->GetPathCurve())->GetKeyPoints()[1]->GetCurveType(),
              type == 1 ? 2 : 1);

    // A host that shows its menu later hands the choice back once.
    const size_t commands = rec->history.size();
    ASSERT_TRUE(control->mousePress(key, 1, 0, shape));
    // An empty answer stands for a host that has no choice yet, so the release reports nothing
    // done and adds no command.
    rec->answer = {};
    EXPECT_FALSE(control->mouseRelease(key, 2, 0, shape));
    control->mouseRelease(key, 1, 0, shape);
    EXPECT_EQ(rec->history.size(), commands);
    // The choice arrives after both releases, so the control must still know which key point the
    // menu was for. The chosen index 0 becomes its type.
    ASSERT_TRUE(rec->host.DeliverPopupChoice({0, 0}));
    EXPECT_EQ(rec->history.size(), commands + 1);
    EXPECT_EQ(std::unique_ptr<AttributeCurve>(title->GetPathCurve())->GetKeyPoints()[1]->GetCurveType(), 0);
    // The first delivery used up the waiting choice, so a second one finds nothing to answer and
    // is refused.
    EXPECT_FALSE(rec->host.DeliverPopupChoice({0, 1}));
}

TEST_F(TextTransformCtrlTest, TheOverlayDrawsTheTurnedFrameAndItsRotationHandle) {
    Place(0.5f, 0.5f, 30.0f);
    // The title itself is drawn first, turned by its own renderer, so the picture shows whether the
    // frame follows the text.
    const RgbaPicture picture = PaintOverlay(
        *this, device, control, 1920, 1080, "text_transform_overlay",
        [this](const RgbaPicture& p) {
            auto input = Upload(p);
            auto output = EmptyFrame(1920, 1080);
            // A failed render returns a null frame, so it is not mistaken for a drawn title.
            return title->filter(info, nullptr, {input}, output) ? output : std::shared_ptr<VideoFrame>();
        },
        [this](const auto& f) { return ReadBack(f); });
    ASSERT_EQ(picture.width, 1920);
    // The orange corner marks sit at the turned corners; the frame's middle stays the background.
    auto orangeNear = [&](const PairF& widget) {
        // Screen points are fractions with y running down, as the picture's rows do, so scaling by
        // the size gives the pixel directly.
        const int cx = static_cast<int>(widget.x.value * 1920), cy = static_cast<int>(widget.y.value * 1080);
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int x = cx + dx, y = cy + dy;
                if (x < 0 || y < 0 || x >= 1920 || y >= 1080) continue;
                const uint8_t* px = picture.At(x, y);
                // High red, medium green and little blue: the limit on blue keeps white text from
                // passing for orange. One match in the 9 x 9 pixels around the corner is enough,
                // which allows for rounding and soft edges.
                if (px[0] > 220 && px[1] > 150 && px[1] < 215 && px[2] < 60) return true;
            }
        return false;
    };
    const auto screen = control->GetScreenPoints();
    for (int corner : {3, 4, 5, 6}) EXPECT_TRUE(orangeNear(screen[corner])) << "corner " << corner;
    // Every white pixel of the turned title lies inside the turned frame (or on the rotation handle).
    std::vector<PairF> quad;
    // The corners are taken in order around the box, because the inside test joins each one to the
    // next.
    for (int corner : {3, 4, 5, 6})
        quad.push_back(P(screen[corner].x.value * 1920, screen[corner].y.value * 1080));
    auto inside = [&](double x, double y) {
        // Inside the convex frame grown by 6 pixels: on the inner side of every edge, or close to it.
        int sign = 0;
        for (size_t i = 0; i < 4; ++i) {
            const PairF& a = quad[i];
            const PairF& b = quad[(i + 1) % 4];
            const double ex = b.x.value - a.x.value, ey = b.y.value - a.y.value;
            const double cross = ex * (y - a.y.value) - ey * (x - a.x.value);
            // The cross product divided by the edge's length is the signed distance in pixels from
            // the line through that edge.
            const double distance = cross / std::hypot(ex, ey);
            if (std::fabs(distance) <= 6.0) continue;
            const int s = distance > 0 ? 1 : -1;
            // The first edge farther than 6 pixels fixes the side, and every other far edge must
            // agree. So the corners may run either way round.
            if (sign != 0 && s != sign) return false;
            sign = s;
        }
        return true;
    };
    const double hx = screen[2].x.value * 1920, hy = screen[2].y.value * 1080;
    int text = 0, outside = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            const uint8_t* px = picture.At(x, y);
            if (px[0] < 200 || px[1] < 200 || px[2] < 200) continue;
            // The rotation handle is white as well and lies outside the frame, so a circle of 20
            // pixels around it is left out.
            if (std::hypot(x - hx, y - hy) < 20) continue;
            if (inside(x, y)) {
                ++text;
            } else {
                ++outside;
            }
        }
    // With no title drawn there would be no white pixel outside either, so a minimum of text
    // pixels keeps the next check meaningful.
    EXPECT_GT(text, 500) << "the title is drawn";
    EXPECT_EQ(outside, 0) << "white pixels outside the frame";
    // The rotation handle is white at its centre.
    const uint8_t* handle =
        picture.At(static_cast<int>(screen[2].x.value * 1920), static_cast<int>(screen[2].y.value * 1080));
    // White would give 765, so the limit asks for an average above 200 per channel and leaves room
    // for blending.
    EXPECT_GT(handle[0] + handle[1] + handle[2], 600);
}

TEST_F(TextTransformCtrlTest, ADragOnThePreviewWidgetMovesTheTitleAsOneCommand) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    GLDevice* widgetDevice = CreateGLDevice(&GlobalOpenGL::Instance(), false, false);
    auto* widget = dynamic_cast<EglWidgetDevice*>(widgetDevice);
    ASSERT_NE(widget, nullptr);
    widget->resize(400, 200);
    widget->show();
    // The window has to be on screen before it can be drawn to and receive the mouse events below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget, 30000));  // the X server is shared and may be busy
    {
        // The inner block destroys this host before the widget it works on is deleted at the end
        // of the test.
        RecordingHost preview(nullptr, widgetDevice, 0);
        preview.block = texts->block;
        preview.host.SetActiveEffect(title, preview.target);
        ASSERT_NE(dynamic_cast<TextTransformCtrl*>(preview.host.GetActiveControl()), nullptr);
        const TextGeometry start = Geometry();
        // The title's middle is the widget's middle; y runs down in the widget.
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
        // The moves go 20 and then 40 pixels to the right of the press, and 10 and then 20 pixels
        // up.
        QTest::mouseMove(widget, QPoint(220, 90));
        QTest::mouseMove(widget, QPoint(240, 80));
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(240, 80));
        ASSERT_EQ(preview.history.size(), 1u);
        EXPECT_NEAR(Geometry().x - start.x, 40.0 / 400.0, 0.01);
        // Going up means a smaller y in the widget but a larger one in the title, so 20 of 200
        // pixels count as +0.1.
        EXPECT_NEAR(Geometry().y - start.y, 20.0 / 200.0, 0.01);
        ASSERT_TRUE(preview.history[0]->Undo());
        EXPECT_NEAR(Geometry().x, start.x, 1e-6);
    }
    delete widget;
}

TEST_F(TextTransformCtrlTest, HoveringShowsEachKindsCursorAndHintsOnce) {
    const auto points = control->GetPoints();
    struct Case {
        PairF frame;
        int cursor;
        std::vector<std::string> texts;
    };
    // Corners on the same diagonal share a cursor: 3 and 5 give 6, while 4 and 6 give 5. The last
    // row is empty canvas with cursor 0 and an empty hint list.
    const Case cases[] = {
        {points[1], 7, {"Move Text"}},
        {points[2], 13, {"Rotate with rect rotation"}},
        {points[3], 6, {"Resize", "Resize referring center"}},
        {points[4], 5, {"Resize", "Resize referring center"}},
        {points[5], 6, {"Resize", "Resize referring center"}},
        {points[6], 5, {"Resize", "Resize referring center"}},
        {P(0.05, 0.95), 0, {}},
    };
    for (const Case& c : cases) {
        const size_t sent = rec->hints.size();
        EXPECT_EQ(rec->host.mouseMove(Screen(c.frame), 0, 0).shape, c.cursor);
        rec->host.mouseMove(Screen(c.frame), 0, 0);
        // The second move at the same place must send nothing more. The last row also counts one,
        // so leaving the title clears the hints by sending an empty list.
        ASSERT_EQ(rec->hints.size(), sent + 1) << "sent once for " << c.cursor;
        std::vector<std::string> texts;
        for (const auto& hint : rec->hints.back()) texts.push_back(hint.text);
        EXPECT_EQ(texts, c.texts);
        if (texts.size() == 2) {
            EXPECT_EQ(rec->hints.back()[1].modifierMask, 1) << "with Ctrl";
        }
    }
}
