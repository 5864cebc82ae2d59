/*
 * Checks the crop's settings, its margin edits and its answers when no stream stands behind it.
 * Most tests build a crop on a stream of known size, write settings directly at time 0, call an
 * edit and read the margins back as fractions. Edge edits take pixels of the displayed picture and
 * store fractions of it, so the stream's size and rotation decide the expected numbers. The crop
 * reaches the stream through its attribute, and the last test leaves the attribute out to see the
 * edits refuse.
 */
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "src/model/effectmodel/VideoAttribute.h"
#include "src/model/effectmodel/VideoStream.h"
#include "LogLines.h"
#include "src/effects/geometry/Cropper/CropRatioSetting.h"
#include "src/effects/geometry/Cropper/Cropper.h"
#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/geometry/Cropper/CropperResource.h"

namespace {

// Stands in for a picture source with no decoder; a test fills in the size and rotation by hand.
class PictureStream : public VideoStream {
public:
    bool IsDecoderStream() override { return false; }
};

// A crop keyed in block time over 10 ms, on an attribute whose stream has the given size.
struct CropOnStream {
    // The attribute has to exist before the crop, which is handed a raw pointer to it. The
    // resource is ready earlier still, because its member initializer runs before this body.
    CropOnStream(int width, int height, int rotate = 0) {
        stream = std::make_shared<PictureStream>();
        stream->width = width;
        stream->height = height;
        stream->rotate = rotate;
        attribute = std::make_shared<VideoAttribute>(nullptr, stream, MediaAttribute::EffectList{}, nullptr);
        crop = std::make_shared<Cropper>(TimeKey(0.0), TimeKey(10.0), resource, attribute.get());
    }
    std::shared_ptr<CropperResource> resource = std::make_shared<CropperResource>();
    std::shared_ptr<PictureStream> stream;
    // Declared before the crop so that it is destroyed after it: the raw pointer given to the crop
    // does not keep the attribute alive.
    std::shared_ptr<VideoAttribute> attribute;
    std::shared_ptr<Cropper> crop;
};

const TimeKey kT0(0.0);

// Reads the stored fraction of the picture, not pixels: 480 pixels off the left of a 1920 wide
// picture read as 0.25.
double Margin(const std::shared_ptr<EffectSetting<ValueKey>>& setting, double time = 0.0) {
    return setting->GetValue(TimeKey(time)).value;
}

TEST(CropperSettings, IdsClassesDefaultsAndResource) {
    auto resource = std::make_shared<CropperResource>();
    EXPECT_EQ(resource->GetUuid(), "Cropper");
    auto crop = std::dynamic_pointer_cast<Cropper>(resource->CreateEffect(nullptr));
    ASSERT_NE(crop, nullptr);
    EXPECT_TRUE(crop->IsBuiltIn());
    EXPECT_EQ(crop->GetCtrlName(), "GLCropCtrl");
    std::unique_ptr<GLCtrlBase> control(crop->CreateCtrl("GLCropCtrl"));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetName(), "GLCropCtrl");
    const char* ids[] = {"Crop_Enable", "Crop_Left",  "Crop_Right", "Crop_Top",
                         "Crop_Bottom", "Crop_Ratio", "Crop_Mode",  "Crop_Rotate"};
    const auto settings = crop->GetSettings();
    ASSERT_EQ(settings.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(settings[i]->GetId(), ids[i]);
        // Mode 1 is block time; the crop built at the end of this test answers 0, which is file
        // time.
        EXPECT_EQ(settings[i]->GetTimeMode(), 1) << ids[i];
    }
    EXPECT_EQ(crop->GetEnableSetting(), settings[0]);
    EXPECT_TRUE(crop->GetCropEnableSetting()->GetValue(kT0));
    EXPECT_NE(std::dynamic_pointer_cast<LinearDynamicSetting<ValueKey>>(crop->GetLeftSetting()), nullptr);
    EXPECT_NE(crop->GetCropRatioSetting(), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<SimpleDynamicSetting<int>>(crop->GetModeSetting()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<LinearDynamicSetting<Angle>>(crop->GetRotateSetting()), nullptr);
    EXPECT_TRUE(crop->IsCropDefault());
    // Margins clamp into 0..1 through the left margin's range.
    EXPECT_EQ(crop->ClampMargin(ValueKey(-0.5)).value, 0.0);
    // 1.5 lies above the range and comes back as its upper end, while 0.3 lies inside and comes
    // back unchanged.
    EXPECT_EQ(crop->ClampMargin(ValueKey(1.5)).value, 1.0);
    EXPECT_EQ(crop->ClampMargin(ValueKey(0.3)).value, 0.3);

    // The margin leaves its default here, so a clone made from defaults alone would fail the
    // checks below.
    crop->GetLeftSetting()->SetValue(kT0, ValueKey(0.2));
    crop->GetRotateSetting()->SetValue(kT0, Angle(15.0f));
    auto clone = std::dynamic_pointer_cast<Cropper>(crop->Clone(nullptr));
    ASSERT_NE(clone, nullptr);
    EXPECT_NEAR(Margin(clone->GetLeftSetting()), 0.2, 1e-12);
    EXPECT_EQ(clone->GetRotateSetting()->GetValue(kT0).degrees, 15.0f);
    EXPECT_NE(clone->GetCropRatioSetting(), nullptr);
    EXPECT_EQ(clone->GetFilterStage(), nullptr);

    // A block played with a speed curve keys the crop in file time.
    auto fileTimed = std::make_shared<Cropper>(TimeKey(8.0), TimeKey(4.0), resource,
                                               static_cast<MediaAttribute*>(nullptr));
    EXPECT_EQ(fileTimed->GetLeftSetting()->GetTimeMode(), 0);
}

TEST(CropperEdits, PixelQueriesFollowTheDisplaySize) {
    CropOnStream plain(1920, 1080);
    plain.crop->GetLeftSetting()->SetValue(kT0, ValueKey(0.25));
    // 0.25 of the 1920 pixel width is 480; the right margin was not touched and stays at 0.
    EXPECT_NEAR(plain.crop->LeftPixelsAt(kT0).value, 480.0, 1e-9);
    EXPECT_NEAR(plain.crop->RightPixelsAt(kT0).value, 0.0, 1e-9);

    // A quarter turn swaps the sides: the picture is displayed as 1080 x 1920, so half its height
    // is 960 pixels and not 540.
    CropOnStream turned(1920, 1080, 90);
    turned.crop->GetTopSetting()->SetValue(kT0, ValueKey(0.5));
    EXPECT_NEAR(turned.crop->TopPixelsAt(kT0).value, 960.0, 1e-9);
    const PairF display = turned.crop->SourceDisplaySize();
    EXPECT_EQ(display.x.value, 1080.0);
    EXPECT_EQ(display.y.value, 1920.0);
    // Source takes the ratio of the picture as displayed, 1080 / 1920 = 0.5625. The fixed ratio
    // set after it gives 235 / 100 = 2.35 on the same picture.
    turned.crop->GetRatioSetting()->SetValue(kT0, CropRatio::Source);
    EXPECT_NEAR(turned.crop->RatioSizeAt(kT0).value, 0.5625, 1e-12);
    turned.crop->GetRatioSetting()->SetValue(kT0, CropRatio::Ratio235x100);
    EXPECT_NEAR(turned.crop->RatioSizeAt(kT0).value, 2.35, 1e-12);
}

TEST(CropperEdits, EdgeEditsWriteAllFourMargins) {
    struct Case {
        const char* what;
        CropRatio ratio;
        int edge;  // 0 left, 1 right, 2 top, 3 bottom
        double pixels;
        // What the edit leaves in its by-reference argument: the clamped margin as a fraction, in
        // place of the pixels passed in.
        double fraction;
        double left, right, top, bottom;
    };
    // With a free ratio just the edited edge moves, and 5000 pixels of a 1080 high picture clamp
    // to 1. With a fixed ratio the other axis follows about its centre: cutting 960 pixels from
    // the right leaves a width of 960, which at 16:9 needs a height of 540, so top and bottom each
    // lose 270 / 1080 = 0.25. Cutting 840 at 1:1 leaves 1080, the full height, so top and bottom
    // stay at 0.
    const Case cases[] = {
        {"free left", CropRatio::Free, 0, 480, 0.25, 0.25, 0, 0, 0},
        {"free top", CropRatio::Free, 2, 270, 0.25, 0, 0, 0.25, 0},
        {"free bottom beyond the source", CropRatio::Free, 3, 5000, 1.0, 0, 0, 0, 1.0},
        {"16:9 right keeps the ratio", CropRatio::Ratio16x9, 1, 960, 0.5, 0, 0.5, 0.25, 0.25},
        {"1:1 left", CropRatio::Ratio1x1, 0, 840, 0.4375, 0.4375, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // Each case gets its own crop, so the margins start at 0 and no earlier edit shows in the
        // four values checked.
        CropOnStream s(1920, 1080);
        s.crop->GetRatioSetting()->SetValue(kT0, c.ratio);
        ValueKey value(c.pixels);
        bool result = false;
        switch (c.edge) {
            case 0:
                result = s.crop->EditLeft(kT0, value);
                break;
            case 1:
                result = s.crop->EditRight(kT0, value);
                break;
            case 2:
                result = s.crop->EditTop(kT0, value);
                break;
            default:
                result = s.crop->EditBottom(kT0, value);
                break;
        }
        EXPECT_TRUE(result) << c.what;
        EXPECT_NEAR(value.value, c.fraction, 1e-12) << c.what;
        EXPECT_NEAR(Margin(s.crop->GetLeftSetting()), c.left, 1e-9) << c.what;
        EXPECT_NEAR(Margin(s.crop->GetRightSetting()), c.right, 1e-9) << c.what;
        EXPECT_NEAR(Margin(s.crop->GetTopSetting()), c.top, 1e-9) << c.what;
        EXPECT_NEAR(Margin(s.crop->GetBottomSetting()), c.bottom, 1e-9) << c.what;
    }
}

TEST(CropperEdits, NoChangeAnswersAndKeyframes) {
    CropOnStream s(1920, 1080);
    auto left = s.crop->GetLeftSetting();
    left->SetValue(kT0, ValueKey(0.1));
    // 192 / 1920 is the 0.1 already stored, so the edit has nothing to change, answers false and
    // adds no keyframe.
    ValueKey same(192.0);
    EXPECT_FALSE(s.crop->EditLeft(kT0, same));
    EXPECT_FALSE(left->HasKeyframes());
    // A margin cannot go below 0, so -50 pixels become 0. That still differs from the stored 0.1,
    // and the edit answers true.
    ValueKey negative(-50.0);
    EXPECT_TRUE(s.crop->EditLeft(kT0, negative));
    EXPECT_EQ(negative.value, 0.0);
    EXPECT_EQ(Margin(left), 0.0);

    // Keyframes at 1 and 3 ms: an edit at 2 ms keys all four margins and the ratio there first.
    left->AddKeyframe(TimeKey(1.0));
    left->SetValue(TimeKey(1.0), ValueKey(0.1));
    left->AddKeyframe(TimeKey(3.0));
    left->SetValue(TimeKey(3.0), ValueKey(0.3));
    ValueKey value(960.0);
    EXPECT_TRUE(s.crop->EditLeft(TimeKey(2.0), value));
    // The margins and the ratio are settings of different value types; casting to the common base
    // gives the braced list the single element type it needs.
    for (const auto& setting : {std::static_pointer_cast<EffectSettingBase>(s.crop->GetLeftSetting()),
                                std::static_pointer_cast<EffectSettingBase>(s.crop->GetRightSetting()),
                                std::static_pointer_cast<EffectSettingBase>(s.crop->GetTopSetting()),
                                std::static_pointer_cast<EffectSettingBase>(s.crop->GetBottomSetting()),
                                std::static_pointer_cast<EffectSettingBase>(s.crop->GetRatioSetting())}) {
        EXPECT_TRUE(setting->IsKeyframe(TimeKey(2.0))) << setting->GetId();
    }
    // The mode is not part of what a crop edit keys, so it gains no keyframe at 2 ms.
    EXPECT_FALSE(s.crop->GetModeSetting()->IsKeyframe(TimeKey(2.0)));
    EXPECT_NEAR(Margin(left, 2.0), 0.5, 1e-9);
    // The earlier key keeps its 0.1: the edit puts 960 / 1920 = 0.5 into the new key and does not
    // shift the curve around it.
    EXPECT_NEAR(Margin(left, 1.0), 0.1, 1e-9);

    // Removing needs a left keyframe at the time, whatever the others hold.
    s.crop->GetRightSetting()->AddKeyframe(TimeKey(4.0));
    // The refusal has to leave the right margin's own key in place, which the next check confirms.
    EXPECT_FALSE(s.crop->RemoveCropKeyframe(TimeKey(4.0)));
    EXPECT_TRUE(s.crop->GetRightSetting()->IsKeyframe(TimeKey(4.0)));
    // At 2 ms the left margin does have a key, put there by the edit above, so the removal goes
    // through and takes the ratio's key along.
    EXPECT_TRUE(s.crop->RemoveCropKeyframe(TimeKey(2.0)));
    EXPECT_FALSE(left->IsKeyframe(TimeKey(2.0)));
    EXPECT_FALSE(s.crop->GetRatioSetting()->IsKeyframe(TimeKey(2.0)));
}

TEST(CropperEdits, RatioEditsRefitAboutTheCentre) {
    struct Case {
        const char* what;
        double l, r, t, b;
        CropRatio ratio;
        double el, er, et, eb;
    };
    // The side that is too short grows about the centre if the picture has room; otherwise the
    // other side shrinks. The full square at 16:9 would need a width of 1778, so its height drops
    // to 562.5 and each margin is (1 - 0.5625) / 2 = 0.21875. A 200 x 500 crop at 4:3 widens to
    // 666.7, leaving 1/6 on each side. In the last case neither way helps: the width needed is
    // again 1778, and a height derived from the zero width is zero.
    const Case cases[] = {
        {"16:9 cannot widen: it shrinks", 0, 0, 0, 0, CropRatio::Ratio16x9, 0, 0, 0.21875, 0.21875},
        {"1:1 grows taller", 0.25, 0.25, 0.375, 0.375, CropRatio::Ratio1x1, 0.25, 0.25, 0.25, 0.25},
        {"4:3 widens", 0.4, 0.4, 0.25, 0.25, CropRatio::Ratio4x3, 1.0 / 6, 1.0 / 6, 0.25, 0.25},
        {"zero width takes the height", 0.5, 0.5, 0.4, 0.4, CropRatio::Ratio1x1, 0.4, 0.4, 0.4, 0.4},
        {"zero width that cannot fit collapses", 0.5, 0.5, 0.0, 0.0, CropRatio::Ratio16x9, 0.5, 0.5, 0.5,
         0.5},
    };
    for (const Case& c : cases) {
        // On a square picture a fraction is the same length on both axes, so the ratios can be
        // checked on the fractions directly.
        CropOnStream s(1000, 1000);
        s.crop->GetLeftSetting()->SetValue(kT0, ValueKey(c.l));
        s.crop->GetRightSetting()->SetValue(kT0, ValueKey(c.r));
        s.crop->GetTopSetting()->SetValue(kT0, ValueKey(c.t));
        s.crop->GetBottomSetting()->SetValue(kT0, ValueKey(c.b));
        EXPECT_TRUE(s.crop->EditRatio(kT0, c.ratio)) << c.what;
        EXPECT_EQ(s.crop->GetRatioSetting()->GetValue(kT0), c.ratio);
        EXPECT_NEAR(Margin(s.crop->GetLeftSetting()), c.el, 1e-9) << c.what;
        EXPECT_NEAR(Margin(s.crop->GetRightSetting()), c.er, 1e-9) << c.what;
        EXPECT_NEAR(Margin(s.crop->GetTopSetting()), c.et, 1e-9) << c.what;
        EXPECT_NEAR(Margin(s.crop->GetBottomSetting()), c.eb, 1e-9) << c.what;
    }
    CropOnStream s(1000, 1000);
    s.crop->GetLeftSetting()->SetValue(kT0, ValueKey(0.1));
    EXPECT_FALSE(s.crop->EditRatio(kT0, CropRatio::Free));  // unchanged
    EXPECT_TRUE(s.crop->EditRatio(kT0, CropRatio::Ratio4x3));
    EXPECT_TRUE(s.crop->EditRatio(kT0, CropRatio::Free));  // only the ratio changes
    EXPECT_EQ(s.crop->GetRatioSetting()->GetValue(kT0), CropRatio::Free);
    // The crop was 900 x 1000. 4:3 would need a width of 1333, so the height shrank to 675 and the
    // left margin stayed at 0.1; going back to Free does not undo or move anything on that side.
    const double leftAfter = Margin(s.crop->GetLeftSetting());
    EXPECT_NEAR(leftAfter, 0.1, 1e-9);
}

TEST(CropperEdits, ResetCropLeavesTheSwitchModeAndRotation) {
    CropOnStream s(1920, 1080);
    // A crop that is already at its defaults has nothing to reset, and the call reports that with
    // false.
    EXPECT_FALSE(s.crop->ResetCrop());
    s.crop->GetTopSetting()->SetValue(kT0, ValueKey(0.2));
    s.crop->GetRatioSetting()->SetValue(kT0, CropRatio::Ratio1x1);
    s.crop->GetCropEnableSetting()->SetValue(kT0, false);
    s.crop->GetModeSetting()->SetValue(kT0, 2);
    s.crop->GetRotateSetting()->SetValue(kT0, Angle(30.0f));
    EXPECT_FALSE(s.crop->IsCropDefault());
    EXPECT_TRUE(s.crop->ResetCrop());
    // Answers true although the switch, mode and rotation still hold edited values: the default
    // check does not count them.
    EXPECT_TRUE(s.crop->IsCropDefault());
    EXPECT_EQ(Margin(s.crop->GetTopSetting()), 0.0);
    EXPECT_EQ(s.crop->GetRatioSetting()->GetValue(kT0), CropRatio::Free);
    EXPECT_FALSE(s.crop->GetCropEnableSetting()->GetValue(kT0));
    EXPECT_EQ(s.crop->GetModeSetting()->GetValue(kT0), 2);
    EXPECT_EQ(s.crop->GetRotateSetting()->GetValue(kT0).degrees, 30.0f);
}

TEST(CropperEdits, WithoutAStreamEverythingAnswersFalseAndLogs) {
    auto crop = std::make_shared<Cropper>(TimeKey(0.0), TimeKey(10.0), nullptr,
                                          static_cast<MediaAttribute*>(nullptr));
    // Has to be alive before the first call below, as it collects just the lines written during
    // its lifetime.
    LogLines log;
    ValueKey value(100.0);
    EXPECT_NO_THROW({
        EXPECT_FALSE(crop->EditLeft(kT0, value));
        EXPECT_FALSE(crop->EditBottom(kT0, value));
        EXPECT_FALSE(crop->EditRatio(kT0, CropRatio::Ratio1x1));
        EXPECT_EQ(crop->LeftPixelsAt(kT0).value, 0.0);
        EXPECT_EQ(crop->TopPixelsAt(kT0).value, 0.0);
        crop->GetRatioSetting()->SetValue(kT0, CropRatio::Source);
        EXPECT_EQ(crop->RatioSizeAt(kT0).value, 0.0);
    });
    // The failed edits and queries must leave a trace in the log, not just a false or a 0; the
    // counts are lower bounds, so extra lines do no harm.
    EXPECT_GE(log.Count(LOGLEVEL_ERROR, "Cropper has none stream.s"), 2);
    EXPECT_GE(log.Count(LOGLEVEL_ERROR, "None Source Size"), 2);
    // Writing a setting directly needs no stream, so Source is stored, while the refused EditLeft
    // left the margin at 0.
    EXPECT_EQ(crop->GetRatioSetting()->GetValue(kT0), CropRatio::Source);
    EXPECT_EQ(Margin(crop->GetLeftSetting()), 0.0);
}

}  // namespace
