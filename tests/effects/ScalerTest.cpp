/*
 * Checks which filter number is chosen for a drawing ratio, first through Scaler::ChooseFilter
 * directly and then through GLPainter, which works out the ratio from texture, canvas, own size
 * and turn. A last test follows a Scaler from its resource through cloning and copying, with the
 * enabled flag as the state to watch. None of the tests draws anything.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "src/gl/opengl/GLPainter.h"
#include "src/effects/geometry/Scaler/Scaler.h"
#include "src/effects/geometry/Scaler/ScalerResource.h"
#include "src/foundation/utils/CanvasInfo.h"

namespace {

TEST(ScalerChooseFilter, TableOfRatios) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float ratio;
        bool exact;
        int expected;
    };
    // The limits show in neighbouring rows: 0.5 gives 4 but 0.5001 gives 3, and 1.999 gives 3 but
    // 2.0 gives 6. In the pairs listed with both flags, exact matters only at ratio 1. NaN
    // compares false with every number, yet it must still give 6.
    const Case cases[] = {
        {1.0f, true, 0},       {1.0f, false, 3},       {0.5f, true, 4},    {0.5f, false, 4},
        {0.3333333f, true, 2}, {0.3333333f, false, 2}, {0.34f, false, 4},  {0.5001f, false, 3},
        {1.999f, false, 3},    {2.0f, false, 6},       {2.0f, true, 6},    {nan, false, 6},
        {nan, true, 6},        {0.0f, false, 2},       {1.0001f, true, 3}, {100.0f, false, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Scaler::ChooseFilter(c.ratio, c.exact), c.expected) << c.ratio << " exact " << c.exact;
    }
}

// The painter's matrix drawing takes its program from the scaler's rule.
TEST(ScalerChooseFilter, PainterPicksNearestOneToOneAndBilinearWhenTurned) {
    CanvasInfo canvas(PairF(ValueKey(200), ValueKey(100)), ValueKey(1));
    const PairF ownSize(ValueKey(0.5), ValueKey(0.5));  // a 100 x 50 texture drawn at 100 x 50 pixels
    const auto straight = GLPainter::ChooseTextureMatrixFilter(100, 50, ownSize, ValueKey(0), canvas, true);
    EXPECT_EQ(straight.filter, 0);
    // A quarter turn still puts texels squarely on pixels, so it keeps filter 0; 45 degrees does
    // not.
    const auto quarter = GLPainter::ChooseTextureMatrixFilter(100, 50, ownSize, ValueKey(90), canvas, true);
    EXPECT_EQ(quarter.filter, 0);
    const auto turned = GLPainter::ChooseTextureMatrixFilter(100, 50, ownSize, ValueKey(45), canvas, true);
    EXPECT_EQ(turned.filter, 3);
    // A negative width mirrors the picture. The size is still one to one, but filter 0 is not
    // taken.
    const PairF flipped(ValueKey(-0.5), ValueKey(0.5));
    EXPECT_EQ(GLPainter::ChooseTextureMatrixFilter(100, 50, flipped, ValueKey(0), canvas, true).filter, 3);
    // 0.25 of the 200 pixel canvas is 50 pixels for 100 texels, a ratio of 0.5, which the table
    // above maps to 4.
    const PairF halved(ValueKey(0.25), ValueKey(0.25));
    EXPECT_EQ(GLPainter::ChooseTextureMatrixFilter(100, 50, halved, ValueKey(0), canvas, true).filter, 4);
}

TEST(Scaler, ResourceMakesDisabledBuiltInScalersAndClonesStayDisabled) {
    auto resource = std::make_shared<ScalerResource>();
    EXPECT_EQ(resource->GetUuid(), "Scaler");
    EXPECT_EQ(resource->GetTitle(), "Scaler");
    std::shared_ptr<Effect> effect = resource->CreateEffect(nullptr);
    auto scaler = std::dynamic_pointer_cast<Scaler>(effect);
    ASSERT_NE(scaler, nullptr);
    EXPECT_FALSE(scaler->IsEnabled());
    EXPECT_TRUE(scaler->IsBuiltIn());
    EXPECT_TRUE(scaler->GetSettings().empty());
    EXPECT_TRUE(scaler->GetCtrlName().empty());
    // A disabled scaler must answer false even with null frames and no inputs.
    EXPECT_FALSE(scaler->filter(nullptr, nullptr, {}, nullptr));

    scaler->SetEnabled(true);
    auto clone = std::dynamic_pointer_cast<Scaler>(scaler->Clone(nullptr));
    ASSERT_NE(clone, nullptr);
    // Clone drops the flag although the source was enabled just before; CopyFrom below carries it
    // over.
    EXPECT_FALSE(clone->IsEnabled());
    EXPECT_EQ(clone->GetResource(), resource);
    EXPECT_FALSE(clone->filter(nullptr, nullptr, {}, nullptr));

    // A copy from a scaler takes its flag; from another kind of effect nothing changes.
    EXPECT_TRUE(clone->CopyFrom(scaler));
    EXPECT_TRUE(clone->IsEnabled());

    // This resource lives on the stack with no shared_ptr owning it, so the request for a shared
    // pointer to itself throws.
    ScalerResource unowned;
    EXPECT_THROW(unowned.CreateEffect(nullptr), std::bad_weak_ptr);
}

}  // namespace
