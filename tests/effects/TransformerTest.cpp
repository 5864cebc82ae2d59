/*
 * Checks the transformer's arithmetic without drawing: fitting and placing the frame, handles and
 * hit tests, mouse drags, and numeric edits. Most tests set values at time 0 on a fresh effect,
 * call one operation and compare the resulting settings or canvas points with numbers worked out
 * by hand. Positions are fractions of the canvas with y upwards, so x and y units differ in length
 * and turns bring in the aspect ratio. Host callbacks are global state that decides some defaults
 * when an effect is made, so the tests that depend on them install or clear them first.
 */
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/model/effectmodel/EffectCopyCmd.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/foundation/log/CLog.h"
#include "src/effects/geometry/Transformer/Transformer.h"
#include "src/effects/geometry/Transformer/TransformerResource.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/JsonConfigurations.h"
#include "tests/support/LogCapture.h"

namespace {

const TimeKey kT0(0.0);

// Without a source the effect has no picture size to fit, which some tests use on purpose: the
// frame then takes the canvas aspect and fills it.
std::shared_ptr<Transformer> Make(std::optional<PairF> source = {}) {
    // Settings keyed in block time over 10 s, as for a block of that length.
    static auto resource = std::make_shared<TransformerResource>();
    auto t = std::make_shared<Transformer>(TimeKey(0.0), TimeKey(10.0), resource,
                                           static_cast<MediaAttribute*>(nullptr));
    if (source) t->SetSourceSizeOverride(source);
    return t;
}

void ExpectPair(const PairF& actual, double x, double y, double tol = 1e-6) {
    EXPECT_NEAR(actual.x.value, x, tol);
    EXPECT_NEAR(actual.y.value, y, tol);
}

const CanvasInfo kCanvas(1920, 1080, ValueKey(1.0));

TEST(TransformerGeometry, WorkedFrameCentreExample) {
    auto t = Make();
    // Offsets are fractions of the canvas sides, so a quarter turn changes units: 0.25 of the
    // width becomes 0.25 * 16/9 = 0.444 of the height.
    t->GetCenterOffsetSetting()->SetValue(kT0, PairF(0.25, 0.0));
    t->GetRotationSetting()->SetValue(kT0, ValueKey(90.0));
    ExpectPair(t->AnchorCanvasPoint(kT0, ValueKey(16.0 / 9.0)), 0.5, 0.5 + 0.25 * 16.0 / 9.0);
    // Centre pixel on a 1920 x 1080 canvas: 480 pixels along +x have become 480 along +y.
    ExpectPair(t->CenterPixelAt(PairF(1920.0, 1080.0), kT0), 960.0, 540.0 + 480.0, 1e-6);
    // An override of the anchor replaces the setting's value.
    ExpectPair(t->AnchorCanvasPoint(kT0, ValueKey(16.0 / 9.0), PairF(0.2, 0.2)), 0.2,
               0.2 + 0.25 * 16.0 / 9.0);
}

TEST(TransformerGeometry, FitsTheSourceIntoTheCanvas) {
    const ValueKey wide(16.0 / 9.0);
    // 1200 x 900 is narrower than the canvas, so height limits it and the width is (4/3) / (16/9)
    // = 0.75. 2100 x 900 is wider, so the width is full and the height 16/21, about 0.76.
    ExpectPair(Make(PairF(1200.0, 900.0))->ScaledSize(kT0, wide, true), 0.75, 1.0);
    ExpectPair(Make(PairF(2100.0, 900.0))->ScaledSize(kT0, wide, true), 1.0, (16.0 / 9.0) / (21.0 / 9.0));
    ExpectPair(Make(PairF(1920.0, 1080.0))->ScaledSize(kT0, wide, true), 1.0, 1.0);
    ExpectPair(Make()->ScaledSize(kT0, wide, true), 1.0, 1.0);  // no source known: the canvas aspect

    auto t = Make(PairF(1200.0, 900.0));
    t->GetHFlipSetting()->SetValue(kT0, true);
    t->GetWidthFactorSetting()->SetValue(kT0, ValueKey(2.0));
    // The fitted 0.75 times the factor 2 gives 1.5, and the flip shows up as a minus sign. Passing
    // false drops the sign, and the pixel sizes below are positive despite the flip.
    ExpectPair(t->ScaledSize(kT0, wide, true), -1.5, 1.0);
    ExpectPair(t->ScaledSize(kT0, wide, false), 1.5, 1.0);
    EXPECT_NEAR(t->ScaledWidthAt(PairF(1920.0, 1080.0), kT0).value, 1440.0 * 2.0, 1e-6);
    EXPECT_NEAR(t->ScaledHeightAt(PairF(1920.0, 1080.0), kT0).value, 1080.0, 1e-6);
    t->GetVFlipSetting()->SetValue(kT0, true);
    ExpectPair(t->ScaledSize(kT0, wide, true), -1.5, -1.0);
}

TEST(TransformerGeometry, RotationMovesTheCentreAndCentreRotationTurnsTheFrame) {
    auto t = Make();
    // This rotation swings the frame's centre around the anchor, so with no centre offset nothing
    // moves. The frame's own angle comes from the centre rotation: the display rectangle reports
    // 90, not the sum 180.
    t->GetRotationSetting()->SetValue(kT0, ValueKey(90.0));
    ExpectPair(t->AnchorCanvasPointFor(kT0, kCanvas), 0.5, 0.5);
    t->GetCenterRotationSetting()->SetValue(kT0, ValueKey(90.0));
    const Rect2DInfo rect = t->DisplayRectAt(PairF(1920.0, 1080.0), kT0);
    EXPECT_NEAR(rect.rotation.value, 90.0, 1e-9);
    EXPECT_NEAR(rect.sizeW.value, 1.0, 1e-9);
}

class HostStore : public ::testing::Test {
protected:
    static int32_t Service(const char* name, void* param, void* host) {
        // Answers just the configuration request and refuses other services or a null parameter
        // with -1, so the effect has to cope with a host that offers nothing else.
        if (std::strcmp(name, "GetConfiguration") != 0 || param == nullptr) return -1;
        *static_cast<CConfigurations**>(param) = static_cast<CConfigurations*>(host);
        return 0;
    }
    void Install(const std::string& json) {
        // A file of this process: test cases of the same program run side by side.
        const std::string path = folder / "transformer_settings.json";
        std::ofstream(path, std::ios::trunc) << json;
        ASSERT_TRUE(store->Load(path));
        // The cast to the base type comes before the pointer becomes void*, because Service casts
        // it back to CConfigurations*. Storing the derived pointer directly would be wrong if the
        // base part sits at another address.
        interface.host = static_cast<CConfigurations*>(store.get());
        interface.InvokeService = Service;
        // The callbacks go in after the settings are loaded, and each test makes its effect after
        // Install, since the values are picked up when the effect is built.
        SetHostCallbacks(&interface);
    }
    // The interface is a member of the fixture, so the global pointer must be cleared before the
    // fixture goes, or a later test would read a dead object.
    void TearDown() override { SetHostCallbacks(nullptr); }

