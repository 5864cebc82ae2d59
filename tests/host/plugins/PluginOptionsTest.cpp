// Option descriptors: reading option objects through the resource item loader and writing them back.

#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "src/model/pluginoptions/PluginOptionMembers.h"
#include "src/model/pluginoptions/PluginOptionsBool.h"
#include "src/model/pluginoptions/PluginOptionsColor.h"
#include "src/model/pluginoptions/PluginOptionsFArray.h"
#include "src/model/pluginoptions/PluginOptionsFloat.h"
#include "src/model/pluginoptions/PluginOptionsPicture.h"
#include "src/model/pluginoptions/PluginOptionsPos.h"
#include "src/model/pluginoptions/PluginOptionsRange.h"
#include "src/model/pluginoptions/PluginOptionsRect.h"
#include "src/model/pluginoptions/PluginOptionsSegments.h"
#include "src/model/pluginoptions/PluginOptionsText.h"
#include "src/model/pluginoptions/PluginOptionsTime.h"
#include "src/model/pluginoptions/PluginOptionsTitleAttr.h"
#include "src/model/pluginoptions/PluginOptionsTitleBkgrd.h"
#include "src/model/pluginoptions/PluginOptionsTitleBorder.h"
#include "src/model/pluginoptions/PluginOptionsTitleColors.h"
#include "src/model/pluginoptions/PluginOptionsTitleShadow.h"
#include "src/model/pluginoptions/PluginResItemLoader.h"
#include "src/foundation/utils/Serialization.h"

