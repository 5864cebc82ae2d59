#pragma once
// The fixed code of each value type a setting can hold (the same at every level of the setting
// family) and the type's name as the setting readers spell it in their error texts. Every value
// type held by a setting needs an entry; types outside the code table report 32.

#include <cstdint>
#include <string>

class ValueKey;
class PairF;
class AIEnable;
class Angle;
class BinaryData;
class ColorValue;
class ColorValuePair;
class HHMMSS;
class Offset;
class PixPos;
class PixRect;
class PixSize;
class Range;
class Scale;
class Segments;
class SettingResource;
class StabMotions;
class StabTrimRatios;
class TitleColor;
class TitleData;
class TitleDirection;
class TitlePattern;
class SmoothBezierCurve;
class ColorWheel;
class HSLColors;
class BlendColor;
enum CropRatio : int32_t;

// Code of a value type outside the table.
constexpr int kOtherSettingValueType = 32;

template <typename T>
struct SettingValueTraits;  // deliberately undefined: a value type without an entry does not build

#define PM_SETTING_VALUE_TRAITS(Type, Code, Name) \
    template <>                                   \
    struct SettingValueTraits<Type> {             \
        static constexpr int code = Code;         \
        static constexpr const char* name = Name; \
    }

PM_SETTING_VALUE_TRAITS(bool, 0, "bool");
PM_SETTING_VALUE_TRAITS(char, 1, "char");
PM_SETTING_VALUE_TRAITS(int, 2, "int");
PM_SETTING_VALUE_TRAITS(int64_t, 3, "__int64");
PM_SETTING_VALUE_TRAITS(unsigned char, 4, "unsigned char");
PM_SETTING_VALUE_TRAITS(unsigned int, 5, "unsigned int");
PM_SETTING_VALUE_TRAITS(uint64_t, 6, "unsigned __int64");
PM_SETTING_VALUE_TRAITS(float, 7, "float");
PM_SETTING_VALUE_TRAITS(double, 8, "double");
PM_SETTING_VALUE_TRAITS(
    std::string, 9,
    "class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >");
PM_SETTING_VALUE_TRAITS(ValueKey, 10, "class ValueKey");
PM_SETTING_VALUE_TRAITS(PairF, 11, "class PairF");
PM_SETTING_VALUE_TRAITS(BinaryData, 14, "struct BinaryData");
PM_SETTING_VALUE_TRAITS(SettingResource, 15, "struct SettingResource");
PM_SETTING_VALUE_TRAITS(ColorValue, 16, "struct ColorValue");
PM_SETTING_VALUE_TRAITS(ColorValuePair, 17, "struct ColorValuePair");
PM_SETTING_VALUE_TRAITS(PixPos, 18, "struct PixPos");
PM_SETTING_VALUE_TRAITS(PixSize, 19, "struct PixSize");
PM_SETTING_VALUE_TRAITS(PixRect, 20, "struct PixRect");
PM_SETTING_VALUE_TRAITS(Range, 21, "struct Range");
PM_SETTING_VALUE_TRAITS(HHMMSS, 22, "struct HHMMSS");
PM_SETTING_VALUE_TRAITS(Segments, 23, "struct Segments");
PM_SETTING_VALUE_TRAITS(TitleData, 24, "struct TitleData");
PM_SETTING_VALUE_TRAITS(TitleDirection, 25, "struct TitleDirection");
PM_SETTING_VALUE_TRAITS(TitleColor, 26, "struct TitleColor");
PM_SETTING_VALUE_TRAITS(TitlePattern, 27, "struct TitlePattern");
PM_SETTING_VALUE_TRAITS(Scale, 28, "struct Scale");
PM_SETTING_VALUE_TRAITS(Angle, 29, "struct Angle");
PM_SETTING_VALUE_TRAITS(Offset, 30, "struct Offset");
PM_SETTING_VALUE_TRAITS(AIEnable, 31, "struct AIEnable");
PM_SETTING_VALUE_TRAITS(StabMotions, kOtherSettingValueType, "struct StabMotions");
PM_SETTING_VALUE_TRAITS(StabTrimRatios, kOtherSettingValueType, "struct StabTrimRatios");
PM_SETTING_VALUE_TRAITS(CropRatio, kOtherSettingValueType, "enum CropRatio");
PM_SETTING_VALUE_TRAITS(SmoothBezierCurve, kOtherSettingValueType, "struct SmoothBezierCurve");
PM_SETTING_VALUE_TRAITS(ColorWheel, kOtherSettingValueType, "struct ColorWheel");
PM_SETTING_VALUE_TRAITS(HSLColors, kOtherSettingValueType, "struct HSLColors");
PM_SETTING_VALUE_TRAITS(BlendColor, kOtherSettingValueType, "struct BlendColor");

// Whether the setting readers turn every failure of the type's own value reader into their
// SerializationException (the stabilisation data, whose map keys are parsed from member names).
template <typename T>
struct SettingValueReaderErrors {
    static constexpr bool wrapped = false;
};
template <>
struct SettingValueReaderErrors<StabMotions> {
    static constexpr bool wrapped = true;
};
template <>
struct SettingValueReaderErrors<StabTrimRatios> {
    static constexpr bool wrapped = true;
};
