// The keyframed settings over colour pairs: equality, interpolation, saturating offsets, readers.

#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/ColorValuePair.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// Exercises keyframed settings whose value is a pair of colours with a rotation and a gradual
// flag. Pair varies one channel at each end, start red and end alpha, and fixes the rest so that
// expected results are easy to work out. The tests put such pairs into a linear setting and read
// them back at, between and outside the keyframes. A simple setting with the same value type shows
// where the two levels differ.
ColorValuePair Pair(uint8_t startRed, uint8_t endAlpha, double rotate, bool gradual = false) {
    ColorValuePair pair;
    pair.start = ColorValue(startRed, 0, 0, 255);
    pair.end = ColorValue(0, 0, 0, endAlpha);
    pair.rotate = rotate;
    pair.changingGradual = gradual;
    return pair;
}

using Linear = LinearDynamicSetting<ColorValuePair>;

}  // namespace

TEST(ColorValuePairSettingTest, FreshSettingAndEquality) {
    Linear setting(1, TimeKey(10000.0), ColorValuePair());
    EXPECT_EQ(setting.GetValueType(), 17);
    EXPECT_TRUE(setting.IsDefault());
    EXPECT_TRUE(setting.IsInRange(Pair(1, 2, 3)));
    // SetValue returns whether the value changed. This pair matches the default except for a
    // rotation of 1e-12, which falls within the equality tolerance; 1e-6 on the next line does
    // not.
    EXPECT_FALSE(setting.SetValue(TimeKey(0.0), Pair(0, 255, 1e-12)));
    EXPECT_TRUE(setting.SetValue(TimeKey(0.0), Pair(0, 255, 1e-6)));
    ColorValuePair noAlpha = ColorValuePair();
    // The ha flag takes part in equality even when the channel values are the same.
    noAlpha.end.ha = false;
    EXPECT_FALSE(noAlpha == ColorValuePair());
}

TEST(ColorValuePairSettingTest, LinearHalfwayHoldAndEnds) {
    Linear setting(1, TimeKey(10000.0), ColorValuePair());
    setting.AddKeyframe(TimeKey(1000.0));
    setting.SetValue(TimeKey(1000.0), Pair(0, 0, 0, true));
    // Once a first keyframe exists, setting a value at a new time adds a keyframe there, so no
    // second AddKeyframe is needed.
    setting.SetValue(TimeKey(3000.0), Pair(255, 255, 90, false));
    const ColorValuePair half = setting.GetValue(TimeKey(2000.0));
    // Time 2000 is halfway from 1000 to 3000: 0 to 255 gives 127.5, which is cut to 127, not
    // rounded up.
    EXPECT_EQ(half.start.r, 127);
    EXPECT_EQ(half.end.a, 127);
    EXPECT_NEAR(half.rotate.value, 45.0, 1e-4);
    // A flag cannot be blended, so the earlier keyframe's value is used.
    EXPECT_TRUE(half.changingGradual);
    EXPECT_TRUE(setting.GetValue(TimeKey(0.0)) == Pair(0, 0, 0, true));
    EXPECT_TRUE(setting.GetValue(TimeKey(5000.0)) == Pair(255, 255, 90, false));
    // A value held by no keyframe yields time -1.
    EXPECT_EQ(setting.FindKeyTimeOfValue(Pair(9, 9, 9), ColorValuePair(), 0).value, -1.0);

    setting.SetKeyframeInterpolation(TimeKey(1000.0), 0);
    // Interpolation 0 holds the first value until the next keyframe, even one unit before it.
    EXPECT_TRUE(setting.GetValue(TimeKey(2999.0)) == Pair(0, 0, 0, true));
}

TEST(ColorValuePairSettingTest, OffsetsSaturateOnTheLinearLevelOnly) {
    Linear linear(1, TimeKey(10000.0), ColorValuePair());
    // Without keyframes there is nothing to offset, so the call reports false.
    EXPECT_FALSE(linear.OffsetKeyValues(Pair(100, 0, 10)));
    linear.AddKeyframe(TimeKey(0.0));
    linear.SetValue(TimeKey(0.0), Pair(200, 255, 5));
    linear.SetValue(TimeKey(2000.0), Pair(50, 255, 0));
    EXPECT_TRUE(linear.OffsetKeyValues(Pair(100, 0, 10)));
    // 200 + 100 stops at 255 instead of wrapping to 44. The second keyframe has room, so 50 + 100
    // gives 150.
    EXPECT_EQ(linear.GetValue(TimeKey(0.0)).start.r, 255);
    EXPECT_NEAR(linear.GetValue(TimeKey(0.0)).rotate.value, 15.0, 1e-9);
    EXPECT_EQ(linear.GetValue(TimeKey(2000.0)).start.r, 150);

    SimpleDynamicSetting<ColorValuePair> simple(1, TimeKey(10000.0), ColorValuePair());
    simple.AddKeyframe(TimeKey(0.0));
    simple.SetValue(TimeKey(0.0), Pair(200, 255, 5));
    // Keyframes exist here, so false means the simple level does not offset pairs, and the stored
    // red stays 200.
    EXPECT_FALSE(simple.OffsetKeyValues(Pair(100, 0, 10)));
    EXPECT_EQ(simple.GetValue(TimeKey(0.0)).start.r, 200);
}

TEST(ColorValuePairSettingTest, ReaderTexts) {
    Linear setting(1, TimeKey(10000.0), ColorValuePair());
    rapidjson::Document document;
    // The outer shape is accepted, but values is an object where an array of points is required.
    document.Parse(R"({"EffectSetting":{},"values":{}})");
    try {
        setting.Unserialize(document);
        FAIL() << "no exception";
    } catch (const SerializationException& error) {
        // Both texts are compared exactly, including the word struct in the type name.
        EXPECT_EQ(error.Function(), "SimpleDynamicSetting<struct ColorValuePair>::Unserialize");
        EXPECT_EQ(error.Message(), "points is not array");
    }
}