    testsupport::TempFolder folder;
    std::unique_ptr<CJsonConfigurations> store = std::make_unique<CJsonConfigurations>();
    PluginHostInterface interface {};
};

TEST_F(HostStore, KeysSetTheRelationsAndTheResizeType) {
    Install(R"({"ZoomMode": 2, "DefLineWH": false, "DefPointLine": true})");
    auto t = Make();
    // The stored zoom mode is not copied as it is: 2 in the configuration becomes resize type 1.
    EXPECT_EQ(t->GetResizeTypeSetting()->GetValue(kT0), 1);
    EXPECT_FALSE(t->GetSizeRelationSetting()->GetValue(kT0));
    EXPECT_TRUE(t->GetRotateRelationSetting()->GetValue(kT0));
}

TEST_F(HostStore, MissingKeysAreWrittenWithTheirDefaults) {
    Install("{}");
    auto t = Make();
    EXPECT_EQ(t->GetResizeTypeSetting()->GetValue(kT0), 0);
    EXPECT_TRUE(t->GetSizeRelationSetting()->GetValue(kT0));
    EXPECT_FALSE(t->GetRotateRelationSetting()->GetValue(kT0));
    // Each fallback given here differs from the expected value (7 against 0, false against true,
    // true against false), so a key that was not written would fail the test.
    EXPECT_EQ(store->GetInt("ZoomMode", 7), 0);
    EXPECT_TRUE(store->GetBool("DefLineWH", false));
    EXPECT_FALSE(store->GetBool("DefPointLine", true));
}

TEST(TransformerHost, WithoutTheServiceTheTableDefaultsStay) {
    SetHostCallbacks(nullptr);
    auto t = Make();
    // The rotate relation is on here but off with a host whose configuration is empty, so this
    // default depends on whether the service answers.
    EXPECT_TRUE(t->GetRotateRelationSetting()->GetValue(kT0));
    EXPECT_TRUE(t->GetSizeRelationSetting()->GetValue(kT0));
    EXPECT_EQ(t->GetResizeTypeSetting()->GetValue(kT0), 0);
}

TEST(TransformerEffect, SettingsResourceCloneAndController) {
    auto resource = std::make_shared<TransformerResource>();
    EXPECT_EQ(resource->GetUuid(), "Transformer");
    auto t = std::dynamic_pointer_cast<Transformer>(resource->CreateEffect(nullptr));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsBuiltIn());
    const char* ids[] = {"TransformAnchorPosition", "TransformRotation",    "TransformCenterOffset",
                         "TransformCenterRotation", "TransformWidthFactor", "TransformHeightFactor",
                         "TransformHFlip",          "TransformVFlip",       "TransformSizeRelation",
                         "TransformRotateRelation", "TransformResizeType"};
    // The settings are compared by position, so their order is part of what is checked, not just
    // their names.
    const auto settings = t->GetSettings();
    ASSERT_EQ(settings.size(), 11u);
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(settings[i]->GetId(), ids[i]);
    t->GetWidthFactorSetting()->SetValue(kT0, ValueKey(0.5));
    auto clone = std::dynamic_pointer_cast<Transformer>(t->Clone(nullptr));
    ASSERT_NE(clone, nullptr);
    EXPECT_NEAR(clone->GetWidthFactorSetting()->GetValue(kT0).value, 0.5, 1e-12);
    // The clone carries the setting values over but shares the resource object with the original.
    EXPECT_EQ(clone->GetResource(), resource);

