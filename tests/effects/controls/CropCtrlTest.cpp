/*
 * Drives the crop control with pointer events given to a GLController, as a user dragging in the
 * preview would, and reads the result from the Cropper's settings. Press starts a drag, moves
 * write the settings at once, and release hands one command to the host, which the fixture
 * collects in a list. Picture and screen are both 1000 x 1000, so a pointer step of 0.1 is a
 * margin change of 0.1. The tests then run the collected commands themselves to check undo and
 * redo.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/controls/GLCropCtrl.h"
#include "src/effects/geometry/Cropper/Cropper.h"
#include "src/effects/geometry/Cropper/CropperResource.h"
#include "src/foundation/utils/CBaseCommand.h"

using namespace ctltest;

namespace {

class PictureStream : public VideoStream {
public:
    bool IsDecoderStream() override { return false; }
};

// A 1000 x 1000 picture with a crop on its block, shown 1000 x 1000 pixels, edited at `editTime`.
struct CropHost {
    CropHost() : host(nullptr, nullptr, {}, 0) {
        stream = std::make_shared<PictureStream>();
        stream->width = 1000;
        stream->height = 1000;
        block = std::make_shared<FakeBlock>();
        // Owned by the block, so the undo steps find the crop again through it.
        attribute =
            std::make_shared<VideoAttribute>(nullptr, stream, MediaAttribute::EffectList{}, block.get());
        crop = std::make_shared<Cropper>(TimeKey(0.0), TimeKey(10.0), std::make_shared<CropperResource>(),
                                         attribute.get());
        attribute->AddEffect(crop);
        block->attributes["VideoAttribute"] = attribute;
        // Listed under its own id as well as the fixed name, so a lookup by either reaches the
        // same attribute.
        block->attributes[attribute->GetId()] = attribute;
        target = std::make_shared<int>(1);
        // Both time callbacks read editTime when called, so a test can move to another time after
        // the host is built.
        host.SetQueryCallbacks(
            [this](const GLController::Target&, int) { return TimeKey(editTime); },
            [this](const GLController::Target&, int) { return TimeKey(editTime); }, nullptr,
            [this] { return std::vector<GLController::HostEntry>{{target}}; },
            [this](const GLController::Target&) { return std::vector<GLController::Block>{block}; }, nullptr);
        // Commands are only stored here, not run. An empty list therefore means that no edit was
        // handed over.
        host.SetGeometryCallbacks(
            nullptr, nullptr, nullptr, nullptr,
            [this](const std::shared_ptr<CBaseCommand>& c, int) { history.push_back(c); }, nullptr, nullptr,
            nullptr, nullptr);
        host.SetMappingCallbacks(
            nullptr, nullptr, [] { return P(1000, 1000); }, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr);
        // Comes after the callbacks and the block, because making and binding the control relies
        // on them to find the crop.
        host.SetActiveEffect(crop, target);
        // Gives null if the active control is of another type; the first test asserts that it is
        // not.
        control = dynamic_cast<GLCropCtrl*>(host.GetActiveControl());
    }
    void SetMargins(double m) {
        for (auto s : {crop->GetLeftSetting(), crop->GetRightSetting(), crop->GetTopSetting(),
                       crop->GetBottomSetting()})
            s->SetValue(TimeKey(editTime), ValueKey(m));
    }
    double Right() { return crop->GetRightSetting()->GetValue(TimeKey(editTime)).value; }
    double Left() { return crop->GetLeftSetting()->GetValue(TimeKey(editTime)).value; }
    double Rotate() { return crop->GetRotateSetting()->GetValue(TimeKey(editTime)).degrees; }

    GLController host;
    std::shared_ptr<PictureStream> stream;
    std::shared_ptr<VideoAttribute> attribute;
    std::shared_ptr<Cropper> crop;
    std::shared_ptr<FakeBlock> block;
    std::shared_ptr<int> target;
    GLCropCtrl* control = nullptr;
    std::vector<std::shared_ptr<CBaseCommand>> history;
    double editTime = 0.0;
};

}  // namespace

TEST(CropCtrl, TheCropperMakesItAndTheHostBindsIt) {
    CropHost h;
    ASSERT_NE(h.control, nullptr);
    EXPECT_EQ(h.control->GetCropper(), h.crop);
    EXPECT_TRUE(h.control->IsCropEnabled());
    MouseShape shape;
    EXPECT_FALSE(h.control->mousePress(P(1.0, 0.5), 2, 0, shape)) << "right button";
    // Switching the crop off must stop presses and hovering alike, although the control stays
    // bound.
    h.crop->GetCropEnableSetting()->SetValue(TimeKey(0.0), false);
    EXPECT_FALSE(h.control->mousePress(P(1.0, 0.5), 1, 0, shape)) << "crop off";
    EXPECT_FALSE(h.control->mouseMove(P(0.5, 0.5), 0, 0, shape));
}

// With margins of 0.1 the right edge lies at x 0.9, where the press grabs it. Moving to 0.8 leaves
// 1 - 0.8 = 0.2 as the margin, and moving to 0.7 leaves 0.3.
TEST(CropCtrl, ARightEdgeDragChangesMarginsLiveAndOneUndoStepRestoresThem) {
    CropHost h;
    h.SetMargins(0.1);
    h.host.mousePress(P(0.9, 0.5), 1, 0);
    EXPECT_TRUE(h.control->GetEditRect().IsFixing());
    h.host.mouseMove(P(0.8, 0.5), 1, 0);
    EXPECT_NEAR(h.Right(), 0.2, 0.01) << "the setting follows the drag";
    h.host.mouseMove(P(0.7, 0.5), 1, 0);
    EXPECT_NEAR(h.Right(), 0.3, 0.01);
    EXPECT_TRUE(h.history.empty());
    h.host.mouseRelease(P(0.7, 0.5), 1, 0);
    ASSERT_EQ(h.history.size(), 1u);
    EXPECT_NEAR(h.Right(), 0.3, 0.01);
    // Undo goes back to the 0.1 from before the press, not to the 0.2 of the move in between: the
    // whole drag is one step.
    ASSERT_TRUE(h.history[0]->Undo());
    EXPECT_NEAR(h.Right(), 0.1, 1e-9);
    EXPECT_NEAR(h.Left(), 0.1, 1e-9);
    ASSERT_TRUE(h.history[0]->Execute(false));
    EXPECT_NEAR(h.Right(), 0.3, 0.01);

    // Press and release without a move: nothing recorded, nothing changed.
    h.host.mousePress(P(0.7, 0.5), 1, 0);
    h.host.mouseRelease(P(0.7, 0.5), 1, 0);
    EXPECT_EQ(h.history.size(), 1u);
    EXPECT_NEAR(h.Right(), 0.3, 0.01);
}

TEST(CropCtrl, EscapeAfterARotateDragRestoresRotationAndMargins) {
    CropHost h;
    h.SetMargins(0.25);
    // Margins of 0.25 put the frame at 0.25 to 0.75, so x 0.95 is outside and the drag turns
    // instead of resizing. Seen from the centre, the two moves lie at about 41 and 77 degrees,
    // well over the 10 asked for; the sign is left open.
    h.host.mousePress(P(0.95, 0.5), 1, 0);
    h.host.mouseMove(P(0.85, 0.8), 1, 0);
    h.host.mouseMove(P(0.6, 0.95), 1, 0);
    ASSERT_GT(std::fabs(h.Rotate()), 10.0) << "a drag outside turns the image";
    MouseShape shape;
    // Escape comes before any release, so the drag is dropped and hands over no command. The next
    // press starts afresh from rotation 0.
    EXPECT_FALSE(h.control->keyPress(P(0.6, 0.95), GLCropCtrl::kKeyEscape, 0, shape));
    EXPECT_NEAR(h.Rotate(), 0.0, 1e-6);
    EXPECT_NEAR(h.Right(), 0.25, 1e-9);
    EXPECT_TRUE(h.history.empty());

    // Released, the turn is one undo step that takes the rotation back too.
    h.host.mousePress(P(0.95, 0.5), 1, 0);
    h.host.mouseMove(P(0.85, 0.8), 1, 0);
    h.host.mouseRelease(P(0.85, 0.8), 1, 0);
    // Kept so that redo can be compared with the exact angle the drag reached.
    const double turned = h.Rotate();
    ASSERT_GT(std::fabs(turned), 10.0);
    ASSERT_EQ(h.history.size(), 1u);
    h.history[0]->Undo();
    EXPECT_NEAR(h.Rotate(), 0.0, 1e-6);
    h.history[0]->Execute(false);
    EXPECT_NEAR(h.Rotate(), turned, 1e-6);
}

TEST(CropCtrl, HoverShapesInsideAndOutside) {
    CropHost h;
    h.SetMargins(0.25);
    EXPECT_EQ(h.host.mouseMove(P(0.5, 0.5), 0, 0).shape, 15);
    EXPECT_EQ(h.host.mouseMove(P(0.9, 0.9), 0, 0).shape, 14);
}

// Only the left margin has a keyframe, at 0, and only the right edge is dragged, at 5. The other
// margins and the ratio must get a key at 5 too, or the crop's parts would not change together
// over time.
TEST(CropCtrl, AKeyframedMarginGetsKeyframesOnAllFourAndTheRatio) {
    CropHost h;
    h.SetMargins(0.1);
    ASSERT_TRUE(h.crop->GetLeftSetting()->AddKeyframe(TimeKey(0.0)));
    // The margins and the first key were written at time 0; from here on the callbacks report 5 to
    // the control.
    h.editTime = 5.0;
    h.host.mousePress(P(0.9, 0.5), 1, 0);
    h.host.mouseMove(P(0.8, 0.5), 1, 0);
    h.host.mouseRelease(P(0.8, 0.5), 1, 0);
    for (auto setting : {h.crop->GetLeftSetting(), h.crop->GetRightSetting(), h.crop->GetTopSetting(),
                         h.crop->GetBottomSetting()}) {
        EXPECT_TRUE(setting->IsKeyframe(TimeKey(5.0)));
    }
    EXPECT_TRUE(h.crop->GetRatioSetting()->IsKeyframe(TimeKey(5.0)));
    EXPECT_NEAR(h.Right(), 0.2, 0.01);
    // The key at 5 must be added, not written over the one at 0.
    EXPECT_NEAR(h.crop->GetLeftSetting()->GetValue(TimeKey(0.0)).value, 0.1, 1e-9) << "the earlier key stays";
}
