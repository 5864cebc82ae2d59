// The multi-colour effect composing its editors on Mesa.

#include <vector>

#include <gtest/gtest.h>

#include "ColorReference.h"
#include "src/gl/frames/VideoEffect.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/effects/color/MultiColor/MultiColorResource.h"

using namespace colourref;

namespace {

constexpr int kW = 32, kH = 8;

// An editor whose grade fails on the GPU after it counted as active.
class FailingEditor : public ColorEditor {
public:
    // Temperature 40 takes the editor off its defaults. Otherwise it would count as inactive and
    // its filter would not be reached.
    FailingEditor()
        : ColorEditor(TimeKey(0.0), TimeKey(5000.0), MultiColor::SharedEditorResource(),
                      static_cast<MediaAttribute*>(nullptr)) {
        GetTemperatureSetting()->SetValue(TimeKey(0.0), ValueKey(40.0));
    }
    // Reports failure and leaves the output frame untouched.
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&,
                const std::shared_ptr<VideoFrame>&) override {
        ++calls;
        return false;
    }
    // Lets a test prove that the editor was really run and not skipped.
    int calls = 0;
};

// A uniform mask: white with alpha 0.5 everywhere, so a masked grade should count for exactly half
// at every pixel. The frame buffer is borrowed from the painter and must outlive the mask.
class HalfMask : public VideoEffect {
public:
    explicit HalfMask(FrameBufferObject* fbo)
        : VideoEffect(nullptr, static_cast<Effect*>(nullptr)), fbo(fbo) {}
    // Gives no copy, so this mask suits only tests that do not clone the effect.
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&,
                const std::shared_ptr<VideoFrame>& output) override {
        return fbo->Fill(output->GetTexture(), {1.0f, 1.0f, 1.0f, 0.5f});
    }
    FrameBufferObject* fbo;
};

std::shared_ptr<MultiColor> MakeMultiColor() {
    // Comes before the static below, so the fixed curves are loaded by the time the resource is
    // first made.
    FixedCurves::LoadOnce(PM_TEST_BIN_DIR);
    static auto resource = std::make_shared<MultiColorResource>();
    // The cast gives null if the resource makes some other type.
    return std::dynamic_pointer_cast<MultiColor>(resource->CreateEffect(nullptr));
}

// Red rises and blue falls with x while green grows from 128 to 198 with y, so a flipped or
// shifted picture would not match.
RgbaPicture Ramp() {
    return MakePicture(kW, kH, [](int x, int y) -> std::array<int, 3> {
        return {x * 255 / (kW - 1), 128 + y * 10, 255 - x * 255 / (kW - 1)};
    });
}

// A flat curve: any red becomes 0.2, about level 51, whatever went in.
const SmoothBezierCurve& RedDown() {
    static const SmoothBezierCurve curve = ToneCurve({{0.0, 0.2}, {1.0, 0.2}});
    return curve;
}
const SmoothBezierCurve& BlueUp() {
    static const SmoothBezierCurve curve = ToneCurve({{0.0, 0.8}, {1.0, 0.8}});
    return curve;
}

class MultiColorRender : public EffectGLTest {
protected:
    // Pure green marks a frame nobody has drawn on, since the ramp's green stops at 198.
    std::shared_ptr<VideoFrame> FilledOutput() {
        auto out = EmptyFrame(kW, kH);
        device->GetPainter()->GetFrameBuffer()->Fill(out->GetTexture(), {0.0f, 1.0f, 0.0f, 1.0f});
        return out;
    }
};

}  // namespace

TEST_F(MultiColorRender, WithoutActiveEditorsNothingIsDrawnAndNoEditorIsMade) {
    auto multi = MakeMultiColor();
    auto input = Upload(Ramp());
    auto output = FilledOutput();
    // Counted after the test's own frames exist, so a later difference can only come from the
    // filter.
    const size_t frames = pool->FrameCount();
    EXPECT_FALSE(multi->filter(info, nullptr, {input}, output));
    // The qualified call reads the base list directly. The virtual call on the next line makes the
    // first editor, so this check has to come before it.
    EXPECT_TRUE(multi->Effect::GetChildEffects().empty()) << "the filter never creates an editor";
    ASSERT_EQ(multi->GetChildEffects().size(), 1u);
    EXPECT_FALSE(multi->filter(info, nullptr, {input}, output)) << "an editor at its defaults";
    EXPECT_EQ(pool->FrameCount(), frames);
    const RgbaPicture out = ReadBack(output);
    // The ramp has red 41 and green 178 at this pixel, so 0 and 255 show that the fill survived.
    EXPECT_EQ(out.At(5, 5)[1], 255);
    EXPECT_EQ(out.At(5, 5)[0], 0);
    // An info without any content and an empty input list must both be turned down.
    EXPECT_FALSE(multi->filter(std::make_shared<UniversalInfo>(), nullptr, {input}, output));
    EXPECT_FALSE(multi->filter(info, nullptr, {}, output));
}

TEST_F(MultiColorRender, OneUnmaskedEditorRendersStraightIntoTheOutput) {
    auto multi = MakeMultiColor();
    auto editor = std::dynamic_pointer_cast<ColorEditor>(multi->GetChildEffects().front());
    editor->GetRedCurveSetting()->SetValue(TimeKey(0.0), RedDown());
    // If opacity were applied here, the grade would vanish and the red check below would fail.
    editor->GetBlendOpacitySetting()->SetValue(TimeKey(0.0), ValueKey(0.0));  // plays no part
    const RgbaPicture in = Ramp();
    auto input = Upload(in);
    // The output starts at 1 x 1, so the filter has to give it the input's size.
    auto output = EmptyFrame(1, 1);
    const size_t frames = pool->FrameCount();
    ASSERT_TRUE(multi->filter(info, nullptr, {input}, output));
    // An unchanged count means that no intermediate frame was taken from the pool.
    EXPECT_EQ(pool->FrameCount(), frames);
    const RgbaPicture out = ReadBack(output);
    for (int x = 0; x < kW; x += 4) {
        Rgb want = FromBytes(in.At(x, 3));
        want[0] = Lookup(RedDown().samples, want[0]);
        EXPECT_LE(WorstDiff(out.At(x, 3), want, 255), 1) << x;
    }
}

