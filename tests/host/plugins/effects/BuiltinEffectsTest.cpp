// The effects the program registers, reached the way the media chains reach them: through the
// program's wiring and the effect resource makers by name.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/EffectResource.h"
#include "src/model/effectmodel/EffectResourceMakers.h"
#include "src/gl/frames/VideoFrame.h"
#include "EffectGLHarness.h"
#include "src/program/windows/ProgramWiring.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/look/Invert/Invert.h"
#include "src/host/plugins/BuiltinEffectMakers.h"

namespace {

// Every channel level, a ramp of alphas and one fully transparent pixel.
RgbaPicture Ramp(int w, int h) {
    RgbaPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p.At(x, y);
            const int i = y * w + x;
            px[0] = static_cast<uint8_t>(i % 256);
            px[1] = static_cast<uint8_t>(255 - i % 256);
            // 7 shares no factor with 256, so blue still takes each level once in 256 pixels, but
            // in another order than red.
            px[2] = static_cast<uint8_t>((i * 7) % 256);
            // Apart from the transparent first pixel, alpha stays within 64..255: i = 1 gives 67,
            // and i = 64 wraps round to 64 again because 192 % 192 is 0.
            px[3] = static_cast<uint8_t>(x == 0 && y == 0 ? 0 : 64 + (i * 3) % 192);
        }
    return p;
}

// Wiring comes first because the maker is looked up by name. The result is null when the name has
// no maker or the effect made is not an Invert, so callers assert on it before use.
std::shared_ptr<Invert> MakeInvert() {
    WireProgram();
    std::shared_ptr<EffectResource> resource = EffectResourceMakers::Make("InvertResource");
    if (!resource) return nullptr;
    return std::dynamic_pointer_cast<Invert>(
        resource->CreateEffect(BlockDuration::Create(TimeKey(4000.0), false, nullptr)));
}

}  // namespace

class BuiltinEffectRender : public EffectGLTest {};

TEST_F(BuiltinEffectRender, InvertMatchesItsFormula) {
    auto invert = MakeInvert();
    ASSERT_NE(invert, nullptr);
    EXPECT_EQ(invert->GetResourceUuid(), "Invert");
    // 32 by 24 makes 768 pixels, which is three full passes over the 256 levels of each colour
    // channel.
    const RgbaPicture picture = Ramp(32, 24);
    auto input = Upload(picture);
    // Amounts with the level each channel should reach, worked out here in doubles.
    for (double amount : {100.0, 40.0, 1.0}) {
        invert->GetAmountSetting()->SetValue(TimeKey(0.0), ValueKey(amount));
        // The output starts at 4 by 4, so the size checks below also show that filter gives it the
        // size of the input.
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(invert->filter(info, nullptr, {input}, output)) << amount;
        const RgbaPicture got = ReadBack(output);
        ASSERT_EQ(got.width, 32);
        ASSERT_EQ(got.height, 24);
        int worst = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint8_t* in = picture.At(x, y);
                const uint8_t* out = got.At(x, y);
                for (int c = 0; c < 4; ++c) {
                    double want = in[c];
                    // A colour moves towards its opposite by amount percent: level 200 at amount
                    // 40 becomes 200 + (255 - 400) * 0.4 = 142. Alpha, and the colours of a pixel
                    // whose alpha is 0, are expected back unchanged.
                    if (c < 3 && in[3] != 0) want = in[c] + (255.0 - 2.0 * in[c]) * amount / 100.0;
                    const int diff = std::abs(static_cast<int>(std::lround(want)) - out[c]);
                    if (diff > worst) worst = diff;
                    // One level of difference is allowed for rounding between the render and the
                    // doubles used here.
                    EXPECT_LE(diff, 1) << "amount " << amount << " at " << x << "," << y << " channel " << c;
                }
            }
        // EXPECT_LE does not stop the loops, so worst covers the whole picture and a bad render is
        // saved once per amount.
        if (worst > 1) SavePng(got, "invert_" + std::to_string(static_cast<int>(amount)));
    }
}