namespace {

// A loader whose current folder is "F", as while loading that folder.
class FolderLoader : public PluginResItemLoader {
public:
    // The folder has to be set because icon, image and file paths are resolved against it, which
    // is where the "F/" in the expected paths comes from. "en" selects the title text when a title
    // is given per language.
    FolderLoader() : PluginResItemLoader("en", "F", "") { currentFolder = "F"; }
};

// Gives null when the loader makes no option of the text. The document and the loader end with
// this call, so the option has to hold its own copies of what it read.
std::shared_ptr<PluginOptions> Parse(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(ParseJson(text.c_str(), document)) << text;
    FolderLoader loader;
    return loader.ParseOption(document);
}

// A null option or one of another type records a failure and yields null, which is why the table
// loops skip such a case before using the pointer.
template <typename T>
std::shared_ptr<T> ParseAs(const std::string& text) {
    auto option = std::dynamic_pointer_cast<T>(Parse(text));
    EXPECT_TRUE(option) << text;
    return option;
}

// The value's memory belongs to the document's allocator, so the document must exist until the
// text has been made.
std::string Written(const PluginOptions& option) {
    rapidjson::Document document;
    rapidjson::Value value;
    option.ToJson(value, document.GetAllocator());
    return JsonToString(value);
}

TEST(PluginOptionsRead, Colours) {
    // Components are cut to a byte, not clamped: 300 becomes 300 - 256 = 44. A fourth number sets
    // alpha even for color3, and with three numbers alpha is 255 and hasAlpha stays false. A
    // default that is absent or not a string reads as opaque black.
    struct Case {
        const char* json;
        int red, green, blue, alpha;
        bool hasAlpha;
    } cases[] = {
        {R"({"type": "color4", "default": "255,128,0"})", 255, 128, 0, 255, false},
        {R"({"type": "color3", "default": "10,20,30,40"})", 10, 20, 30, 40, true},
        {R"({"type": "COLOR3", "default": "300,0,0"})", 44, 0, 0, 255, false},
        {R"({"type": "color3"})", 0, 0, 0, 255, false},
        {R"({"type": "color3", "default": 7})", 0, 0, 0, 255, false},
    };
    for (const Case& c : cases) {
        auto color = ParseAs<PluginOptionsColor>(c.json);
        if (!color) continue;
        // color3, color4 and the upper-case spelling all give the same type number.
        EXPECT_EQ(color->type, 3) << c.json;
        EXPECT_EQ(color->red, c.red) << c.json;
        EXPECT_EQ(color->green, c.green) << c.json;
        EXPECT_EQ(color->blue, c.blue) << c.json;
        EXPECT_EQ(color->alpha, c.alpha) << c.json;
        EXPECT_EQ(color->hasAlpha, c.hasAlpha) << c.json;
    }
}

TEST(PluginOptionsRead, CommonMembers) {
    // affect is a set of bits found by searching the text: data is 1, block 2 and ctrl 4. So
    // "datablock" gives 1 + 2 = 3 and "ctrl,data" gives 4 + 1 = 5. The search is case-sensitive,
    // so "Data" gives 0, as does a value that is no string. An absent editable means true, but a
    // present one that is no boolean means false.
    struct Case {
        const char* json;
        int affect;
        bool editable;
    } cases[] = {
        {R"({"type": "int", "affect": "datablock"})", 3, true},
        {R"({"type": "int", "affect": "Data"})", 0, true},
        {R"({"type": "int", "affect": "ctrl,data", "editable": "yes"})", 5, false},
        {R"({"type": "int", "affect": 3, "editable": true})", 0, true},
    };
    for (const Case& c : cases) {
        auto option = Parse(c.json);
        ASSERT_TRUE(option) << c.json;
        EXPECT_EQ(option->affect, c.affect) << c.json;
        EXPECT_EQ(option->editable, c.editable) << c.json;
    }
    auto titled = Parse(
        R"({"type": "text", "title": {"en": "T", "de": "D"}, "uuid": "u", "location": "l", "text": "v"})");
    ASSERT_TRUE(titled);
    EXPECT_EQ(titled->title, "T");
    EXPECT_EQ(titled->uuid, "u");
    EXPECT_EQ(titled->location, "l");
    EXPECT_EQ(std::dynamic_pointer_cast<PluginOptionsText>(titled)->value, "v");
    // Without a type, with a type that is no string or with one the loader does not make, the
    // result is null and not an exception.
    for (const char* none :
         {R"({"title": "x"})", R"({"type": "gradient"})", R"({"type": 3})", R"({"type": "vector"})"})
        EXPECT_EQ(Parse(none), nullptr) << none;
}

TEST(PluginOptionsRead, SegmentsFloatsAndPositions) {
    // select is brought into the range of the list: with three items 7 becomes 2, and -4 becomes
    // 0. Without items there is nothing to select and it is -1, whatever the text asked for.
    struct Case {
        const char* json;
        int select;
        size_t count;
    } cases[] = {
        {R"({"type": "segment", "select": 7, "list": [{"title": "a"}, {}, {"icon": "i.png"}]})", 2, 3},
        {R"({"type": "segment", "select": -4, "list": [{}]})", 0, 1},
        {R"({"type": "segment", "select": 1})", -1, 0},
        {R"({"type": "segment", "list": []})", -1, 0},
    };
    for (const Case& c : cases) {
        auto segments = ParseAs<PluginOptionsSegments>(c.json);
        if (!segments) continue;
        EXPECT_EQ(segments->select, c.select) << c.json;
        // The list exists even when the text has none, so it can be read without a null check.
        ASSERT_TRUE(segments->items);
        EXPECT_EQ(segments->items->size(), c.count) << c.json;
    }
    // Icons are looked up in the folder's "entity" subfolder, and a path that climbs out of the
    // folder is dropped to an empty string.
    auto icons = ParseAs<PluginOptionsSegments>(
        R"({"type": "segment", "list": [{"icon": "i.png"}, {"icon": "../x.png"}]})");
    EXPECT_EQ((*icons->items)[0].icon, "F/entity/i.png");
    EXPECT_EQ((*icons->items)[1].icon, "");

    // The subtype is matched without regard to case, unlike affect, and it must be a string: the
    // number 1 does not select subtype 1.
    EXPECT_EQ(ParseAs<PluginOptionsFloat>(R"({"type": "float", "subtype": "ValueKey"})")->subtype, 1);
    EXPECT_EQ(ParseAs<PluginOptionsFloat>(R"({"type": "float", "subtype": 1})")->subtype, 0);
    auto number =
        ParseAs<PluginOptionsFloat>(R"({"type": "float", "default": 0.5, "max": 4, "min": -1, "step": "x"})");
    EXPECT_FLOAT_EQ(number->value, 0.5f);
    EXPECT_FLOAT_EQ(number->max, 4.0f);
    EXPECT_FLOAT_EQ(number->min, -1.0f);
    EXPECT_FLOAT_EQ(number->step, 0.0f);  // another kind reads as absent

    // Numbers are filled in from the left, and what is not reached stays 0: "3" sets x alone, and
    // "x,4" sets neither, although its second part is a number.
    auto pos =
        ParseAs<PluginOptionsPos>(R"({"type": "pixpos", "default": "3", "max": "0.5,2", "min": "x,4"})");
    EXPECT_FLOAT_EQ(pos->value.x, 3.0f);
    EXPECT_FLOAT_EQ(pos->value.y, 0.0f);
    EXPECT_FLOAT_EQ(pos->max.x, 0.5f);
    EXPECT_FLOAT_EQ(pos->max.y, 2.0f);
    EXPECT_FLOAT_EQ(pos->min.x, 0.0f);
    EXPECT_FLOAT_EQ(pos->min.y, 0.0f);  // reading stops at the first text that is no number
}

TEST(PluginOptionsRead, TitleStylesTakeTheirReadDefaults) {
    // A member absent from the text takes a default of the reader, which can differ from the value
    // a newly constructed object has; the size shows it with 0 against 10.
    auto border = ParseAs<PluginOptionsTitleBorder>(R"({"type": "titlebder"})");
    EXPECT_EQ(border->size, 0);  // not the creation value 10
    EXPECT_TRUE(border->enable);
    EXPECT_EQ(border->color, "#FFFFFFFF");
    // Absent means enabled, but a value that is no boolean reads as false.
    EXPECT_EQ(ParseAs<PluginOptionsTitleBorder>(R"({"type": "titlebder", "enable": "no"})")->enable, false);
    PluginOptionsTitleBorder created;
    EXPECT_EQ(created.size, 10);

    // "scale" sets both directions and here wins over "scalex": the 3 is replaced by 2, and scaley
    // follows.
    auto attr =
        ParseAs<PluginOptionsTitleAttr>(R"({"type": "titleattr", "scalex": 3, "scale": 2, "dir": 1})");
    EXPECT_FLOAT_EQ(attr->scalex, 2.0f);
    EXPECT_FLOAT_EQ(attr->scaley, 2.0f);
    EXPECT_EQ(attr->dir, 1);
    EXPECT_FLOAT_EQ(attr->posx, 0.5f);

    // Defaults differ between the title styles: offx is 0.5 here and 0 for the background below.
    // The image goes through the same "entity" lookup as the segment icons.
    auto colors =
        ParseAs<PluginOptionsTitleColors>(R"({"type": "titlecols", "image": "bg.png", "main": true})");
    EXPECT_FLOAT_EQ(colors->offx, 0.5f);
    EXPECT_EQ(colors->image, "F/entity/bg.png");
    EXPECT_EQ(colors->gradient, "[#FFFFFFFF-0.0x0.0,#FF111111-1.0x0.0]");
    EXPECT_TRUE(colors->main);
    EXPECT_EQ(ParseAs<PluginOptionsTitleColors>(R"({"type": "titlecols", "image": "../bg.png"})")->image, "");
    // "raduis" is the spelling of the key in the data, for reading as well as for writing, so
    // changing it would lose the value in existing texts.
    auto box = ParseAs<PluginOptionsTitleBkgrd>(R"({"type": "titlebkgd", "raduis": 4})");
    EXPECT_FLOAT_EQ(box->offx, 0.0f);
    EXPECT_FLOAT_EQ(box->radius, 4.0f);
    EXPECT_FLOAT_EQ(box->scalex, 1.0f);
    auto shadow = ParseAs<PluginOptionsTitleShadow>(R"({"type": "titlesdow", "stype": 2})");
    EXPECT_EQ(shadow->color, "#FF000000");
    EXPECT_EQ(shadow->stype, 2);

    std::string written = Written(*box);
    // The search texts span several members, so they also fix the order in which the members are
    // written, and that whole floats keep a decimal place, as in 4.0.
    EXPECT_NE(written.find(R"("type":10,"color":"#FFFFFFFF","image":"","gradient":)"), std::string::npos)
        << written;
    EXPECT_NE(written.find(R"("type":0,"raduis":4.0,"angle":0.0,"scalex":1.0)"), std::string::npos)
        << written;
}

TEST(PluginOptionsRead, FilesAndValueTexts) {
    // File paths are joined to the folder itself, without the "entity" part that icons and images
    // get, and subfolders are allowed.
    EXPECT_EQ(ParseAs<PluginOptionsPicture>(R"({"type": "picture", "path": "a.png", "ftype": "png"})")->path,
              "F/a.png");
    EXPECT_EQ(ParseAs<PluginOptionsPicture>(R"({"type": "picture", "path": "sub/a.png"})")->path,
              "F/sub/a.png");
    // Parent steps, absolute paths and backslash forms are refused. The option is still made, just
    // with an empty path, so a bad path does not remove the option.
    for (const char* bad :
         {R"({"type": "picture", "path": "../a.png"})", R"({"type": "audio", "path": "/etc/passwd"})",
          R"({"type": "audio", "path": "a\\..\\..\\b"})"}) {
        // The cast goes to the common base, so one loop can check picture and audio options alike.
        auto file = std::dynamic_pointer_cast<PluginOptionsFile>(Parse(bad));
        ASSERT_TRUE(file) << bad;
        EXPECT_EQ(file->path, "") << bad;
    }
    // The three numbers are hours, minutes and seconds, filled from the left: "9" is nine hours,
    // with the rest left at 0.
    auto time = ParseAs<PluginOptionsTime>(R"({"type": "hhmmss", "default": "1,2,3", "max": "9"})");
    EXPECT_EQ(time->value.seconds, 3);
    EXPECT_EQ(time->max.hours, 9);
    EXPECT_EQ(time->max.minutes, 0);
    auto rect = ParseAs<PluginOptionsRect>(R"({"type": "pixrect", "default": "1,2.5,3,4"})");
    EXPECT_FLOAT_EQ(rect->value.v1, 2.5f);
    auto range = ParseAs<PluginOptionsRange>(R"({"type": "range", "default": "0.25,8"})");
    EXPECT_DOUBLE_EQ(range->value.second, 8.0);
    EXPECT_NE(Written(*range).find(R"("default":"0.25,8")"), std::string::npos);
    // min was not in the text and is written as zeros, and the short max "9" comes back in full as
    // "9,0,0".
    EXPECT_NE(Written(*time).find(R"("default":"1,2,3","min":"0,0,0","max":"9,0,0")"), std::string::npos);
    // The text "x" is skipped without ending the list, so five entries give four values.
    // 4000000000 is above the largest 32-bit signed integer, 2147483647, and must still arrive as
    // a float.
    auto list =
        ParseAs<PluginOptionsFArray>(R"({"type": "farray", "values": [1, 2.5, -3, "x", 4000000000]})");
    ASSERT_EQ(list->values->size(), 4u);
    EXPECT_FLOAT_EQ((*list->values)[3], 4e9f);
    PluginOptionsFArray empty;
    EXPECT_NE(Written(empty).find(R"("values":[])"), std::string::npos);
}

// An unknown type and a bare number are each left out; the options around them keep their order
// and move together.
TEST(PluginOptionsRead, BadMiddleOptionLeavesTheOthers) {
    rapidjson::Document document;
    ASSERT_TRUE(
        ParseJson(R"([{"type": "int", "uuid": "a"}, {"type": "nothing"}, 5, {"type": "bool", "uuid": "c"}])",
                  document));
    FolderLoader loader;
    auto options = loader.ParseOptions(document);
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0]->uuid, "a");
    EXPECT_EQ(options[1]->uuid, "c");
}

TEST(PluginOptionsWrite, ToJsonTable) {
    PluginOptionsBool plain;
    // The bits are written back as names: 6 is block (2) plus ctrl (4). Note that the written keys
    // "locate" and "uuids" are not the "location" and "uuid" that the reader takes.
    plain.affect = 6;
    plain.uuid = "auto_close";
    EXPECT_EQ(
        Written(plain),
        R"({"editable":true,"animate":false,"title":"","locate":"","uuids":"auto_close","type":0,"affect":"block,ctrl",)"
        R"("default":false,"min":false,"max":false,"step":false})");
    PluginOptionsColor color;
    color.red = 255;
    EXPECT_NE(Written(color).find(R"("default":"255,0,0")"), std::string::npos);
    color.alpha = 128;
    // hasAlpha decides whether the fourth number is written, so a colour read with three numbers
    // is written with three again.
    color.hasAlpha = true;
    EXPECT_NE(Written(color).find(R"("default":"255,0,0,128")"), std::string::npos);
    // With no affect set, the member is left out instead of being written as an empty text.
    EXPECT_EQ(Written(color).find("affect"), std::string::npos);
    PluginOptionsPos pos;
    pos.value = {0.5f, 2.0f};
    // Numbers in these texts carry six significant digits and switch to an exponent when very
    // small or large, so 123456789 is written as 1.23457e+08 and loses its last digits.
    pos.min = {-1e-5f, 123456789.0f};
    EXPECT_NE(Written(pos).find(R"("default":"0.5,2")"), std::string::npos);
    EXPECT_NE(Written(pos).find(R"("min":"-1e-05,1.23457e+08")"), std::string::npos) << Written(pos);
    PluginOptionsFloat number;
    number.subtype = 1;
    std::string text = Written(number);
    // The expected ending is 21 characters long, so this also checks that subtype is the last
    // member. The name is written in lower case, however it was spelled when read.
    EXPECT_EQ(text.substr(text.size() - 21), R"("subtype":"valuekey"})");
    PluginOptionsSegments segments;
    // A newly made object writes select 0 with an empty list, whereas reading a segment without
    // items gives -1.
    EXPECT_NE(Written(segments).find(R"("select":0,"list":[])"), std::string::npos);
    segments.items = std::make_shared<std::vector<SegmentItem>>(1);
    // A data value of 0 is written out, while the item's title and icon, which are not set, are
    // left out.
    segments.items->front().data = 0;
    EXPECT_NE(Written(segments).find(R"("list":[{"data":0,"enable":true,"visibility":true}])"),
              std::string::npos);
}

TEST(PluginOptionsRead, SameUnderACommaDecimalLocale) {
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        // setlocale returns null and changes nothing when a locale is not installed, so the first
        // name that works stays in force for the parsing and writing below.
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    }
    if (!chosen) GTEST_SKIP() << "no comma-decimal locale installed";
    // Reading and writing both happen while the comma locale is set. Code that followed the locale
    // would stop at the point and read 0 for x, and would write "0,5" for 0.5.
    auto pos = ParseAs<PluginOptionsPos>(R"({"type": "pixpos", "default": "0.5,2"})");
    PluginOptionsPos written;
    written.value = {0.5f, 2.0f};
    std::string text = Written(written);
    // The locale belongs to the whole process, so it is put back before the checks and does not
    // reach later tests.
    std::setlocale(LC_ALL, "C");
    EXPECT_FLOAT_EQ(pos->value.x, 0.5f);
    EXPECT_FLOAT_EQ(pos->value.y, 2.0f);
    EXPECT_NE(text.find(R"("default":"0.5,2")"), std::string::npos);
}

