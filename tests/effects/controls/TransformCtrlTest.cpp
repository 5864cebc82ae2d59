/*
 * Drives a GLTransformCtrl with simulated mouse, key and wheel input and checks the transformer's
 * values, the recorded undo commands, the hint lists and the popup menus. TransformHost wires a
 * GLController to a fake block and stores what its callbacks receive; PathHost adds two anchor
 * keyframes and scripted menu answers. Input enters through the host, or straight through the
 * control where a test needs the returned bool. An edit then comes back as changed transformer
 * settings plus a command in the history, which tests undo to compare against earlier values. The
 * widget test sends real Qt events and is skipped without a display.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierPoint.h"
#include "src/model/effectmodel/Attribute/IAttributeCurve.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/controls/GLTransformCtrl.h"
#include "src/effects/geometry/Transformer/Transformer.h"
#include "src/effects/geometry/Transformer/TransformerResource.h"
#include "src/foundation/utils/CBaseCommand.h"

#include <QTest>
#include <QWheelEvent>

#include "src/gl/opengl/DeviceCreator.h"
#include "src/gl/opengl/EglWidgetDevice.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "tests/gl/opengl/GLTestSupport.h"

using namespace ctltest;

namespace {

// A 1920 x 1080 view of a block whose transformer shows a half-size frame in the middle; commands go
// to a recording undo history, hints to a list.
struct TransformHost {
    // The callbacks installed here capture this, so a fixture must stay at the address where it
    // was built; a copied or moved one would keep writing into the old object's lists. The default
    // arguments build a host with no device and no flags, which is enough for tests that call the
    // mouse and key methods directly.
    explicit TransformHost(GLDevice* device = nullptr, int flags = 0) : host(device, nullptr, {}, flags) {
        block = std::make_shared<FakeBlock>();
        attribute = std::make_shared<EffectsAttribute>(MediaAttribute::EffectList{});
        attribute->SetOwnerBlock(block.get());
        transformer = std::make_shared<Transformer>(TimeKey(0.0), TimeKey(10.0),
                                                    std::make_shared<TransformerResource>(), attribute.get());
        transformer->SetSourceSizeOverride(P(1920, 1080));
        // Source and screen are both 1920 x 1080, so factors of 0.5 give a 960 x 540 frame.
        // Centred, it spans 0.25 to 0.75 on both axes. The test points depend on this: (0.45,
        // 0.45) is inside, while (0.05, 0.05), (0.02, 0.02) and (0.3, 0.2) are outside, the last
        // because 0.2 is below 0.25.
        transformer->GetWidthFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.5));
        transformer->GetHeightFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.5));
        attribute->AddEffect(transformer);
        // The same attribute is stored under a fixed name and under its own id, so both keys lead
        // to the one object that holds the transformer.
        block->attributes["VideoAttribute"] = attribute;
        block->attributes[attribute->GetId()] = attribute;
        // Serves as an opaque handle for the host; the integer in it is not read here. The block
        // callback below ignores which target it is asked about and returns the same single block.
        target = std::make_shared<int>(1);
        host.SetScreenSize(1920, 1080);
        host.SetQueryCallbacks(
            nullptr, nullptr, nullptr, [this] { return std::vector<GLController::HostEntry>{{target}}; },
            [this](const GLController::Target&) { return std::vector<GLController::Block>{block}; }, nullptr);
        host.SetGeometryCallbacks(
            nullptr, nullptr, nullptr, nullptr,
            [this](const std::shared_ptr<CBaseCommand>& c, int) { history.push_back(c); }, nullptr, nullptr,
            nullptr, nullptr);
        host.SetMappingCallbacks([] { return P(1920, 1080); }, nullptr, [] { return P(1920, 1080); }, nullptr,
                                 nullptr, nullptr,
                                 [this](ValueKey change, PairF anchor) {
                                     zooms.push_back({change, anchor});
                                 },
                                 nullptr, nullptr, nullptr, nullptr);
        host.SetAllControlsShown(true);
        host.SetHintCallback([this](const std::vector<ControllerHint>& h) { hints.push_back(h); });
        // Activation comes after the callbacks are installed, and the control can be fetched only
        // once an effect is active. The cast leaves control null if the active control is of
        // another type, which the first test asserts against.
        host.SetActiveEffect(transformer, target);
        control = dynamic_cast<GLTransformCtrl*>(host.GetActiveControl());
    }
    // Reads the anchor at time 0, so with keyframes present it reports the first key and says
    // nothing about later ones.
    PairF Anchor() { return transformer->GetAnchorPositionSetting()->GetValue(TimeKey(0.0)); }

    GLController host;
    std::shared_ptr<FakeBlock> block;
    std::shared_ptr<EffectsAttribute> attribute;
    std::shared_ptr<Transformer> transformer;
    std::shared_ptr<int> target;
    // Borrowed from the host and not deleted here. It is fetched once in the constructor, so code
    // that activates an effect again should ask the host for the control anew.
    GLTransformCtrl* control = nullptr;
    std::vector<std::shared_ptr<CBaseCommand>> history;
    std::vector<std::vector<ControllerHint>> hints;
    std::vector<std::pair<ValueKey, PairF>> zooms;
};

}  // namespace

// The drag goes from (0.45, 0.45) to (0.55, 0.40) in two moves, yet the history must hold a single
// command. The pointer travels 0.1 + 0.05 = 0.15 in total, so the 0.05 threshold proves a real
// shift without fixing the exact distance.
TEST(TransformCtrl, ABodyDragPushesOneCommandAndUndoRestores) {
    TransformHost h;
    ASSERT_NE(h.control, nullptr);
    ASSERT_EQ(h.control->GetTransformer(), h.transformer);
    const PairF before = h.Anchor();
    EXPECT_EQ(h.host.mousePress(P(0.45, 0.45), 1, 0).shape, 15);
    h.host.mouseMove(P(0.5, 0.45), 1, 0);
    h.host.mouseMove(P(0.55, 0.40), 1, 0);
    h.host.mouseRelease(P(0.55, 0.40), 1, 0);
    ASSERT_EQ(h.history.size(), 1u);
    EXPECT_EQ(h.history[0]->GetName(), "EffectCopyCmd");
    const PairF after = h.Anchor();
    EXPECT_GT(std::fabs(after.x.value - before.x.value) + std::fabs(after.y.value - before.y.value), 0.05);
    ASSERT_TRUE(h.history[0]->Undo());
    EXPECT_NEAR(h.Anchor().x.value, before.x.value, 1e-9);
    EXPECT_NEAR(h.Anchor().y.value, before.y.value, 1e-9);
    // Executing again after the undo acts as the redo and must land on the same anchor that the
    // drag produced.
    ASSERT_TRUE(h.history[0]->Execute(false));
    EXPECT_NEAR(h.Anchor().x.value, after.x.value, 1e-9);
}

TEST(TransformCtrl, EscapeMidDragPushesNothingAndRestores) {
    TransformHost h;
    const PairF before = h.Anchor();
    h.host.mousePress(P(0.45, 0.45), 1, 0);
    h.host.mouseMove(P(0.6, 0.45), 1, 0);
    // Asserted before Escape is sent: if the drag had not moved the anchor, the restore checks
    // below would pass without proving anything.
    ASSERT_GT(std::fabs(h.Anchor().x.value - before.x.value), 0.05);
    h.host.keyPress(P(0.6, 0.45), GLTransformCtrl::kKeyEscape, 0);
    EXPECT_TRUE(h.history.empty());
    EXPECT_NEAR(h.Anchor().x.value, before.x.value, 1e-9);
    EXPECT_NEAR(h.Anchor().y.value, before.y.value, 1e-9);
    // A move afterwards drags nothing.
    h.host.mouseMove(P(0.7, 0.45), 1, 0);
    EXPECT_NEAR(h.Anchor().x.value, before.x.value, 1e-9);
}

TEST(TransformCtrl, AClickOnEmptyCanvasLetsTheHostChooseAndGrabsNothing) {
    TransformHost h;
    MouseShape shape;
    // Calls the control itself because its return value is under test. The press is declined with
    // false, while the matching release still returns true.
    EXPECT_FALSE(h.control->mousePress(P(0.05, 0.05), 1, 0, shape));
    EXPECT_TRUE(h.control->mouseRelease(P(0.05, 0.05), 1, 0, shape));
    EXPECT_TRUE(h.history.empty());
}

TEST(TransformCtrl, HintsAreSentOncePerModeAndFollowTheModifierKeys) {
    TransformHost h;
    h.host.mouseMove(P(0.45, 0.45), 0, 0);
    h.host.mouseMove(P(0.46, 0.45), 0, 0);
    ASSERT_EQ(h.hints.size(), 1u) << "the same mode twice is sent once";
    ASSERT_EQ(h.hints[0].size(), 2u);
    EXPECT_EQ(h.hints[0][0].text, "Move rect only");
    EXPECT_EQ(h.control->GetHintMode(), 0);
    // Over the anchor the hit test offers it only with Control: the key itself switches the list.
    h.host.mouseMove(P(0.5, 0.5), 0, 0);
    const size_t sent = h.hints.size();
    const int plainMode = h.control->GetHintMode();
    // The pointer stays at the same spot, so a change of mode can come only from the key. The last
    // argument is 1 while Control is held and 0 on the release.
    h.host.keyPress(P(0.5, 0.5), GLTransformCtrl::kKeyControl, 1);
    EXPECT_EQ(h.control->GetHintMode(), 2);
    EXPECT_EQ(h.hints.back()[0].text, "Move anchor only");
    h.host.keyRelease(P(0.5, 0.5), GLTransformCtrl::kKeyControl, 0);
    EXPECT_EQ(h.control->GetHintMode(), plainMode);
    // If plain hovering is already in mode 2, pressing and releasing Control changes nothing and
    // sends nothing. Otherwise the press sends one list and the release another, which makes two.
    EXPECT_EQ(h.hints.size(), sent + (plainMode == 2 ? 0u : 2u));
    // Away from the frame: the empty list.
    h.host.mouseMove(P(0.02, 0.02), 0, 0);
    EXPECT_EQ(h.control->GetHintMode(), 6);
    EXPECT_TRUE(h.hints.back().empty());
}

// Covers both ways a binding ends: Escape with no drag in progress, and destruction of the host.
// The fixture lives in a unique_ptr so that it can be destroyed mid-test, and the extra shared_ptr
// keeps the transformer alive to be queried afterwards.
TEST(TransformCtrl, TheTransformerKeepsNoCallbacksIntoAGoneOrUnboundControl) {
    auto h = std::make_unique<TransformHost>();
    EXPECT_TRUE(h->transformer->HasFixCallbacks());
    // Escape without a drag lets go of the target and the transformer.
    h->host.keyPress(P(0.5, 0.5), GLTransformCtrl::kKeyEscape, 0);
    EXPECT_FALSE(h->transformer->HasFixCallbacks());
    h->host.SetActiveEffect(h->transformer, h->target);
    EXPECT_TRUE(h->transformer->HasFixCallbacks());
    std::shared_ptr<Transformer> kept = h->transformer;
    h.reset();
    EXPECT_FALSE(kept->HasFixCallbacks());
}

// Uses the point inside the frame that starts a drag in the other tests, so the refusals come from
// the lock and not from missing the frame.
TEST(TransformCtrl, LockedTakesNothing) {
    TransformHost h;
    h.control->SetLocked(true);
    MouseShape shape;
    EXPECT_FALSE(h.control->mousePress(P(0.45, 0.45), 1, 0, shape));
    EXPECT_FALSE(h.control->mouseMove(P(0.45, 0.45), 0, 0, shape));
}

TEST(TransformCtrlWidget, ADragOnThePreviewMovesTheFrameAndAWheelTurnZooms) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    GLDevice* device = CreateGLDevice(&GlobalOpenGL::Instance(), false, false);
    auto* widget = dynamic_cast<EglWidgetDevice*>(device);
    ASSERT_NE(widget, nullptr);
    widget->resize(400, 200);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget, 30000));  // the X server is shared and may be busy
    {
        // The inner scope ends the host before the widget is deleted, since the host was given
        // that widget as its device. The viewport flag is passed for the wheel check further down.
        TransformHost h(device, GLController::kViewportControl);
        const PairF before = h.Anchor();
        // Canvas (0.45, 0.45) is widget (180, 110): y runs down in the widget.
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(180, 110));
        QTest::mouseMove(widget, QPoint(200, 110));
        QTest::mouseMove(widget, QPoint(240, 100));
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(240, 100));
        ASSERT_EQ(h.history.size(), 1u);
        // The pointer moves 60 of 400 pixels right, which is 0.15, and 10 of 200 pixels up, which
        // is 0.05 and positive because canvas y runs upward. The tolerance of 0.02 equals 8 pixels
        // across and 4 pixels down.
        EXPECT_NEAR(h.Anchor().x.value - before.x.value, 60.0 / 400.0, 0.02);
        EXPECT_NEAR(h.Anchor().y.value - before.y.value, 10.0 / 200.0, 0.02);

        // Away from the frame the wheel reaches the viewport control.
        QWheelEvent wheel(QPointF(20, 20), widget->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        ASSERT_EQ(h.zooms.size(), 1u);
        // The callback receives the change and not the factor itself: a wheel delta of 120 gives a
        // factor of 10/9, so about 0.1111 is expected.
        EXPECT_NEAR(h.zooms[0].first.value, 1.1111111111111112 - 1.0, 1e-9);
    }
    delete widget;
}

namespace {

// Two anchor keyframes: (0.5, 0.5) at 0 and (0.7, 0.5) at 10; menus answered by `answer`.
struct PathHost : TransformHost {
    // The base constructor has already activated the control by the time these keyframes are
    // added. The control works on its own copy of the key points, so ReloadCurve has to come last
    // to bring both keys into it.
    PathHost() {
        auto anchor = transformer->GetAnchorPositionSetting();
        anchor->AddKeyframe(TimeKey(0.0));
        anchor->SetValue(TimeKey(0.0), P(0.5, 0.5));
        anchor->AddKeyframe(TimeKey(10.0));
        anchor->SetValue(TimeKey(10.0), P(0.7, 0.5));
        // Returns the scripted answer at once. An empty answer means that no choice has been made
        // yet; otherwise the second number is the index of the chosen menu entry.
        host.SetPopupQueryCallback([this](const PopupContent& menu) {
            menus.push_back(menu);
            return answer;
        });
        control->ReloadCurve();
    }
    std::vector<PairF> SettingKeys() {
        std::vector<PairF> keys;
        auto setting = std::static_pointer_cast<EffectSettingBase>(transformer->GetAnchorPositionSetting());
        // The curve obtained here has to be handed back through ReleaseObject, so the positions
        // are copied into the result before that call.
        AttributeCurve* copy = setting->GetCurve();
        for (const auto& key : copy->GetKeyPoints()) keys.push_back(key->GetPos());
        setting->ReleaseObject(copy);
        return keys;
    }
    // Reads the control's copy of the key points. Comparing it with SettingKeys shows whether the
    // control still matches the setting after an edit.
    std::vector<PairF> CopyKeys() {
        std::vector<PairF> keys;
        for (const auto& key : control->GetKeyPoints()) keys.push_back(key->GetPos());
        return keys;
    }
    std::vector<PopupContent> menus;
    std::vector<int> answer;
};

}  // namespace

TEST(TransformCtrlPath, RightClickOpensTheCurveTypeMenuOnAKeyPointElseTheTransformMenu) {
    PathHost h;
    ASSERT_EQ(h.control->GetKeyPoints().size(), 2u);
    ASSERT_NE(h.control->GetSelectedKey(), nullptr);
    EXPECT_EQ(h.control->GetSelectedKey()->GetTime(), TimeKey(0.0));
    // Button 2 is the right button in these calls, and 1 the left. The click lands exactly on the
    // second key, at (0.7, 0.5).
    h.host.mousePress(P(0.7, 0.5), 2, 0);
    h.host.mouseRelease(P(0.7, 0.5), 2, 0);
    ASSERT_EQ(h.menus.size(), 1u);
    ASSERT_EQ(h.menus[0].children.size(), 3u);
    EXPECT_EQ(h.menus[0].children[0].name, "Linear");
    const int type = h.control->GetSelectedKey()->GetCurveType();
    // The curve type doubles as an index into the menu's entries, so the entry at that index must
    // be the marked one.
    EXPECT_EQ(h.menus[0].children[type].id, 0) << "the key point's own type is checked";
    EXPECT_EQ(h.control->GetSelectedKey()->GetTime(), TimeKey(10.0)) << "the clicked key point is selected";

    h.host.mousePress(P(0.3, 0.2), 2, 0);
    h.host.mouseRelease(P(0.3, 0.2), 2, 0);
    ASSERT_EQ(h.menus.size(), 2u);
    ASSERT_EQ(h.menus[1].children.size(), 2u);
    EXPECT_EQ(h.menus[1].children[0].name, "Reset to original");
    // A right drag opens nothing.
    h.host.mousePress(P(0.3, 0.2), 2, 0);
    // The release is 0.05 away from the press, which makes this a drag, so the menu count stays at
    // 2.
    h.host.mouseRelease(P(0.35, 0.2), 2, 0);
    EXPECT_EQ(h.menus.size(), 2u);
    EXPECT_TRUE(h.history.empty());
}

TEST(TransformCtrlPath, CurveTypeChoiceIsOneCommandOnlyWhenItChanges) {
    PathHost h;
    h.host.mousePress(P(0.7, 0.5), 2, 0);
    // The first click picks entry 0 and the lambda returns the type that results. Whether this
    // records a command depends on the key's initial type, so the history size is measured
    // afterwards and not assumed.
    const int type = [&] {
        h.answer = {0, 0};
        h.host.mouseRelease(P(0.7, 0.5), 2, 0);
        return h.control->GetSelectedKey()->GetCurveType();
    }();
    const size_t after = h.history.size();
    // Choosing the type the key point already has records nothing.
    h.answer = {0, type};
    h.host.mousePress(P(0.7, 0.5), 2, 0);
    h.host.mouseRelease(P(0.7, 0.5), 2, 0);
    EXPECT_EQ(h.history.size(), after);
    EXPECT_EQ(h.control->GetSelectedKey()->GetCurveType(), type);
}

TEST(TransformCtrlPath, ResetToOriginalThroughASynchronousHostIsOneUndoableCommand) {
    PathHost h;
    // 0.3 differs from the fixture's 0.5, so the reset has something visible to change and the
    // undo has a distinct value to bring back. The check after the reset requires just that the
    // factor is no longer 0.3.
    h.transformer->GetWidthFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.3));
    h.answer = {0, 0};
    h.host.mousePress(P(0.3, 0.2), 2, 0);
    h.host.mouseRelease(P(0.3, 0.2), 2, 0);
    ASSERT_EQ(h.history.size(), 1u);
    EXPECT_NE(h.transformer->GetWidthFactorSetting()->GetValue(TimeKey(0.0)).value, 0.3);
    EXPECT_EQ(h.CopyKeys(), h.SettingKeys()) << "the copy follows the setting after a reset";
    ASSERT_TRUE(h.history[0]->Undo());
    EXPECT_NEAR(h.transformer->GetWidthFactorSetting()->GetValue(TimeKey(0.0)).value, 0.3, 1e-9);
}

TEST(TransformCtrlPath, ResetToOriginalThroughTheLaterChoiceEntryPoint) {
    PathHost h;
    h.transformer->GetWidthFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.3));
    h.answer = {};  // the preview shows its menu later
    h.host.mousePress(P(0.3, 0.2), 2, 0);
    h.host.mouseRelease(P(0.3, 0.2), 2, 0);
    ASSERT_EQ(h.menus.size(), 1u);
    EXPECT_TRUE(h.history.empty());
    // The click left the menu pending with no command recorded; delivering the choice performs the
    // reset. It also uses up the pending menu, so a second delivery returns false.
    ASSERT_TRUE(h.host.DeliverPopupChoice({0, 0}));
    ASSERT_EQ(h.history.size(), 1u);
    EXPECT_EQ(h.CopyKeys(), h.SettingKeys());
    EXPECT_FALSE(h.host.DeliverPopupChoice({0, 0})) << "a choice is delivered once";
    ASSERT_TRUE(h.history[0]->Undo());
    EXPECT_NEAR(h.transformer->GetWidthFactorSetting()->GetValue(TimeKey(0.0)).value, 0.3, 1e-9);
}

TEST(TransformCtrlPath, AControlHandleDragIsOneCommandAndMovesTheCurve) {
    PathHost h;
    auto anchor = std::static_pointer_cast<EffectSettingBase>(h.transformer->GetAnchorPositionSetting());
    // The key at time 0 is given curve type 1 so that it has handles to grab. This changes the
    // setting directly, so the control must reload before VisibleControls can report them.
    ASSERT_TRUE(anchor->SetCurvePointType(TimeKey(0.0), 1));
    h.control->ReloadCurve();
    const auto controls = h.control->VisibleControls(h.control->GetSelectedKey());
    ASSERT_FALSE(controls.empty()) << "a curved key point shows its control handles";
    // Held by value, so the move and release targets stay relative to where the handle was before
    // the drag.
    const PairF start = controls.front()->GetPos();
    EXPECT_EQ(h.host.mousePress(start, 1, 0).shape, 17);
    h.host.mouseMove(PairF(ValueKey(start.x.value + 0.02), ValueKey(start.y.value + 0.05)), 1, 0);
    h.host.mouseRelease(PairF(ValueKey(start.x.value + 0.02), ValueKey(start.y.value + 0.05)), 1, 0);
    ASSERT_EQ(h.history.size(), 1u);
    // The setting's curve took the moved control: the path between the keys bends differently.
    const PairF middleAfter = h.transformer->GetAnchorPositionSetting()->GetValue(TimeKey(5.0));
    ASSERT_TRUE(h.history[0]->Undo());
    const PairF middleBefore = h.transformer->GetAnchorPositionSetting()->GetValue(TimeKey(5.0));
    // Time 5 lies halfway between the keys at 0 and 10. The sample with the drag applied has to be
    // taken before Undo, and adding both axis differences catches a bend in either direction.
    EXPECT_GT(std::fabs(middleAfter.y.value - middleBefore.y.value) +
                  std::fabs(middleAfter.x.value - middleBefore.x.value),
              1e-4);
}

TEST(TransformCtrlPath, HoveringAndPressingKeyPoints) {
    PathHost h;
    std::vector<TimeKey> seeks;
    // The setters take their callbacks as one full list, so the history, target and block
    // callbacks are passed again next to the new ones; the checks and the control still rely on
    // them.
    h.host.SetGeometryCallbacks(
        nullptr, nullptr, nullptr, [&](const TimeKey& t) { seeks.push_back(t); },
        [&h](const std::shared_ptr<CBaseCommand>& c, int) { h.history.push_back(c); }, nullptr, nullptr,
        nullptr, nullptr);
    // The playhead follows the seeks, and the edit time with it.
    auto now = [&seeks](const GLController::Target&, int) {
        return seeks.empty() ? TimeKey(0.0) : seeks.back();
    };
    // The third callback returns the time unchanged, so the key's time of 10 can be compared
    // directly with the recorded seek.
    h.host.SetQueryCallbacks(
        now, now, [](const GLController::Target&, const TimeKey& t) { return t; },
        [&h] { return std::vector<GLController::HostEntry>{{h.target}}; },
        [&h](const GLController::Target&) { return std::vector<GLController::Block>{h.block}; }, nullptr);
    // The key at 10 is not the selected one (the edit time is 0).
    EXPECT_EQ(h.host.mouseMove(P(0.7, 0.5), 0, 0).shape, 16);
    EXPECT_EQ(h.control->GetHintMode(), 4);
    EXPECT_EQ(h.hints.back()[0].text, "Choose curve type");
    // A press on it seeks there and selects it; a following drag moves the frame at that key.
    EXPECT_TRUE(h.control->mousePress(P(0.7, 0.5), 1, 0, *std::make_unique<MouseShape>()));
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0], TimeKey(10.0));
    EXPECT_EQ(h.control->GetSelectedKey()->GetTime(), TimeKey(10.0));
    MouseShape shape;
    h.control->mouseRelease(P(0.7, 0.5), 1, 0, shape);
    EXPECT_TRUE(h.history.empty()) << "a click without a move changes nothing";
    // Hovering the selected key point now offers moving the anchor.
    h.host.mouseMove(P(0.7, 0.5), 0, 0);
    // The same point gave mode 4 earlier, when the key at 10 was not selected. The seek moved the
    // edit time to 10 and selected it, so hovering now gives mode 2.
    EXPECT_EQ(h.control->GetHintMode(), 2);
}