TEST_F(BuiltinEffectRender, InvertOffOrAtZeroDrawsNothing) {
    auto invert = MakeInvert();
    ASSERT_NE(invert, nullptr);
    auto input = Upload(Ramp(8, 8));
    invert->GetAmountSetting()->SetValue(TimeKey(0.0), ValueKey(0.0));
    auto untouched = EmptyFrame(4, 4);
    EXPECT_FALSE(invert->filter(info, nullptr, {input}, untouched));
    // A width of 4 instead of the input's 8 shows that the refused call did not even resize the
    // output.
    EXPECT_EQ(ReadBack(untouched).width, 4);

    invert->GetAmountSetting()->SetValue(TimeKey(0.0), ValueKey(100.0));
    // The amount is back at 100, so only the switched-off setting can be the cause of the refusal.
    invert->GetEnabledSetting()->SetValue(TimeKey(0.0), false);
    EXPECT_FALSE(invert->filter(info, nullptr, {input}, EmptyFrame(4, 4)));
    // Frames that are not a picture render's are refused, nothing drawn.
    invert->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
    EXPECT_FALSE(invert->filter(info, nullptr, {}, EmptyFrame(4, 4)));
    EXPECT_FALSE(invert->filter(info, nullptr, {input}, nullptr));
    // Input and output are usable here; the refusal comes from the plain UniversalInfo passed in
    // place of the fixture's info.
    EXPECT_FALSE(invert->filter(std::make_shared<UniversalInfo>(), nullptr, {input}, EmptyFrame(4, 4)));
}

TEST(BuiltinEffects, InvertSettingsAndCloneOfTheRegisteredResource) {
    auto invert = MakeInvert();
    ASSERT_NE(invert, nullptr);
    // The order of the list is checked too: the switch comes first and the amount second, and
    // GetEnableSetting must hand out the same object as the first entry.
    auto list = invert->GetSettings();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetId(), "InvertEnabled");
    EXPECT_EQ(list[1]->GetId(), "InvertAmount");
    EXPECT_EQ(invert->GetEnableSetting(), list[0]);
    EXPECT_EQ(invert->GetAmountSetting()->GetValue(TimeKey(0.0)).value, 100.0);
    // Out-of-range values are held to 0..100.
    invert->GetAmountSetting()->SetValue(TimeKey(0.0), ValueKey(250.0));
    EXPECT_EQ(invert->GetAmountSetting()->GetValue(TimeKey(0.0)).value, 100.0);
    // 35 differs from both the default and the limits, so finding it in the copy proves that Clone
    // carried the current value over. The resource is shared between the two effects, not cloned.
    invert->GetAmountSetting()->SetValue(TimeKey(0.0), ValueKey(35.0));
    auto copy = std::dynamic_pointer_cast<Invert>(invert->Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetAmountSetting()->GetValue(TimeKey(0.0)).value, 35.0);
    EXPECT_EQ(copy->GetResource(), invert->GetResource());
}

TEST(BuiltinEffects, EveryTableLineHasItsOneMakerAndNoOtherIsRegistered) {
    WireProgram();
    std::vector<std::string> names = BuiltinEffectNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
        << "a name listed twice";
    // The program's makers are exactly the table's: none registered elsewhere, none missing.
    std::vector<std::string> sorted = names;
    // The table may list its names in any order, while Names() is expected to return them sorted,
    // so the copy is sorted before the two are compared.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(EffectResourceMakers::Names(), sorted);
    auto duration = BlockDuration::Create(TimeKey(4000.0), false, nullptr);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::shared_ptr<EffectResource> resource = EffectResourceMakers::Make(name);
        ASSERT_NE(resource, nullptr);
        EXPECT_FALSE(resource->GetUuid().empty());
        // Each maker makes a new resource, and the resource an effect of its own kind.
        EXPECT_NE(EffectResourceMakers::Make(name), resource);
        std::shared_ptr<Effect> effect = resource->CreateEffect(duration);
        ASSERT_NE(effect, nullptr);
        // The effect has to point back to the very resource object that created it, not to another
        // one of the same kind.
        EXPECT_EQ(effect->GetResource(), resource);
    }
    EXPECT_TRUE(EffectResourceMakers::Missed().empty());
}
