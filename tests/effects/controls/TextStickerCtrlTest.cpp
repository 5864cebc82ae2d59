// The title controller on a sticker: the sticker effect makes it, and turning and resizing go
// through the sticker's own settings.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "src/gl/frames/VideoFrame.h"
#include "EditingTestSupport.h"
#include "src/effects/titles/controls/TextTransformCtrl.h"
#include "src/effects/geometry/EffectRenderInfo.h"
#include "src/effects/titles/TextBaseInfo/TextTurning.h"
#include "src/effects/titles/sticker/TextStickerEffect.h"
#include "src/effects/titles/plugin/TextResource.h"
#include "tests/foundation/utils/FileTestSupport.h"

using namespace edittest;

namespace {

// A 500 x 500 one-second animation of a red square.
std::string Square() {
    // Frames 0 to 30 at 30 per second make the one second, and the 100 x 100 rectangle is centred
    // at (250, 250).
    return R"({"v":"5.5.2","fr":30,"ip":0,"op":30,"w":500,"h":500,"nm":"square","ddd":0,"assets":[],"layers":[{"ddd":0,"ind":1,"ty":4,
 "nm":"sq","sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":0,"k":[250,250,0]},
 "a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,
 "shapes":[{"ty":"gr","nm":"g","it":[{"ty":"rc","d":1,"nm":"r","s":{"a":0,"k":[100,100]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0}},
  {"ty":"fl","nm":"f","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100},"r":1},
  {"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}}]}],
 "ip":0,"op":30,"st":0,"bm":0}]})";
}

class TextStickerCtrlTest : public EffectGLTest {
protected:
    void SetUp() override {
        EffectGLTest::SetUp();
        folder = temp.path;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the sticker has to read it.
        std::ofstream(folder / "square.json", std::ios::binary) << Square();
        auto resource = std::make_shared<TextResource>();
        resource->SetItem(folder.string(), "sticker", "square.json", 1);
        sticker = std::make_shared<TextStickerEffect>(resource, nullptr, TimeKey(10000.0));
        auto render = std::make_shared<EffectRenderInfo>(device, pool);
        // The render happens at time 0, the time at which Geometry reads the transform.
        render->BlockTime() = TimeKey(0.0);
        render->outputSize = render->renderSize = render->canvasSize = {1920, 1080};
        // One render comes before the controller is bound, because the tests start from a box that
        // has a size. The picture itself is not looked at, so a 1 x 1 output and no input are
        // enough.
        ASSERT_TRUE(sticker->filter(render, nullptr, {}, EmptyFrame(1, 1)));
        rec = std::make_unique<RecordingHost>(device->GetPainter());
        block = std::make_shared<ctltest::FakeBlock>();
        attribute = std::make_shared<ctltest::EffectsAttribute>(MediaAttribute::EffectList{});
        attribute->SetOwnerBlock(block.get());
        attribute->AddEffect(sticker);
        block->attributes["VideoAttribute"] = attribute;
        block->attributes[attribute->GetId()] = attribute;
        rec->block = block;
        rec->host.SetActiveEffect(sticker, rec->target);
        // A null result would mean that the sticker asked for a different controller than the
        // title one.
        control = dynamic_cast<TextTransformCtrl*>(rec->host.GetActiveControl());
        ASSERT_NE(control, nullptr);
    }
    void TearDown() override {
        rec.reset();
        sticker.reset();
        EffectGLTest::TearDown();
    }
    // Reads from the effect and not from the control, so the tests see what a drag really stored.
    TextGeometry Geometry() {
        TextGeometry g;
        sticker->GetTransform(g, TimeKey(0.0));
        return g;
    }

    // Declared before the sticker and the host, so the folder is destroyed after them.
    testsupport::TempFolder temp;  // of this process: other runs share the temporary folder
    std::filesystem::path folder;
    std::shared_ptr<TextStickerEffect> sticker;
    std::unique_ptr<RecordingHost> rec;
    std::shared_ptr<ctltest::FakeBlock> block;
    std::shared_ptr<ctltest::EffectsAttribute> attribute;
    TextTransformCtrl* control = nullptr;
};

}  // namespace

TEST_F(TextStickerCtrlTest, TheStickerTurnsWithSnappingAndShrinksToTheMinimum) {
    EXPECT_EQ(control->GetName(), "TextTransformCtrl");
    const TextGeometry start = Geometry();
    ASSERT_GT(start.width, 0.05f);
    auto points = control->GetPoints();
    // Entry 2 is the rotation handle and entry 1 the point it turns about.
    const PairF handle = points[2], pivot = points[1];
    rec->host.mousePress(control->TextToScreen(handle), 1, 0);
    // 93 is 3 degrees past a right angle, close enough to be pulled to 90.
    rec->host.mouseMove(control->TextToScreen(RotateAboutPoint(handle, pivot, 93.0)), 1, 0);
    rec->host.mouseRelease(control->TextToScreen(RotateAboutPoint(handle, pivot, 93.0)), 1, 0);
    EXPECT_NEAR(Geometry().angle, 90.0f, 1e-4);
    ASSERT_EQ(rec->history.size(), 1u);

    // The turn has moved the corners, so the points from before it can no longer be grabbed.
    points = control->GetPoints();
    const PairF corner = points[4], opposite = points[6];
    // Corner 6 is opposite the grabbed corner 4. A pointer 3 percent of the way along their
    // diagonal asks for 3 percent of the size, below the minimum.
    const PairF near = P(opposite.x.value + 0.03 * (corner.x.value - opposite.x.value),
                         opposite.y.value + 0.03 * (corner.y.value - opposite.y.value));
    rec->host.mousePress(control->TextToScreen(corner), 1, 0);
    rec->host.mouseMove(control->TextToScreen(near), 1, 0);
    rec->host.mouseRelease(control->TextToScreen(near), 1, 0);
    const TextGeometry small = Geometry();
    // Which side ends at the minimum depends on the sticker's proportions, so either may; the
    // ratio below shows that the other side shrank with it.
    EXPECT_TRUE(std::fabs(small.width - 0.01988f) < 1e-4 || std::fabs(small.height - 0.01988f) < 1e-4)
        << small.width << " x " << small.height;
    EXPECT_NEAR(small.width / small.height, start.width / start.height, 1e-3);
    EXPECT_EQ(rec->history.size(), 2u);
    // Only the resize is undone here; the turn before it is a separate command.
    ASSERT_TRUE(rec->history[1]->Undo());
    EXPECT_NEAR(Geometry().width, start.width, 1e-4);
}