    // An object on the stack has no shared_ptr owner, so creating an effect from it throws; a
    // resource has to be made with make_shared.
    TransformerResource unowned;
    EXPECT_THROW(unowned.CreateEffect(nullptr), std::bad_weak_ptr);
}

// ---- handles ----

TEST(TransformerHandles, PositionsUnrotatedRotatedAndMirrored) {
    const ValueKey wide(16.0 / 9.0);
    auto t = Make(PairF(1200.0, 900.0));  // S = (0.75, 1)
    // The frame spans x 0.125 to 0.875 and y 0 to 1. Handle 0 is the middle of the +y edge, 2 the
    // middle of the left edge and 7 the lower right corner.
    ExpectPair(t->HandleAt(kT0, kCanvas, 0).position, 0.5, 1.0);
    ExpectPair(t->HandleAt(kT0, kCanvas, 2).position, 0.125, 0.5);
    ExpectPair(t->HandleAt(kT0, kCanvas, 7).position, 0.875, 0.0);
    // An index outside the handles answers type 12, the same value HitTest gives when nothing is
    // hit.
    EXPECT_EQ(t->HandleAt(kT0, kCanvas, 13).type, 12);
    const auto corners = t->GetHandles(kT0, kCanvas);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0].type, 4);
    EXPECT_EQ(corners[3].type, 7);
    // Turned by 90 degrees: the +x edge midpoint (0.375 canvas widths = 720 px right) goes 720 px up.
    t->GetCenterRotationSetting()->SetValue(kT0, ValueKey(90.0));
    ExpectPair(t->HandleAt(kT0, kCanvas, 3).position, 0.5, 0.5 + 720.0 / 1080.0, 1e-9);
    // Mirrored in y: the centre-rotate handle sits beyond the +y edge, 40 px out.
    t->GetCenterRotationSetting()->SetValue(kT0, ValueKey(0.0));
    t->GetHeightFactorSetting()->SetValue(kT0, ValueKey(0.5));
    t->GetVFlipSetting()->SetValue(kT0, true);
    ExpectPair(t->HandleAt(kT0, kCanvas, 11).position, 0.5, 0.75 + 40.0 / 1080.0, 1e-9);
    (void)wide;
}

TEST(TransformerHandles, CentreRotateHandleMovesInsideWhenOutOfView) {
    auto t = Make(PairF(1200.0, 900.0));  // full height: the -y edge is on the view's border
    // The handle normally lies 40 pixels beyond the -y edge. Here that would be below the view, so
    // it is placed 40 pixels inside, at y = 0.037. At half height the edge is at 0.25 and the
    // handle fits outside it, at 0.213.
    ExpectPair(t->HandleAt(kT0, kCanvas, 11).position, 0.5, 40.0 / 1080.0, 1e-9);
    t->GetHeightFactorSetting()->SetValue(kT0, ValueKey(0.5));
    ExpectPair(t->HandleAt(kT0, kCanvas, 11).position, 0.5, 0.25 - 40.0 / 1080.0, 1e-9);
}

