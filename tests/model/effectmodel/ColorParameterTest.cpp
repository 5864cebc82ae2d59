/*
 * Checks how ColorParameter takes primaries and white point from an ICC profile, when it reports
 * them as usable, and how it goes to JSON and back. The ICC tests build a small profile in memory,
 * then damage or cut copies of it and expect the parameter to stay unset. The JSON test writes a
 * filled object, reads it back and compares the texts, then breaks one member at a time and
 * expects a refusal that applies nothing. A chromaticity can be held as a fraction or as a direct
 * value, so the ICC tests read both through one helper.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/model/effectmodel/ColorParameter.h"
#include "src/model/effectmodel/MediaJson.h"
#include "tests/model/effectmodel/DecoderTestSupport.h"
#include "src/foundation/utils/SerializationException.h"

using decodertest::Json;
using decodertest::LogCapture;
using decodertest::Write;

namespace {

struct Xyz {
    double x, y, z;
};

// ICC numbers are stored with the highest byte first. Shifting gives that order on any host, where
// copying the integer's memory would not. The caller must leave four bytes at the position, as
// nothing is checked here.
void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value >> 24);
    bytes[at + 1] = static_cast<uint8_t>(value >> 16);
    bytes[at + 2] = static_cast<uint8_t>(value >> 8);
    bytes[at + 3] = static_cast<uint8_t>(value);
}

// A minimal ICC profile: a 128-byte header, a tag table with the white point and the three
// primaries, then one 20-byte XYZ tag each (values in the s15.16 form of ICC profiles).
std::vector<uint8_t> MakeProfile(const Xyz& white, const Xyz& red, const Xyz& green, const Xyz& blue) {
    // Signatures and values are matched by index, so both lists must keep the same order.
    const char* signatures[] = {"wtpt", "rXYZ", "gXYZ", "bXYZ"};
    const Xyz values[] = {white, red, green, blue};
    const size_t tableAt = 128;
    // The tag data starts at 128 + 4 + 48 = 180, after the header, the tag count and four 12-byte
    // entries. Four tags of 20 bytes bring the profile to 260 bytes.
    const size_t dataAt = tableAt + 4 + 4 * 12;
    std::vector<uint8_t> bytes(dataAt + 4 * 20, 0);
    // An ICC header starts with the profile's total size and has the signature "acsp" at byte 36.
    // The rest of the header stays zero.
    PutBigEndian(bytes, 0, static_cast<uint32_t>(bytes.size()));
    std::memcpy(&bytes[36], "acsp", 4);
    PutBigEndian(bytes, tableAt, 4);
    for (size_t i = 0; i < 4; ++i) {
        // An entry holds signature, offset and size. For red, i = 1, the entry is at 144 and the
        // data at 200.
        const size_t entry = tableAt + 4 + i * 12;
        const size_t data = dataAt + i * 20;
        std::memcpy(&bytes[entry], signatures[i], 4);
        PutBigEndian(bytes, entry + 4, static_cast<uint32_t>(data));
        PutBigEndian(bytes, entry + 8, 20);
        // The type name is followed by four reserved zero bytes, so the numbers start at byte 8
        // and the tag takes 8 + 3 * 4 = 20 bytes.
        std::memcpy(&bytes[data], "XYZ ", 4);
        const double parts[] = {values[i].x, values[i].y, values[i].z};
        for (size_t k = 0; k < 3; ++k) {
            // One is 65536 in this form, so 0.4361 becomes 28580. Going through int32_t keeps a
            // negative number in two's complement, where a direct cast from a negative double to
            // unsigned would be undefined.
            PutBigEndian(bytes, data + 8 + 4 * k,
                         static_cast<uint32_t>(static_cast<int32_t>(std::lround(parts[k] * 65536.0))));
        }
    }
    return bytes;
}

// sRGB's D50-adapted colorants and white point as ICC profiles carry them.
const Xyz kWhite{0.9642, 1.0, 0.8249};
const Xyz kRed{0.4361, 0.2225, 0.0139};
const Xyz kGreen{0.3851, 0.7169, 0.0971};
const Xyz kBlue{0.1431, 0.0606, 0.7139};

double Value(const Rational& r) {
    return RationalToValueKey(r).value;
}

}  // namespace

TEST(ColorParameterIcc, ReadsPrimariesAndWhitePoint) {
    const std::vector<uint8_t> profile = MakeProfile(kWhite, kRed, kGreen, kBlue);
    LogCapture log;
    ColorParameter color;
    color.ParseIccProfile(profile.data(), profile.size());
    ASSERT_TRUE(color.hasPrimaries);
    // Chromaticities are x = X / (X + Y + Z) and y = Y / (X + Y + Z). For red the sum is 0.6725,
    // so x is 0.4361 / 0.6725, about 0.648, and y is 0.2225 / 0.6725, about 0.331.
    EXPECT_NEAR(Value(color.displayPrimaries[0]), 0.6484, 1e-3);  // red x
    EXPECT_NEAR(Value(color.displayPrimaries[1]), 0.3309, 1e-3);  // red y
    EXPECT_NEAR(Value(color.displayPrimaries[2]), 0.3212, 1e-3);  // green x
    EXPECT_NEAR(Value(color.displayPrimaries[3]), 0.5979, 1e-3);
    EXPECT_NEAR(Value(color.displayPrimaries[4]), 0.1559, 1e-3);  // blue x
    EXPECT_NEAR(Value(color.displayPrimaries[5]), 0.0660, 1e-3);
    EXPECT_NEAR(Value(color.whitePoint[0]), 0.3457, 1e-3);  // D50
    EXPECT_NEAR(Value(color.whitePoint[1]), 0.3585, 1e-3);
    // A parsed chromaticity is kept as a direct value. The fraction stays 0/0, so code that
    // divides num by den itself would get nothing usable.
    EXPECT_EQ(color.whitePoint[0].num, 0);
    EXPECT_EQ(color.whitePoint[0].den, 0);
    EXPECT_TRUE(color.HasMasteringPrimaries());

    const auto lines = log.Records(LOGLEVEL_INFO);
    // One line is logged per tag, white first, with the names padded to five characters.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].message.substr(0, 16), "tag: white, x: 0");
    EXPECT_EQ(lines[1].message.substr(0, 16), "tag: red  , x: 0");
    EXPECT_EQ(lines[2].message.substr(0, 16), "tag: green, x: 0");
    EXPECT_EQ(lines[3].message.substr(0, 16), "tag: blue , x: 0");

    // Known primaries are not replaced.
    const std::vector<uint8_t> other = MakeProfile(kWhite, Xyz{1, 1, 1}, kGreen, kBlue);
    // Red with equal parts would give x = 1/3, so a value still near 0.6484 proves that the second
    // profile was ignored.
    color.ParseIccProfile(other.data(), other.size());
    EXPECT_NEAR(Value(color.displayPrimaries[0]), 0.6484, 1e-3);
}

TEST(ColorParameterIcc, EqualXyzGivesAThirdEach) {
    // 0.5 is exactly 32768 in s15.16, so 0.5 / 1.5 carries no rounding from the profile and the
    // tolerance can be tight.
    const std::vector<uint8_t> profile = MakeProfile(kWhite, Xyz{0.5, 0.5, 0.5}, kGreen, kBlue);
    ColorParameter color;
    color.ParseIccProfile(profile.data(), profile.size());
    ASSERT_TRUE(color.hasPrimaries);
    EXPECT_NEAR(Value(color.displayPrimaries[0]), 1.0 / 3, 1e-6);
    EXPECT_NEAR(Value(color.displayPrimaries[1]), 1.0 / 3, 1e-6);
}

TEST(ColorParameterIcc, MalformedProfilesChangeNothing) {
    const std::vector<uint8_t> good = MakeProfile(kWhite, kRed, kGreen, kBlue);
    // Red is the second tag, so its entry is at 144 and its data at 200. Both offsets must follow
    // any change in the layout of MakeProfile.
    const size_t redEntry = 128 + 4 + 12;
    const size_t redData = 128 + 4 + 48 + 20;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Each case starts from the good profile and gets a single edit, so a refusal can be traced to
    // that one defect.
    const auto changed = [&](const char* what, auto edit) {
        std::vector<uint8_t> bytes = good;
        edit(bytes);
        cases.push_back({what, std::move(bytes)});
    };
    changed("no red tag", [&](auto& b) { std::memcpy(&b[redEntry], "rTRC", 4); });
    changed("tag beyond the end", [&](auto& b) { PutBigEndian(b, redEntry + 4, 0xFFFFFFF0u); });
    // The sum of offset and size is 2^32, which is 0 in 32-bit arithmetic. A bounds check done in
    // 32 bits would let this tag through.
    changed("offset plus size wraps 32 bits", [&](auto& b) {
        PutBigEndian(b, redEntry + 4, 0x80000000u);
        PutBigEndian(b, redEntry + 8, 0x80000000u);
    });
    // 12 bytes hold the type name, the reserved bytes and X, but not Y and Z.
    changed("tag too short for XYZ", [&](auto& b) { PutBigEndian(b, redEntry + 8, 12); });
    // The table still says rXYZ here. Only the type name in the tag's own data is wrong, so that
    // has to be checked as well.
    changed("not an XYZ tag", [&](auto& b) { std::memcpy(&b[redData], "curv", 4); });
    // With X + Y + Z = 0 the chromaticities would be a division by zero.
    changed("zero sum", [&](auto& b) {
        PutBigEndian(b, redData + 8, 0);
        PutBigEndian(b, redData + 12, 0);
        PutBigEndian(b, redData + 16, 0);
    });
    changed("zero offset", [&](auto& b) { PutBigEndian(b, redEntry + 4, 0); });
    // 84 bytes end inside the 128-byte header, before the tag count.
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 84)});
    for (const Case& c : cases) {
        ColorParameter color;
        color.ParseIccProfile(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(color.hasPrimaries) << c.what;
        EXPECT_EQ(Value(color.displayPrimaries[0]), 0.0) << c.what;
    }

    // Every cut of the profile is read only as far as it goes; only the whole one parses.
    for (size_t length = 0; length <= good.size(); ++length) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + length);
        // Spare capacity would hide a read just past the cut. With none left, such a read leaves
        // the allocation and a memory checker can report it.
        cut.shrink_to_fit();
        ColorParameter color;
        color.ParseIccProfile(cut.data(), cut.size());
        // Blue's Z takes the last four bytes, so even a profile one byte short lacks a number it
        // needs.
        EXPECT_EQ(color.hasPrimaries, length == good.size()) << length;
    }
    ColorParameter color;
    // The pointer is tested on its own: a length of 1000 does not make a null pointer readable.
    color.ParseIccProfile(nullptr, 1000);
    EXPECT_FALSE(color.hasPrimaries);
}

TEST(ColorParameterPrimaries, AllChromaticitiesStrictlyInsideTheUnitRange) {
    ColorParameter color;
    EXPECT_FALSE(color.HasMasteringPrimaries());
    for (Rational& r : color.displayPrimaries) r = MakeRationalOverride(0.3);
    for (Rational& r : color.whitePoint) r = MakeRationalOverride(0.3);
    // Eight good numbers are not enough. Without hasPrimaries they do not count as known.
    EXPECT_FALSE(color.HasMasteringPrimaries());  // the flag is off
    color.hasPrimaries = true;
    EXPECT_TRUE(color.HasMasteringPrimaries());

    struct Case {
        int index;  // 0-5 primaries, 6-7 white point
        Rational value;
        bool inside;
    };
    Rational fraction;
    fraction.num = 3127;
    fraction.den = 10000;
    Rational noValue;
    noValue.value = -1.0;
    // The range is open and has a small margin: 1e-10 and 1 - 1e-10 lie inside by arithmetic but
    // are treated as the bounds 0 and 1. 0.999 is far enough away to pass.
    const Case cases[] = {
        {0, MakeRationalOverride(1.0), false},
        {1, MakeRationalOverride(1e-10), false},
        {2, MakeRationalOverride(1.0 - 1e-10), false},
        {3, MakeRationalOverride(0.999), true},
        {6, fraction, true},
        {7, noValue, false},
        {5, MakeRationalOverride(-0.3), false},
    };
    for (const Case& c : cases) {
        // The copy keeps the other seven values at 0.3, so the answer depends on the replaced one
        // alone.
        ColorParameter copy(color);
        // Indexes 6 and 7 are taken down by 6 and become white point x and y.
        Rational& target = c.index < 6 ? copy.displayPrimaries[c.index] : copy.whitePoint[c.index - 6];
        target = c.value;
        EXPECT_EQ(copy.HasMasteringPrimaries(), c.inside) << c.index;
    }
}

TEST(ColorParameterJson, RoundTripAndRefusal) {
    ColorParameter color;
    // The whole text is compared, so member order and number format are part of the check.
    // Rationals that were never set are written as -1.0.
    EXPECT_EQ(Write(color),
              R"({"colorprimaries":2,"colortransfercharacteristic":2,"colorspace":2,"colorrange":0,)"
              R"("maxcll":0,"maxfall":0,"displayprimaries":[-1.0,-1.0,-1.0,-1.0,-1.0,-1.0],)"
              R"("whitepoint":[-1.0,-1.0],"minluminance":-1.0,"maxluminance":-1.0,)"
              R"("primaries":false,"luminance":false})");

    color.colorPrimaries = 9;
    color.colorTransfer = 16;
    color.colorSpace = 9;
    color.colorRange = 1;
    color.maxCll = 1000;
    color.maxFall = 400;
    // Both forms of a rational are used: the fraction is written as [34000,50000], the direct
    // value as a bare 0.3127. Each must come back in its own form.
    color.displayPrimaries[0].num = 34000;
    color.displayPrimaries[0].den = 50000;
    color.whitePoint[0] = MakeRationalOverride(0.3127);
    color.maxLuminance.num = 10000000;
    color.maxLuminance.den = 10000;
    color.hasPrimaries = true;
    color.hasLuminance = true;
    const std::string text = Write(color);
    ColorParameter read;
    ASSERT_TRUE(read.Unserialize(Json(text.c_str())));
    EXPECT_EQ(read.colorTransfer, 16);
    EXPECT_EQ(read.maxCll, 1000u);
    EXPECT_EQ(read.displayPrimaries[0].num, 34000);
    EXPECT_EQ(read.whitePoint[0].value.value, 0.3127);
    EXPECT_EQ(read.maxLuminance.den, 10000);
    EXPECT_TRUE(read.hasLuminance);
    // Writing the result again and comparing the text covers the members that are not checked one
    // by one.
    EXPECT_EQ(Write(read), text);

    // Each pair is a piece of the text and its replacement: a fraction where an integer belongs, a
    // negative count, a list that is too short, a number for a flag, a string for a number, and a
    // missing member. The first parts must match the written text exactly.
    const char* badMembers[][2] = {
        {R"("colorrange":1)", R"("colorrange":1.0)"},
        {R"("maxcll":1000)", R"("maxcll":-1)"},
        {R"("whitepoint":[0.3127,-1.0])", R"("whitepoint":[0.3127])"},
        {R"("luminance":true)", R"("luminance":1)"},
        {R"("minluminance":-1.0)", R"("minluminance":"x")"},
        {R"(,"maxfall":400)", ""},
    };
    for (const auto& bad : badMembers) {
        std::string broken = text;
        const size_t at = broken.find(bad[0]);
        // If the piece were not found, the unbroken text would be read and the case would test
        // nothing.
        ASSERT_NE(at, std::string::npos) << bad[0];
        broken.replace(at, std::string(bad[0]).size(), bad[1]);
        LogCapture log;
        ColorParameter refused;
        try {
            refused.Unserialize(Json(broken.c_str()));
            ADD_FAILURE() << broken;
        } catch (const SerializationException& e) {
            EXPECT_STREQ(e.what(), "error unserialize color parameter object");
        }
        const auto warnings = log.Records(LOGLEVEL_WARN);
        ASSERT_EQ(warnings.size(), 1u);
        // The warning repeats the complete refused JSON, not just the bad member.
        EXPECT_EQ(warnings[0].message, broken);
        // The text says 9 for this member, and it is well formed. Still finding the default 2
        // shows that nothing is applied until all members have been accepted.
        EXPECT_EQ(refused.colorPrimaries, 2);
    }
    // A bad rational inside a well-formed list is refused by the rational reader, changing nothing.
    std::string badRational = text;
    // 13 is the length of "[34000,50000]". The list keeps its six elements, so only the reader of
    // the single rational can notice the missing denominator.
    badRational.replace(badRational.find("[34000,50000]"), 13, "[34000]");
    ColorParameter refused;
    EXPECT_THROW(refused.Unserialize(Json(badRational.c_str())), SerializationException);
    EXPECT_EQ(refused.displayPrimaries[0].num, 0);
}