TEST(PluginOptionsRead, NumberTextsMatchTheCReaders) {
    // The texts cover leading blanks, signs, exponents, a missing second number and a missing
    // first one. In "7 ,8" both readers stop after 7, because the comma in the format does not
    // skip the blank before it.
    for (const char* text : {"1.5,2.25", " 3, 4", "+2,-7e1", "5", ",5", "abc", "1e400,2", "0x10,3", "7 ,8"}) {
        // Both pairs start at zero, so a number that was not read compares as equal on the two
        // sides.
        double ours[2] = {0, 0}, theirs[2] = {0, 0};
        int readOurs = optionjson::ReadDoubles(text, ours, 2);
        int readTheirs = std::sscanf(text, "%lf,%lf", &theirs[0], &theirs[1]);
        // sscanf returns a negative value when the input ends before the first number; that counts
        // as no numbers read.
        if (readTheirs < 0) readTheirs = 0;
        if (std::string(text) == "1e400,2" || std::string(text) == "0x10,3")
            continue;  // deliberate differences
        EXPECT_EQ(readOurs, readTheirs) << text;
        EXPECT_DOUBLE_EQ(ours[0], theirs[0]) << text;
        EXPECT_DOUBLE_EQ(ours[1], theirs[1]) << text;
    }
}

}  // namespace