TEST(TransformerHandles, HitOrderWithAndWithoutControl) {
    auto t = Make(PairF(1200.0, 900.0));
    t->GetHeightFactorSetting()->SetValue(kT0, ValueKey(0.5));
    t->GetWidthFactorSetting()->SetValue(kT0, ValueKey(0.5));
    // Frame 0.375 x 0.5 around (0.5, 0.5); anchor on the centre.
    const PairF anchor(0.5, 0.5);
    EXPECT_EQ(t->HitTest(kT0, kCanvas, anchor, 0).type, 12);  // the anchor needs Control
    // Type 8 is the anchor. Without Control the same point gives 12, so a plain click there can be
    // used for something else.
    EXPECT_EQ(t->HitTest(kT0, kCanvas, anchor, Transformer::kControl).type, 8);
    const PairF corner = t->HandleAt(kT0, kCanvas, 6).position;
    EXPECT_EQ(t->HitTest(kT0, kCanvas, corner, 0).type, 6);
    const PairF edge = t->HandleAt(kT0, kCanvas, 1).position;
    EXPECT_EQ(t->HitTest(kT0, kCanvas, edge, Transformer::kControl).type, 1);
    // With the anchor on the centre handle 10 is skipped, even on its own position.
    const PairF h10 = t->HandleAt(kT0, kCanvas, 10).position;
    EXPECT_NE(t->HitTest(kT0, kCanvas, h10, 0).type, 10);
    // With the anchor away from the centre, handle 10 hits; Control tries the anchor first.
    t->GetCenterOffsetSetting()->SetValue(kT0, PairF(0.1, 0.0));
    const PairF moved10 = t->HandleAt(kT0, kCanvas, 10).position;
    EXPECT_EQ(t->HitTest(kT0, kCanvas, moved10, 0).type, 10);
    EXPECT_EQ(t->HitTest(kT0, kCanvas, anchor, Transformer::kControl).type, 8);
    // An invalid canvas hits nothing.
    EXPECT_EQ(t->HitTest(kT0, CanvasInfo(0, 1080, ValueKey(1.0)), corner, 0).type, 12);
}

TEST(TransformerHandles, ContainmentIsStrictAndKeyTimes) {
    auto t = Make(PairF(1200.0, 900.0));
    EXPECT_TRUE(t->ContainsPoint(kT0, kCanvas, PairF(0.5, 0.5)));
    EXPECT_FALSE(t->ContainsPoint(kT0, kCanvas, PairF(0.125, 0.5)));  // on the left border
    EXPECT_FALSE(t->ContainsPoint(kT0, kCanvas, PairF(0.1, 0.5)));
    // -1 is the answer for no keyframe at the point, both when there are no keyframes and when
    // none is near enough.
    EXPECT_EQ(t->AnchorKeyTimeAt(kCanvas, PairF(0.5, 0.5)).value, -1.0);
    t->GetAnchorPositionSetting()->AddKeyframe(TimeKey(0.0));
    t->GetAnchorPositionSetting()->AddKeyframe(TimeKey(1.0));
    t->GetAnchorPositionSetting()->SetValue(TimeKey(1.0), PairF(0.2, 0.3));
    ASSERT_TRUE(t->GetAnchorPositionSetting()->HasKeyframes());
    // The point is 2 pixels beside the second key's position and still finds its time, 1.0, so the
    // search allows some distance.
    EXPECT_NEAR(t->AnchorKeyTimeAt(kCanvas, PairF(0.2 + 2.0 / 1920.0, 0.3)).value, 1.0, 1e-3);
    EXPECT_EQ(t->AnchorKeyTimeAt(kCanvas, PairF(0.7, 0.7)).value, -1.0);
}

// A stream without a decoder: the test fills in the size and rotation that the transformer reads
// through its owner.
class PictureStream : public VideoStream {
public:
    bool IsDecoderStream() override { return false; }
};

TEST(TransformerHandles, SourceAspectOfATurnedStream) {
    auto stream = std::make_shared<PictureStream>();
    stream->width = 1600;
    stream->height = 900;
    stream->rotate = 90;
    auto attribute = std::make_shared<VideoAttribute>(nullptr, stream, MediaAttribute::EffectList{}, nullptr);
    // The effect gets a raw pointer to its owner, so the attribute is declared first and outlives
    // it.
    auto t = std::make_shared<Transformer>(TimeKey(0.0), TimeKey(5.0), nullptr, attribute.get());
    // A quarter turn swaps the sides, giving 900/1600 = 0.5625. The 2.0 passed in is the fallback
    // aspect, returned just when there is no source, as the last check shows.
    EXPECT_NEAR(t->SourceAspect(ValueKey(2.0)).value, 900.0 / 1600.0, 1e-12);
    // Turned upright, the picture is limited by the canvas height: 1080 high and 1080 * 0.5625 =
    // 607.5 wide.
    ExpectPair(t->SourceFitSize(PairF(1920.0, 1080.0)), 1080.0 * 900.0 / 1600.0, 1080.0, 1e-9);
    stream->rotate = 180;
    EXPECT_NEAR(t->SourceAspect(ValueKey(2.0)).value, 1600.0 / 900.0, 1e-12);
    // "Reset to original": the picture at its own pixel size.
    t->ResetTransform(kT0, kCanvas, true);
    // Factors are relative to the fitted size. This 16:9 source would fill the canvas, so its own
    // 1600 pixels are 1600/1920 = 0.833 of that.
    EXPECT_NEAR(t->GetWidthFactorSetting()->GetValue(kT0).value, 1600.0 / 1920.0, 1e-9);
    EXPECT_NEAR(t->GetHeightFactorSetting()->GetValue(kT0).value, 900.0 / 1080.0, 1e-9);
    EXPECT_NEAR(Make()->SourceAspect(ValueKey(2.0)).value, 2.0, 1e-12);
}

