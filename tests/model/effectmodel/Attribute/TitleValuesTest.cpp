/*
 * Checks the title fill and text values, their gradient text format, and the resource reference
 * that a setting can hold. Most tests read JSON into a value, write it back and compare, using the
 * helpers `Json`, `Write` and `RoundTrip`. Others feed malformed input and confirm that a refused
 * read leaves the old contents in place. The last tests install a fake host through
 * `ResourceHost`, so that reading a `SettingResource` calls back into the fixture to look up a
 * resource by uuid.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "src/model/effectmodel/EffectResource.h"
#include "src/model/effectmodel/Attribute/GradientStop.h"
#include "src/model/effectmodel/Attribute/SettingResource.h"
#include "src/model/effectmodel/Attribute/TitleColor.h"
#include "src/model/effectmodel/Attribute/TitleData.h"
#include "src/model/effectmodel/Attribute/TitleDirection.h"
#include "src/model/effectmodel/Attribute/TitlePattern.h"
#include "tests/model/effectmodel/Attribute/ValueTypesTestSupport.h"
#include "src/base/text/StyledText.h"
#include "src/base/text/TextPresetAttris.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/SerializationException.h"

using valuetest::Json;
using valuetest::RoundTrip;
using valuetest::Write;

namespace {

// Each stop is a colour with alpha in the top byte, followed by a position. This is also the
// gradient that a read falls back to when none is given.
const Gradient kBlackToWhite = {{0xFF000000u, 0.0f}, {0xFFFFFFFFu, 1.0f}};

Gradient Parse(const std::string& text) {
    return ParseGradientText(text.data(), text.size());
}

}  // namespace

TEST(GradientText, FormatsAndParsesBlackToWhite) {
    Gradient gradient;
    ResetGradient(gradient);
    EXPECT_EQ(gradient, kBlackToWhite);
    // Colours are written as eight uppercase hex digits with leading zeros, as `#0000000F` below
    // shows, and positions without trailing zeros.
    EXPECT_EQ(FormatGradient(gradient), "[#FF000000-0,#FFFFFFFF-1]");
    EXPECT_EQ(Parse("[#FF000000-0,#FFFFFFFF-1]"), kBlackToWhite);
    // An empty gradient is written as an empty string, not as a pair of brackets.
    EXPECT_EQ(FormatGradient({}), "");
    EXPECT_TRUE(ParseGradient("").empty());
    EXPECT_EQ(ParseGradient("[#80123456-0.5]"), (Gradient{{0x80123456u, 0.5f}}));
    EXPECT_EQ(FormatGradient({{0x0000000Fu, 0.125f}, {0xABCDEF01u, 0.333333f}}),
              "[#0000000F-0.125,#ABCDEF01-0.333333]");
}

TEST(GradientText, ParsesTheEdgesOfTheFormat) {
    // Both brackets are required, otherwise nothing is read. An empty item ends the list: a
    // leading comma yields no stops, and a double comma drops the stop after it. A position is
    // read up to the `x`. An item without a usable eight-digit colour still counts, as opaque
    // black at 0.
    struct Case {
        const char* text;
        Gradient stops;
    } cases[] = {
        {"[]", {}},
        {"#FF000000-0", {}},
        {"[#FF000000-0", {}},
        {"[,#FF000000-0]", {}},
        {"[#FF000000-0,,#FFFFFFFF-1]", {{0xFF000000u, 0.0f}}},
        {"[#FF000000-0,]", {{0xFF000000u, 0.0f}}},
        {"[#FFFFFFFF-0.0x0.0,#FF111111-1.0x0.0]", {{0xFFFFFFFFu, 0.0f}, {0xFF111111u, 1.0f}}},
        {"[#FF0000]", {{0xFF000000u, 0.0f}}},
        {"[junk]", {{0xFF000000u, 0.0f}}},
    };
    for (const Case& c : cases) {
        const Gradient parsed = Parse(c.text);
        EXPECT_EQ(parsed, c.stops) << c.text;
    }
    const Gradient nan = Parse("[#12345678-nan]");
    ASSERT_EQ(nan.size(), 1u);
    EXPECT_NE(nan, nan);  // a NaN position is never equal
    // A stop longer than the work buffer is read from its first 127 bytes.
    const std::string longStop = "[#FF00FF00-0.25x" + std::string(300, '7') + ",#FF000000-1]";
    // The rest of the oversized item is skipped up to its comma, so the stop after it is still
    // found.
    EXPECT_EQ(Parse(longStop), (Gradient{{0xFF00FF00u, 0.25f}, {0xFF000000u, 1.0f}}));
}

TEST(GradientText, NeverReadsPastTheGivenLength) {
    // The text sits at the very end of an exact-size heap block with no terminator, so a read past
    // `length` would leave the block; random texts over the format's alphabet exercise every path.
    std::mt19937 random(1234);
    const std::string alphabet = "[]#-,.0123456789ABCDEFx";
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 40, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        // Random texts seldom have both brackets, and those without them are rejected at once.
        // Forcing the brackets on every second round gets the item parsing exercised as well.
        if (round % 2 == 0 && !text.empty()) {
            text.front() = '[';
            text.back() = ']';
        }
        std::unique_ptr<char[]> exact(new char[text.size() + 1]);
        std::memcpy(exact.get(), text.data(), text.size());
        exact[text.size()] = ']';  // a wrong terminator that must not be looked at
        const Gradient gradient = ParseGradientText(exact.get(), text.size());
        // A stop takes up at least one character of input, so more stops than characters would
        // mean that something outside the text was read.
        EXPECT_LE(gradient.size(), text.size());
    }
    EXPECT_TRUE(ParseGradientText(nullptr, 0).empty());
    // A lone bracket must not count as both the opening and the closing one.
    EXPECT_TRUE(ParseGradientText("]", 1).empty());
    EXPECT_TRUE(ParseGradientText("[", 1).empty());
}

// A fresh value and a value read from an empty object differ: the first has colour 0 and no stops,
// the second opaque white and the black-to-white gradient.
TEST(TitleColorValue, ReadingFillsDefaultsAndResetsTheGradient) {
    TitleColor fresh;
    EXPECT_EQ(fresh.color, 0u);
    EXPECT_TRUE(fresh.gradient.empty());
    EXPECT_TRUE(fresh.lbl);

    // A missing gradient, an empty list and a text without brackets all lead to the same default
    // gradient.
    for (const char* json : {"{}", R"({"gradient": "[]"})", R"({"gradient": "#FF000000-0"})"}) {
        TitleColor color;
        // These fields start with non-default values, so the checks below show that missing keys
        // reset them instead of leaving them alone.
        color.ctype = 3;
        color.lbl = false;
        EXPECT_TRUE(color.Unserialize(Json(json)));
        EXPECT_EQ(color.color, 0xFFFFFFFFu) << json;
        EXPECT_EQ(color.ctype, 0);
        EXPECT_EQ(color.angle, 0.0f);
        EXPECT_TRUE(color.lbl);
        EXPECT_EQ(color.gradient, kBlackToWhite) << json;
    }

    TitleColor color;
    color.ctype = 1;
    color.color = 0x80FF8000u;
    color.angle = 45.5f;
    color.lbl = false;
    color.gradient = {{0xFF0000FFu, 0.25f}, {0x00FFFFFFu, 0.75f}, {0xFF000000u, 1.0f}};
    // The whole string is compared, so the order of the keys is part of the expectation, and so is
    // the alpha of the second stop, which is zero.
    EXPECT_EQ(Write(color),
              R"({"color":"#80FF8000","lbl":false,"gradient":"[#FF0000FF-0.25,#00FFFFFF-0.75,#FF000000-1]",)"
              R"("ctype":1,"angle":45.5})");
    EXPECT_EQ(RoundTrip(color), color);

    TitleColor other = color;
    other.gradient[1].position = 0.5f;
    EXPECT_NE(other, color);
    // The two differ only in a stop position, 0.5 against 0.75, and the smaller position does not
    // make `other` sort first. Inequality therefore does not imply an order here.
    EXPECT_FALSE(other < color);
}

TEST(TitleColorValue, MovesHandOverTheStops) {
    TitleColor source;
    source.gradient = kBlackToWhite;
    source.color = 7;
    // The copy is taken before the move because the move empties the gradient of `source`.
    const TitleColor copy(source);
    EXPECT_EQ(copy.gradient, kBlackToWhite);
    TitleColor moved(std::move(source));
    EXPECT_EQ(moved.gradient, kBlackToWhite);
    EXPECT_EQ(moved.color, 7u);
    EXPECT_TRUE(source.gradient.empty());  // NOLINT(bugprone-use-after-move)
}

TEST(TitlePatternValue, ImageIsWrittenOnlyWhenSetAndClearedWhenMissing) {
    TitlePattern pattern;
    pattern.gradient = kBlackToWhite;
    // With no image the key is left out entirely, rather than written with an empty string.
    EXPECT_EQ(Write(pattern).find("image"), std::string::npos);
    pattern.image = "/images/paper.png";
    EXPECT_NE(Write(pattern).find(R"("image":"/images/paper.png")"), std::string::npos);
    EXPECT_EQ(RoundTrip(pattern), pattern);

    TitlePattern other = pattern;
    // Only the case of one letter changes, so paths are compared case-sensitively.
    other.image = "/images/Paper.png";
    EXPECT_NE(other, pattern);

    // An object without the key clears the image; the earlier path does not survive a successful
    // read.
    EXPECT_TRUE(pattern.Unserialize(Json(R"({"color": "#FF00FF00"})")));
    EXPECT_EQ(pattern.image, "");
    EXPECT_EQ(pattern.color, 0xFF00FF00u);

    pattern.image = "kept.png";
    // An image of the wrong type throws, and the path set just before is still there afterwards.
    EXPECT_THROW(pattern.Unserialize(Json(R"({"color": "#FF00FF00", "image": 5})")), SerializationException);
    EXPECT_EQ(pattern.image, "kept.png");
}

// A preset without a gradient leaves the list empty, whereas reading from JSON would fill in black
// to white. A colour that was not set still becomes opaque white.
TEST(TitleBuilders, TakeThePresetFillWithoutResettingTheGradient) {
    brevanti::TextPresetAttris record;
    record.ctype = 1;
    record.angle = 30.0f;
    record.image = "bg.png";
    const TitleColor empty = MakeTitleColor(record);
    EXPECT_TRUE(empty.gradient.empty());
    EXPECT_EQ(empty.color, 0xFFFFFFFFu);
    EXPECT_EQ(empty.ctype, 1);
    EXPECT_EQ(empty.angle, 30.0f);
    EXPECT_TRUE(empty.lbl);

    record.color = "#FF112233";
    record.gradient = "[#FFFFFFFF-0.0x0.0,#FF111111-1.0x0.0]";
    const TitlePattern pattern = MakeTitlePattern(record);
    EXPECT_EQ(pattern.color, 0xFF112233u);
    // Preset stops carry a second number after an `x`; only the number before it becomes the
    // position.
    EXPECT_EQ(pattern.gradient, (Gradient{{0xFFFFFFFFu, 0.0f}, {0xFF111111u, 1.0f}}));
    EXPECT_EQ(pattern.image, "bg.png");
}

TEST(TitleDataValue, RoundTripsRichTextAndFill) {
    TitleData fresh;
    EXPECT_TRUE(fresh.chars.empty());
    EXPECT_TRUE(fresh.gradient.empty());
    EXPECT_TRUE(fresh.lbl);
    EXPECT_EQ(fresh.ctype, 0);

    TitleData read;
    // The JSON parser turns each doubled backslash into one, so the value sees a style block
    // followed by the text. The block itself adds no characters: "Text Here" gives 9.
    EXPECT_TRUE(read.Unserialize(Json(R"({"chars": "@{\\fnArial\\fs300\\fc#FF000000}Text Here"})")));
    ASSERT_EQ(read.chars.size(), 9u);
    EXPECT_EQ(read.chars[0].size, 300);
    EXPECT_EQ(read.gradient, kBlackToWhite);
    EXPECT_TRUE(read.lbl);

    read.chars[2].bold = true;
    read.ctype = 1;
    read.angle = 90.0f;
    read.lbl = false;
    read.gradient.push_back({0x7F7F7F7Fu, 0.5f});
    const TitleData back = RoundTrip(read);
    EXPECT_EQ(back, read);
    // Making only the third character bold splits the run around it. The new blocks carry just the
    // bold switch, on before `x` and off after it, and do not repeat font, size and colour.
    EXPECT_NE(Write(read).find(R"("chars":"@{\\fnArial\\fs300\\fc#FF000000}Te@{\\b1}x@{\\b0}t Here")"),
              std::string::npos);

    TitleData changed = read;
    changed.chars[4].underline = true;
    EXPECT_NE(changed, read);

    EXPECT_THROW(read.Unserialize(Json(R"({"chars": "@{}bad \u00e9", "gradient": 1})")),
                 SerializationException);
    // `back` equals the value before the failed read, so the new characters in the refused object
    // were not kept either.
    EXPECT_EQ(read, back);
}

TEST(TitleDataValue, RefusesTextThatIsNotUtf8) {
    rapidjson::Document document;
    document.SetObject();
    const char bad[] = "@{}ab\xFF";
    // The string is added to the document directly, with its length given by `sizeof` minus the
    // terminator, so no JSON text has to carry the bad byte. 0xFF cannot occur in valid UTF-8.
    document.AddMember("chars", rapidjson::Value(bad, sizeof(bad) - 1, document.GetAllocator()),
                       document.GetAllocator());
    TitleData data;
    data.ctype = 5;
    EXPECT_THROW(data.Unserialize(document), SerializationException);
    EXPECT_EQ(data.ctype, 5);
}

TEST(TitleDataValue, MoveAssignmentHandsOverCharsAndStops) {
    TitleData source;
    source.chars = brevanti::ParseStyledText("@{}abc");
    source.gradient = kBlackToWhite;
    source.ctype = 1;
    source.angle = 12.0f;
    source.lbl = false;
    TitleData target;
    // The target already holds two characters, so the size of 3 checked below shows that the old
    // text is replaced and not extended.
    target.chars = brevanti::ParseStyledText("@{}zz");
    target = std::move(source);
    EXPECT_EQ(target.chars.size(), 3u);
    EXPECT_EQ(target.chars[0].code, 'a');
    EXPECT_EQ(target.gradient, kBlackToWhite);
    EXPECT_EQ(target.ctype, 1);
    EXPECT_EQ(target.angle, 12.0f);
    EXPECT_FALSE(target.lbl);
    EXPECT_TRUE(source.chars.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(source.gradient.empty());
}

TEST(TitleDirectionValue, JsonAndOrder) {
    EXPECT_EQ(Write(TitleDirection(3)), R"({"dir":3})");
    EXPECT_EQ(RoundTrip(TitleDirection(-2)), TitleDirection(-2));
    TitleDirection dir(4);
    // A missing key resets the direction from 4 to 0, while a string value or a non-object throws.
    dir.Unserialize(Json("{}"));
    EXPECT_EQ(dir.dir, 0);
    EXPECT_TRUE(TitleDirection(-1) < TitleDirection(0));
    EXPECT_THROW(dir.Unserialize(Json(R"({"dir": "1"})")), SerializationException);
    EXPECT_THROW(dir.Unserialize(Json("[]")), SerializationException);
}

namespace {

// Fills the inherited uuid and path directly, which is all the lookup tests need; it creates no
// effect.
class FakeResource : public EffectResource {
public:
    FakeResource(std::string id, std::string file) {
        uuid = std::move(id);
        path = std::move(file);
    }
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration>) override { return {}; }
};

// A host whose "GetStaticEffectResource" service hands out the resource registered for a uuid.
class ResourceHost : public ::testing::Test {
protected:
    // The callback is a static function, so the fixture passes itself as `host` to let `Invoke`
    // reach its members.
    void SetUp() override {
        interface.host = this;
        interface.InvokeService = &ResourceHost::Invoke;
        SetHostCallbacks(&interface);
    }
    // The callbacks must be cleared before the fixture goes away, because `interface` is a member
    // of it and `host` points to it.
    void TearDown() override { SetHostCallbacks(nullptr); }

    // Each call is logged before the name is examined, so unexpected services show up in `calls`
    // too. An unknown service returns -1. A known one returns 0 even when the uuid does not match,
    // and `query->resource` is then left untouched, so callers have to look at the pointer as
    // well.
    static int32_t Invoke(const char* name, void* param, void* host) {
        auto* self = static_cast<ResourceHost*>(host);
        self->calls.push_back(name);
        if (std::string(name) != "GetStaticEffectResource") return -1;
        auto* query = static_cast<StaticEffectResourceQuery*>(param);
        if (self->resource && self->resource->GetUuid() == query->uuid) query->resource = self->resource;
        return 0;
    }

    PluginHostInterface interface;
    std::vector<std::string> calls;
    // Not owned by the fixture: the test that sets it must keep the object alive while values are
    // read.
    Resource* resource = nullptr;
};

}  // namespace

TEST(SettingResourceValue, WithoutAHostServiceKeepsThePathAsRead) {
    SettingResource value;
    EXPECT_EQ(value.supported, (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(value.decode);
    EXPECT_TRUE(
        value.Unserialize(Json(R"({"decode": false, "uuid": "{ABC}", "path": "luts/a.cube", "type": 3})")));
    EXPECT_FALSE(value.decode);
    EXPECT_EQ(value.path, "luts/a.cube");
    EXPECT_EQ(value.type, 3);
    EXPECT_EQ(value.supported, (std::vector<int32_t>{0, 2}));
    // The uuid in the JSON was "{ABC}", yet an empty one is written, since no resource has been
    // attached. The path and the default `supported` list are written as usual.
    EXPECT_EQ(Write(value), R"({"decode":false,"uuid":"","path":"luts/a.cube","type":3,"supported":[0,2]})");

    SettingResource read = RoundTrip(value);
    EXPECT_EQ(read, value);

    // A value lacking a required key is refused and keeps what it had.
    EXPECT_FALSE(read.Unserialize(Json(R"({"decode": true, "uuid": "", "path": "x"})")));
    EXPECT_FALSE(read.Unserialize(Json("[]")));
    EXPECT_EQ(read.path, "luts/a.cube");
    EXPECT_FALSE(read.decode);
    // A missing key gives false, but a key that is present with the wrong type throws. One bad
    // element in `supported` refuses the whole value in the same way.
    EXPECT_THROW(read.Unserialize(Json(R"({"decode": true, "uuid": 1, "path": "x", "type": 0})")),
                 SerializationException);
    EXPECT_THROW(read.Unserialize(
                     Json(R"({"decode": true, "uuid": "", "path": "x", "type": 0, "supported": [1, "2"]})")),
                 SerializationException);
    EXPECT_EQ(read.path, "luts/a.cube");

    EXPECT_TRUE(
        read.Unserialize(Json(R"({"decode": true, "uuid": "", "path": "x", "type": 0, "supported": [5]})")));
    // A list in the JSON replaces the default 0 and 2 instead of adding to them.
    EXPECT_EQ(read.supported, (std::vector<int32_t>{5}));
}

TEST(SettingResourceValue, ComparesPathsByteByByte) {
    SettingResource a, b;
    a.path = "abc";
    b.path = "abd";
    EXPECT_TRUE(a < b);
    // With signed characters 0xC3 would be negative and sort before `c`, turning this result
    // around.
    b.path = "ab\xC3";
    EXPECT_TRUE(a < b);  // bytes compare unsigned
    b.path = "abcd";
    EXPECT_TRUE(a < b);  // a prefix first
    EXPECT_FALSE(b < a);
    b.path = "abc";
    b.supported = {7};
    EXPECT_EQ(a, b);  // `supported` takes no part
    b.type = 1;
    EXPECT_NE(a, b);
}

TEST_F(ResourceHost, AttachesTheResourceTheHostHandsBack) {
    // The shared pointer has to own the resource while the host hands out a raw one, because the
    // value takes shared ownership from the object itself.
    auto lut = std::make_shared<FakeResource>("{LUT-1}", "/opt/luts/warm.cube");
    resource = lut.get();

    SettingResource value;
    EXPECT_TRUE(
        value.Unserialize(Json(R"({"decode": true, "uuid": "{LUT-1}", "path": "old.cube", "type": 1})")));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "GetStaticEffectResource");
    EXPECT_EQ(value.resource, lut);
    // The path of the attached resource wins over the "old.cube" that was read.
    EXPECT_EQ(value.path, "/opt/luts/warm.cube");
    EXPECT_EQ(Write(value),
              R"({"decode":true,"uuid":"{LUT-1}","path":"/opt/luts/warm.cube","type":1,"supported":[0,2]})");

    const SettingResource copy(value);
    EXPECT_EQ(copy.resource.get(), lut.get());  // shared, not copied
    EXPECT_EQ(copy, value);
    SettingResource other = value;
    other.resource = std::make_shared<FakeResource>("{LUT-1}", "/opt/luts/warm.cube");
    EXPECT_NE(other, value);  // a different object with the same identity

    // An unknown uuid leaves the attached resource in place and the path as read.
    EXPECT_TRUE(
        value.Unserialize(Json(R"({"decode": true, "uuid": "{OTHER}", "path": "b.cube", "type": 1})")));
    EXPECT_EQ(value.resource, lut);
    EXPECT_EQ(value.path, "b.cube");
}

TEST_F(ResourceHost, AResourceNoSharedPointerOwnsIsRefused) {
    FakeResource loose("{LOOSE}", "a.cube");
    resource = &loose;
    SettingResource value;
    value.path = "before";
    // The object lives on the stack with no shared pointer behind it, so taking shared ownership
    // throws. That happens before the value is changed, and the path keeps "before".
    EXPECT_THROW(value.Unserialize(Json(R"({"decode": true, "uuid": "{LOOSE}", "path": "x", "type": 1})")),
                 std::bad_weak_ptr);
    EXPECT_EQ(value.path, "before");
    EXPECT_EQ(loose.GetFullPath(), "/a.cube");  // relative to the empty resource root
}
