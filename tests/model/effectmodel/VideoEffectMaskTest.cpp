// An effect's mask layer: the mask drawn over an opaque white canvas with frames of the render pass's
// pool, on real GL.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/gl/frames/VideoEffect.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "tests/gl/opengl/GLTestSupport.h"

namespace {

// Records what it is given, reads its input's pixels and paints its output red.
class RecordingMask : public VideoEffect {
public:
    // The target pointer is borrowed, so the frame buffer must outlive the mask. The succeed flag
    // only sets what filter() returns; recording and painting happen either way.
    RecordingMask(FrameBufferObject* target, bool succeed)
        : VideoEffect(nullptr, static_cast<Effect*>(nullptr)), fbo(target), succeed(succeed) {}
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override {
        seenInfo = info;
        seenAuxiliary = auxiliary != nullptr;
        seenInputs = inputs;
        seenOutput = output;
        // An empty list, a null frame or a frame without a texture skips the read, leaving the
        // sizes at 0 and inputPixels empty, so the test's comparisons fail instead of the code
        // crashing.
        if (!inputs.empty() && inputs.front() && inputs.front()->GetTexture()) {
            Texture2D* texture = inputs.front()->GetTexture();
            texture->GetSize(inputWidth, inputHeight);
            inputPixels.assign(static_cast<size_t>(inputWidth) * inputHeight * 4, 0);
            // The input is read before the output is painted, so the recorded pixels show the
            // canvas as it was handed in.
            fbo->BindClear(texture, false);
            // Rows are written without padding, the layout inputPixels is sized for: 5 x 3 pixels
            // of 4 bytes make 60 bytes.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, inputWidth, inputHeight, GL_RGBA, GL_UNSIGNED_BYTE, inputPixels.data());
            fbo->Unbind(true);
        }
        // Opaque red differs from the white canvas in green and blue, so a later read can tell the
        // mask's output from its input.
        if (output && output->GetTexture()) fbo->Fill(output->GetTexture(), {1.0f, 0.0f, 0.0f, 1.0f});
        return succeed;
    }

    FrameBufferObject* fbo;
    bool succeed;
    std::shared_ptr<UniversalInfo> seenInfo;
    bool seenAuxiliary = false;
    // These shared pointers keep the frames alive after filter() returns, until a test clears
    // them.
    std::vector<std::shared_ptr<VideoFrame>> seenInputs;
    std::shared_ptr<VideoFrame> seenOutput;
    int inputWidth = 0;
    int inputHeight = 0;
    std::vector<uint8_t> inputPixels;
};

// The smallest concrete effect: it exists so that the tests can call the inherited
// RenderMaskLayer(), and its own filter() draws nothing.
class PlainEffect : public VideoEffect {
public:
    PlainEffect() : VideoEffect(nullptr, static_cast<Effect*>(nullptr)) {}
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&,
                const std::shared_ptr<VideoFrame>&) override {
        return true;
    }
};

class MaskLayer : public CurrentDeviceTest {
protected:
    MaskLayer() : CurrentDeviceTest("MaskLayer") {}
    void SetUp() override {
        CurrentDeviceTest::SetUp();
        pool = std::make_shared<TempFramePool>(device);
        info = std::make_shared<VideoUniversalInfo>(device, pool);
    }
    void TearDown() override {
        // Released in the reverse order of SetUp(), and before the base fixture is torn down, as
        // both were built on its device.
        info.reset();
        pool.reset();
        CurrentDeviceTest::TearDown();
    }
    std::shared_ptr<TempFramePool> pool;
    std::shared_ptr<VideoUniversalInfo> info;
};

TEST_F(MaskLayer, NoMaskOrNoRenderInfoGivesNothing) {
    auto effect = std::make_shared<PlainEffect>();
    EXPECT_EQ(effect->RenderMaskLayer(info, PairF(ValueKey(5), ValueKey(3))), nullptr);
    // No frame was taken from the pool, so the missing mask is noticed before any canvas is made.
    EXPECT_EQ(pool->FrameCount(), 0u);
    auto mask = std::make_shared<RecordingMask>(fbo.get(), true);
    effect->SetMaskEffect(mask);
    // A mask is set this time, so the null result is down to the info being a plain UniversalInfo
    // and not a VideoUniversalInfo.
    EXPECT_EQ(effect->RenderMaskLayer(std::make_shared<UniversalInfo>(), PairF(ValueKey(5), ValueKey(3))),
              nullptr);
    EXPECT_EQ(mask->seenInfo, nullptr);
}

TEST_F(MaskLayer, TheMaskDrawsOverAWhiteCanvasOfTheGivenSize) {
    auto effect = std::make_shared<PlainEffect>();
    auto mask = std::make_shared<RecordingMask>(fbo.get(), true);
    effect->SetMaskEffect(mask);
    // Unequal sides make a swap of width and height show up in the size checks.
    std::shared_ptr<VideoFrame> layer = effect->RenderMaskLayer(info, PairF(ValueKey(5), ValueKey(3)));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(mask->seenInfo, info);
    EXPECT_FALSE(mask->seenAuxiliary);
    ASSERT_EQ(mask->seenInputs.size(), 1u);
    EXPECT_EQ(mask->seenOutput, layer);
    // Input and output must be separate frames, or the mask would sample the texture it is drawing
    // into.
    EXPECT_NE(mask->seenInputs.front(), layer);
    EXPECT_EQ(mask->inputWidth, 5);
    EXPECT_EQ(mask->inputHeight, 3);
    EXPECT_EQ(mask->inputPixels, std::vector<uint8_t>(5 * 3 * 4, 255));
    EXPECT_EQ(layer->GetWidth(), 5);
    EXPECT_EQ(layer->GetHeight(), 3);
    // Drops the mask's references, so the read below depends on the returned layer alone.
    mask->seenInputs.clear();
    mask->seenOutput.reset();

    // Later in the pass the layer is still there to sample.
    std::vector<uint8_t> pixels(5 * 3 * 4, 0);
    ASSERT_TRUE(fbo->BindClear(layer->GetTexture(), false));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 5, 3, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    fbo->Unbind(true);
    for (size_t p = 0; p < 15; ++p) {
        // Red 255 with green 0 is the mask's fill; an untouched white canvas would have green 255.
        EXPECT_EQ(pixels[p * 4], 255);
        EXPECT_EQ(pixels[p * 4 + 1], 0);
    }
}

TEST_F(MaskLayer, AFailingMaskGivesNothing) {
    auto effect = std::make_shared<PlainEffect>();
    auto mask = std::make_shared<RecordingMask>(fbo.get(), false);
    effect->SetMaskEffect(mask);
    EXPECT_EQ(effect->RenderMaskLayer(info, PairF(ValueKey(4), ValueKey(4))), nullptr);
    // The mask did run, so the null layer comes from its false result and not from an early exit.
    EXPECT_NE(mask->seenInfo, nullptr);
}

}  // namespace