// ---- drags ----

TEST(TransformerDrag, RotationSnapsKeepsWholeTurnsAndControlTurnsRigidly) {
    auto t = Make();
    t->GetCenterOffsetSetting()->SetValue(kT0, PairF(0.1, 0.0));
    const PairF anchor(0.5, 0.5);
    const ValueKey ratio = kCanvas.AspectRatio();
    // A pointer position on a circle around the anchor with a radius of 0.2 canvas heights.
    // Dividing x by the aspect makes it round in pixels; without that the drag angle would differ
    // from the one asked for.
    auto at = [&](double degrees) {
        const double r = degrees * kPi / 180.0;
        return PairF(0.5 + 0.2 * std::cos(r) / ratio.value, 0.5 + 0.2 * std::sin(r));
    };
    struct Case {
        double to, expected;
    };
    // Snapping reaches less than 3 degrees: 2.9 and 357.1 go to 0 and 88 goes to 90, while 3.0
    // exactly and 45 are kept.
    for (const Case& c :
         {Case{88.0, 90.0}, Case{2.9, 0.0}, Case{357.1, 0.0}, Case{3.0, 3.0}, Case{45.0, 45.0}}) {
        // A drag writes into the setting, so each case starts again from 0 and ends its own drag.
        t->GetRotationSetting()->SetValue(kT0, ValueKey(0.0));
        t->AnchorRotateFix(kT0, kCanvas, at(c.to), at(0.0), 0);
        EXPECT_NEAR(t->RotationAt(kT0).value, c.expected, 1e-6) << c.to;
        t->EndFix();
    }
    (void)anchor;
    // 725 is two whole turns plus 5 degrees. The 10 degree drag has to give 735, not 15, or an
    // animation between keys would lose its turns. With Control the centre rotation gets the same
    // 10 degrees.
    t->GetRotationSetting()->SetValue(kT0, ValueKey(725.0));
    t->GetCenterRotationSetting()->SetValue(kT0, ValueKey(10.0));
    t->AnchorRotateFix(kT0, kCanvas, at(20.0), at(10.0), Transformer::kControl);
    EXPECT_NEAR(t->RotationAt(kT0).value, 735.0, 1e-6);
    EXPECT_NEAR(t->CenterRotationAt(kT0).value, 20.0, 1e-6);
    t->EndFix();
    // No offset: nothing to swing.
    auto still = Make();
    still->AnchorRotateFix(kT0, kCanvas, at(45.0), at(0.0), 0);
    EXPECT_NEAR(still->RotationAt(kT0).value, 0.0, 1e-12);
}

TEST(TransformerDrag, AnchorMoveSnapsToTheCentreLinesAndKeepsTheFrame) {
    auto t = Make();
    // The target is 5 pixels right of the vertical centre line, near enough to snap x to 0.5,
    // while y stays at 0.8.
    const PairF target(0.5 + 5.0 / 1920.0, 0.8);
    t->AnchorMoveFix(kT0, kCanvas, target);
    ExpectPair(t->AnchorPositionAt(kT0), 0.5, 0.8);
    // The frame's centre has not moved: the offset absorbed the anchor's move of 0.3 in y. Without
    // that the picture would jump when its anchor is dragged.
    ExpectPair(t->AnchorCanvasPointFor(kT0, kCanvas), 0.5, 0.5, 1e-9);
    const auto guides = t->CopyGuideItems();
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_EQ(guides[0].kind, RefLine::kVertical);
    t->EndFix();
    // Guide lines last as long as the drag; ending it clears them.
    EXPECT_TRUE(t->CopyGuideItems().empty());
}