TEST_F(MultiColorRender, LaterEditorsWorkFromTheSourceAndBlendOverTheFirst) {
    auto multi = MakeMultiColor();
    auto first = std::dynamic_pointer_cast<ColorEditor>(multi->GetChildEffects().front());
    first->GetRedCurveSetting()->SetValue(TimeKey(0.0), RedDown());
    // A middle editor at its defaults is not run.
    auto idle = MakeEditor();
    // Index -1 adds at the end, and the expected blend depends on that order.
    ASSERT_TRUE(multi->InsertChildEffect(idle, -1));
    auto second = MakeEditor();
    second->GetBlueCurveSetting()->SetValue(TimeKey(0.0), BlueUp());
    second->GetBlendOpacitySetting()->SetValue(TimeKey(0.0), ValueKey(0.5));
    ASSERT_TRUE(multi->InsertChildEffect(second, -1));
    const RgbaPicture in = Ramp();
    auto input = Upload(in);
    auto output = EmptyFrame(1, 1);
    ASSERT_TRUE(multi->filter(info, nullptr, {input}, output));
    const RgbaPicture out = ReadBack(output);
    // Checks the size before pixels are read at positions a 1 x 1 frame would not have.
    ASSERT_EQ(out.width, kW);
    for (int x = 0; x < kW; x += 3) {
        const Rgb src = FromBytes(in.At(x, 2));
        const Rgb a = {Lookup(RedDown().samples, src[0]), src[1], src[2]};
        // The second editor saw the source's red, not the first editor's.
        const Rgb b = {src[0], src[1], Lookup(BlueUp().samples, src[2])};
        // At x = 0 the source is (0, 148, 255). The first grade gives (51, 148, 255) and the
        // second (0, 148, 204), so the result is about (25.5, 148, 229.5). Chaining the editors
        // would leave red at 51.
        const Rgb want = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        // Two levels, because both the grade and the blend can round.
        EXPECT_LE(WorstDiff(out.At(x, 2), want, 255), 2) << x;
    }
}

TEST_F(MultiColorRender, AMaskedEditorIsBlendedOverTheSource) {
    auto multi = MakeMultiColor();
    auto editor = std::dynamic_pointer_cast<ColorEditor>(multi->GetChildEffects().front());
    editor->GetRedCurveSetting()->SetValue(TimeKey(0.0), RedDown());
    // With a mask even a single editor needs something beneath it, and that is the source picture.
    editor->SetMaskEffect(std::make_shared<HalfMask>(device->GetPainter()->GetFrameBuffer()));
    const RgbaPicture in = Ramp();
    auto input = Upload(in);
    auto output = EmptyFrame(1, 1);
    ASSERT_TRUE(multi->filter(info, nullptr, {input}, output));
    const RgbaPicture out = ReadBack(output);
    for (int x = 0; x < kW; x += 3) {
        Rgb want = FromBytes(in.At(x, 4));
        want[0] =
            (want[0] + Lookup(RedDown().samples, want[0])) / 2;  // half-transparent grade over the source
        EXPECT_LE(WorstDiff(out.At(x, 4), want, 255), 2) << x;
    }
}

TEST_F(MultiColorRender, AnEditorThatRendersNothingLeavesTheCompositionSoFar) {
    const RgbaPicture in = Ramp();
    auto input = Upload(in);
    // Tries the failure both after a good layer and as the very first one, where there is no
    // composition yet.
    for (bool failingLast : {true, false}) {
        auto multi = MakeMultiColor();
        auto real = MakeEditor();
        real->GetRedCurveSetting()->SetValue(TimeKey(0.0), RedDown());
        auto failing = std::make_shared<FailingEditor>();
        // An inactive editor would be skipped, and the test would then pass without proving
        // anything.
        ASSERT_TRUE(failing->IsActive(info));
        ASSERT_TRUE(multi->InsertChildEffect(failingLast ? real : failing, -1));
        ASSERT_TRUE(multi->InsertChildEffect(failingLast ? failing : real, -1));
        auto output = EmptyFrame(1, 1);
        ASSERT_TRUE(multi->filter(info, nullptr, {input}, output)) << failingLast;
        EXPECT_EQ(failing->calls, 1);
        const RgbaPicture out = ReadBack(output);
        ASSERT_EQ(out.width, kW);
        for (int x = 0; x < kW; x += 3) {
            Rgb want = FromBytes(in.At(x, 1));
            // The full red grade is expected in either order, so the failed editor neither dims
            // nor replaces it.
            want[0] = Lookup(RedDown().samples, want[0]);
            EXPECT_LE(WorstDiff(out.At(x, 1), want, 255), 1) << "failing last " << failingLast << " x " << x;
        }
    }
    // Nothing rendered at all: false.
    auto multi = MakeMultiColor();
    // Both editors are active but neither delivers a picture, so the effect as a whole must report
    // failure.
    ASSERT_TRUE(multi->InsertChildEffect(std::make_shared<FailingEditor>(), -1));
    ASSERT_TRUE(multi->InsertChildEffect(std::make_shared<FailingEditor>(), -1));
    EXPECT_FALSE(multi->filter(info, nullptr, {input}, EmptyFrame(1, 1)));
}