TEST(TransformerDrag, FrameMoveSnapsToReferenceLinesSmallerXFirst) {
    auto t = Make(PairF(1200.0, 900.0));
    t->GetWidthFactorSetting()->SetValue(kT0, ValueKey(0.5));
    t->GetHeightFactorSetting()->SetValue(kT0, ValueKey(0.5));  // frame 0.375 x 0.5
    RefLine left{255, 0, 0, RefLine::kVertical, ValueKey(0.30)};
    RefLine right{0, 255, 0, RefLine::kVertical, ValueKey(0.70)};
    t->StartPlayerFix({}, {right, left});
    // Target centre 0.49: left edge at 0.3025 (within 10 px of 0.30), right edge at 0.6775 (not).
    t->MoveFix(kT0, kCanvas, PairF(0.49, 0.5), 0);
    // The half width is 0.1875. The left edge at 0.3025 is 4.8 pixels from the line at 0.30, so
    // the frame shifts by -0.0025 to a centre of 0.4875. The right edge is about 43 pixels from
    // its line.
    EXPECT_NEAR(t->AnchorCanvasPointFor(kT0, kCanvas).x.value, 0.4875, 1e-9);
    auto guides = t->CopyGuideItems();
    ASSERT_EQ(guides.size(), 1u);
    // The colour identifies the line: red belongs to the left one, so only the line that was
    // snapped to is reported.
    EXPECT_EQ(guides[0].red, 255);
    // Both edges in reach: the smaller x wins.
    RefLine right2{0, 0, 255, RefLine::kVertical, ValueKey(0.6775 + 3.0 / 1920.0)};
    t->StartPlayerFix({}, {right2, left});
    t->MoveFix(kT0, kCanvas, PairF(0.49, 0.5), 0);
    EXPECT_NEAR(t->AnchorCanvasPointFor(kT0, kCanvas).x.value, 0.4875, 1e-9);
    t->EndFix();

    // Control moves the frame against its anchor; Alt moves the keyframed path.
    auto c = Make();
    c->MoveFix(kT0, kCanvas, PairF(0.6, 0.5), Transformer::kControl);
    ExpectPair(c->AnchorPositionAt(kT0), 0.5, 0.5);
    // With Control the anchor stays put and the whole move of 0.1 goes into the centre offset.
    ExpectPair(c->GetCenterOffsetSetting()->GetValue(kT0), 0.1, 0.0);
    auto a = Make();
    a->MoveFix(kT0, kCanvas, PairF(0.6, 0.5), Transformer::kAlt);  // no keyframes: nothing
    ExpectPair(a->AnchorPositionAt(kT0), 0.5, 0.5);
    a->GetAnchorPositionSetting()->AddKeyframe(TimeKey(0.0));
    a->GetAnchorPositionSetting()->AddKeyframe(TimeKey(2.0));
    a->GetAnchorPositionSetting()->SetValue(TimeKey(2.0), PairF(0.3, 0.4));
    // The drag from (0.5, 0.5) to (0.6, 0.45) is a shift of (0.1, -0.05), and it is applied to
    // both keys. The second goes from (0.3, 0.4) to (0.4, 0.35), so the path keeps its shape.
    a->MoveFix(kT0, kCanvas, PairF(0.6, 0.45), Transformer::kAlt);
    ExpectPair(a->AnchorPositionAt(TimeKey(0.0)), 0.6, 0.45, 1e-9);
    ExpectPair(a->AnchorPositionAt(TimeKey(2.0)), 0.4, 0.35, 1e-9);
}

TEST(TransformerDrag, ScaleFlipsPastTheOppositeEdgeAndKeepsOnePixel) {
    auto t = Make(PairF(1920.0, 1080.0));
    // Drag the right edge (type 3) with the left edge fixed.
    t->ScaleFix(kT0, kCanvas, PairF(1920.0, 1080.0), 3, PairF(0.5, 0.5), false, 0);
    EXPECT_NEAR(t->GetWidthFactorSetting()->GetValue(kT0).value, 0.5, 1e-9);
    EXPECT_NEAR(t->GetHeightFactorSetting()->GetValue(kT0).value, 1.0, 1e-12);
    EXPECT_NEAR(t->AnchorCanvasPointFor(kT0, kCanvas).x.value, 0.25, 1e-9);
    // Past the opposite edge: mirrored on x only.
    t->ScaleFix(kT0, kCanvas, PairF(1920.0, 1080.0), 3, PairF(-0.5, 0.5), false, 0);
    EXPECT_NEAR(t->GetWidthFactorSetting()->GetValue(kT0).value, -0.5, 1e-9);
    EXPECT_NEAR(t->GetHeightFactorSetting()->GetValue(kT0).value, 1.0, 1e-12);
    // On the fixed point: one pixel, not zero.
    t->ScaleFix(kT0, kCanvas, PairF(1920.0, 1080.0), 3, PairF(0.0, 0.5), false, 0);
    EXPECT_NEAR(t->GetWidthFactorSetting()->GetValue(kT0).value, 1.0 / 1920.0, 1e-9);
    EXPECT_TRUE(std::isfinite(t->AnchorCanvasPointFor(kT0, kCanvas).x.value));
    t->EndFix();

    // A corner scales both factors alike; Alt keeps the centre.
    auto c = Make(PairF(1920.0, 1080.0));
    // With the centre fixed, the corner's distance from it drops from 0.5 to 0.25, so both factors
    // become 0.5.
    c->ScaleFix(kT0, kCanvas, PairF(1920.0, 1080.0), 6, PairF(0.75, 0.75), false, Transformer::kAlt);
    EXPECT_NEAR(c->GetWidthFactorSetting()->GetValue(kT0).value, 0.5, 1e-9);
    EXPECT_NEAR(c->GetHeightFactorSetting()->GetValue(kT0).value, 0.5, 1e-9);
    ExpectPair(c->AnchorCanvasPointFor(kT0, kCanvas), 0.5, 0.5, 1e-9);
    // Without modifiers the opposite corner stays.
    auto o = Make(PairF(1920.0, 1080.0));
    // Here the opposite corner at (0, 0) is fixed. The frame shrinks to half size and its centre
    // follows to (0.25, 0.25).
    o->ScaleFix(kT0, kCanvas, PairF(1920.0, 1080.0), 6, PairF(0.5, 0.5), false, 0);
    ExpectPair(o->AnchorCanvasPointFor(kT0, kCanvas), 0.25, 0.25, 1e-9);
}

TEST(TransformerDrag, ResetTransformBothWays) {
    auto t = Make(PairF(1200.0, 900.0));
    t->GetRotationSetting()->SetValue(kT0, ValueKey(30.0));
    t->GetCenterOffsetSetting()->SetValue(kT0, PairF(0.2, 0.1));
    t->GetWidthFactorSetting()->SetValue(kT0, ValueKey(3.0));
    t->GetHFlipSetting()->SetValue(kT0, true);
    // The reset puts the frame's centre back on the canvas and clears size and flip, but leaves
    // the rotation angle at 30.
    t->ResetTransform(kT0, kCanvas, false);
    EXPECT_NEAR(t->RotationAt(kT0).value, 30.0, 1e-12);
    ExpectPair(t->AnchorCanvasPointFor(kT0, kCanvas), 0.5, 0.5);
    EXPECT_NEAR(t->GetWidthFactorSetting()->GetValue(kT0).value, 1.0, 1e-12);
    EXPECT_FALSE(t->GetHFlipSetting()->GetValue(kT0));
    // Asking for the original pixel size needs a stream. The size override alone does not count as
    // one, so the fitted size is used.
    t->ResetTransform(kT0, kCanvas, true);  // no stream: fitted
    EXPECT_NEAR(t->GetWidthFactorSetting()->GetValue(kT0).value, 1.0, 1e-12);
}

// ---- numeric edits ----

using LogLines = testsupport::LogCapture;

TEST(TransformerExtraFix, SizeEditsKeepAspectAndEndRestoresOrGivesACommand) {
    SetHostCallbacks(nullptr);
    const PairF canvas(1920.0, 1080.0);
    auto t = Make(PairF(400.0, 300.0));
    // 400 x 300 displayed: factors on the fitted 1440 x 1080.
    t->GetWidthFactorSetting()->SetValue(kT0, ValueKey(400.0 / 1440.0));
    t->GetHeightFactorSetting()->SetValue(kT0, ValueKey(300.0 / 1080.0));
    LogLines log;
    t->BeginExtraSettingsFix(canvas, kT0, "first");
    // Starting a second edit while one is open is logged with both names, and the edits below
    // still work.
    t->BeginExtraSettingsFix(canvas, kT0, "edit");
    EXPECT_EQ(log.Count("BeginExtraSettingsFix start repeated, last: first, new: edit"), 1);
    // The size relation is on by default, so doubling the width from 400 to 800 takes the height
    // from 300 to 600.
    t->SetScaledWidth(ValueKey(800.0));
    EXPECT_NEAR(t->ScaledWidthAt(canvas, kT0).value, 800.0, 1e-6);
    EXPECT_NEAR(t->ScaledHeightAt(canvas, kT0).value, 600.0, 1e-6);
    t->SetRotation(ValueKey(30.0));  // relation on by default without a host: both angles move
    EXPECT_NEAR(t->CenterRotationAt(kT0).value, 30.0, 1e-9);
    PairF point(100.0, 200.0);
    // The point is passed by reference and rewritten from pixels to canvas fractions, so the
    // caller must not go on using it as pixels.
    t->MoveCenterTo(point);
    ExpectPair(point, 100.0 / 1920.0, 200.0 / 1080.0);
    ExpectPair(t->CenterPixelAt(canvas, kT0), 100.0, 200.0, 1e-6);
    // Ending with false undoes the size, rotation and position edits together and returns no
    // command; ending with true, further down, keeps them and returns one.
    EXPECT_EQ(t->EndExtraSettingsFix(false), nullptr);
    EXPECT_NEAR(t->ScaledWidthAt(canvas, kT0).value, 400.0, 1e-6);
    EXPECT_NEAR(t->RotationAt(kT0).value, 0.0, 1e-12);
    ExpectPair(t->AnchorPositionAt(kT0), 0.5, 0.5);

    t->BeginExtraSettingsFix(canvas, kT0, "edit");
    t->CenterOnCanvas();
    EXPECT_TRUE(t->IsCenteredOnCanvas(canvas, kT0));
    PairF anchor(480.0, 540.0);
    // The anchor goes to x = 480 / 1920 = 0.25 while the frame stays centred, the same rule as
    // when it is dragged.
    t->SetAnchorPixel(anchor);
    ExpectPair(t->AnchorCanvasPointFor(kT0, CanvasInfo(1920, 1080, ValueKey(1.0))), 0.5, 0.5, 1e-9);
    EXPECT_FALSE(t->IsAnchorAtCenter(canvas, kT0));
    t->AnchorToCenter();
    EXPECT_TRUE(t->IsAnchorAtCenter(canvas, kT0));
    EXPECT_NE(t->EndExtraSettingsFix(true), nullptr);
    // Without an open fix edits do nothing.
    t->SetScaledWidth(ValueKey(10.0));
    EXPECT_NEAR(t->ScaledWidthAt(canvas, kT0).value, 400.0, 1e-6);
}

TEST(TransformerExtraFix, ResizeAboutTheAnchorAndZeroFactors) {
    SetHostCallbacks(nullptr);
    const PairF canvas(1920.0, 1080.0);
    auto t = Make(PairF(1920.0, 1080.0));
    t->GetWidthFactorSetting()->SetValue(kT0, ValueKey(0.5));
    t->GetHeightFactorSetting()->SetValue(kT0, ValueKey(0.5));
    // Resize type 1 scales about the anchor instead of the frame's centre. The size relation is
    // switched off below so that just the width changes.
    t->GetResizeTypeSetting()->SetValue(kT0, 1);
    t->GetSizeRelationSetting()->SetValue(kT0, false);
    // Anchor on the left edge of the frame (frame spans x 0.25..0.75).
    t->GetAnchorPositionSetting()->SetValue(kT0, PairF(0.25, 0.5));
    // Anchor 0.25 plus offset 0.25 keeps the centre at 0.5. Doubling the width to the full canvas
    // doubles the offset to 0.5, so the centre moves to 0.75 and the left edge is 0.75 - 0.5 =
    // 0.25 as before.
    t->GetCenterOffsetSetting()->SetValue(kT0, PairF(0.25, 0.0));
    t->BeginExtraSettingsFix(canvas, kT0, "size");
    t->SetScaledWidth(ValueKey(1920.0));
    const PairF c = t->AnchorCanvasPointFor(kT0, CanvasInfo(1920, 1080, ValueKey(1.0)));
    const PairF s = t->ScaledSizeFor(kT0, CanvasInfo(1920, 1080, ValueKey(1.0)), true);
    EXPECT_NEAR(c.x.value - s.x.value / 2.0, 0.25, 1e-9);  // the left edge stays
    t->EndExtraSettingsFix(false);

    auto z = Make(PairF(1920.0, 1080.0));
    // With both factors zero there is no ratio to keep between width and height. The linked height
    // must still come out finite and not as the result of a division by zero.
    z->GetWidthFactorSetting()->SetValue(kT0, ValueKey(0.0));
    z->GetHeightFactorSetting()->SetValue(kT0, ValueKey(0.0));
    z->BeginExtraSettingsFix(canvas, kT0, "zero");
    z->SetScaledWidth(ValueKey(960.0));
    EXPECT_TRUE(std::isfinite(z->GetHeightFactorSetting()->GetValue(kT0).value));
    z->EndExtraSettingsFix(false);
}

}  // namespace

// The GL controller host's temporary transformer: durations of 1 s, no resource, no owner.
std::shared_ptr<VideoEffect> MakeTemporaryTransformer() {
    // Defined outside the unnamed namespace because TransformerControlTest.cpp declares and calls
    // it; inside, that test would not link.
    return std::make_shared<Transformer>(TimeKey(1.0), TimeKey(1.0), nullptr,
                                         static_cast<MediaAttribute*>(nullptr));
}
