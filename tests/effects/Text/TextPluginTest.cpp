// The built-in text plug-in against a fake host over test folders.

#include <gtest/gtest.h>

#include "TextStyleFixture.h"
#include "src/effects/titles/TextBaseInfo/TextBaseInfoEffect.h"
#include "src/effects/titles/plugin/TextResItem.h"

using namespace texteffecttest;

// Five items go in and four plug-ins come out, in item order: the one with category "video" is not
// registered. The category also decides the uuid prefix and whether the resource has a subtitle.
TEST(TextPlugin, OnePluginPerItemWithCategoriesAndUuidPrefixes) {
    FakeTextHost host({
        {"plain", StyleJson("uuid-text", "plain", "", R"(,"style_file":"plain.json")")},
        {"sticker", StyleJson("uuid-sticker", "sticker", "", R"(,"category":"STICKER")")},
        {"shape", StyleJson("uuid-shape", "shape", "", R"(,"category":"Shape")")},
        {"video", StyleJson("uuid-video", "video", "", R"(,"category":"video")")},
        {"escape", StyleJson("uuid-escape", "escape", "", R"(,"style_file":"../../x.json")")},
    });
    ASSERT_NE(host.Init(), nullptr);
    std::vector<std::string> names;
    for (const auto& [name, record] : host.registrations) {
        names.push_back(name);
        EXPECT_STREQ(record.vendor, "brevanti");
        EXPECT_EQ(record.major, 1);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"plain", "sticker", "shape", "escape"}));
    struct Case {
        const char* name;
        const char* uuid;
        int category;
    } cases[] = {{"plain", "Text@uuid-text", 0},
                 {"sticker", "Sticker@uuid-sticker", 1},
                 {"shape", "Shape@uuid-shape", 2}};
    // The escape item is looked at separately below, because its interest lies in the style file
    // path and not in its category.
    for (const auto& c : cases) {
        auto resource = std::dynamic_pointer_cast<TextResource>(host.plugins[c.name]->CreateResource(c.name));
        ASSERT_TRUE(resource) << c.name;
        EXPECT_EQ(resource->GetUuid(), c.uuid);
        EXPECT_EQ(resource->GetCategory(), c.category);
        EXPECT_EQ(resource->HasSubtitle(), c.category == 0);
    }
    // An empty name works as well as the item's own: the plug-in serves one item and knows which
    // resource to make.
    auto plain = std::dynamic_pointer_cast<TextResource>(host.plugins["plain"]->CreateResource(""));
    EXPECT_EQ(plain->GetStyleFilePath(), plain->GetFolder() + "/plain.json");
    // A style file with folder parts gives no name (an INFO line when read), the rest still loads.
    auto escape = std::dynamic_pointer_cast<TextResource>(host.plugins["escape"]->CreateResource(""));
    ASSERT_TRUE(escape);
    // The folder and the slash remain with nothing after them, so no part of "../../x.json"
    // reaches the path.
    EXPECT_EQ(escape->GetStyleFilePath(), escape->GetFolder() + "/");
    std::string title;
    EXPECT_EQ(host.plugins["plain"]->GetGroupNames(&title), (std::vector<std::string>{"basic"}));
}

TEST(TextPlugin, BuiltinResourceStaysEmptyUntilItsItemIsMade) {
    FakeTextHost host({{"default", StyleJson(kBuiltinTextItemUuid, "default",
                                             R"({"type":"title","content":"Title"},{"type":"titleattr"},)"
                                             R"({"type":"titlecols","main":true})")}});
    // The built-in resource is shared by the whole process and another test may have set it, so it
    // is cleared before its absence is checked.
    SetBuiltinTextResource(nullptr);
    ASSERT_NE(host.Init(), nullptr);
    EXPECT_EQ(GetBuiltinTextResource(), nullptr);
    auto resource = host.plugins["default"]->CreateResource("default");
    ASSERT_TRUE(resource);
    // Initialising registers the plug-in only. Making the item whose uuid is kBuiltinTextItemUuid
    // is what fills the shared pointer, and with the same object, not a second one.
    EXPECT_EQ(GetBuiltinTextResource(), resource);
    EXPECT_FALSE(resource->IsMediaSource());
}

TEST(TextPlugin, MissingServicesLogAndAnswerNull) {
    FakeTextHost host({}, false);
    texttest::LogCapture log;
    // A host without its services and a null host must both end in null instead of a crash.
    EXPECT_EQ(BuildinTextPluginInit(&host.table), nullptr);
    EXPECT_EQ(BuildinTextPluginInit(nullptr), nullptr);
    bool logged = false;
    // The search text keeps the wording "cannot found" because it has to match the logged message
    // letter for letter.
    for (const auto& record : log.Records())
        logged |= record.message.find("cannot found GetStaticTextEffect") != std::string::npos;
    EXPECT_TRUE(logged);
    // No configuration service: empty language, zoom mode not zero, no application resources.
    EXPECT_EQ(GetAppLanguage(), "");
    EXPECT_FALSE(ZoomModeIsZero());
    EXPECT_EQ(FindAppResource("/tmp/a.png"), nullptr);
    EXPECT_EQ(GetTextChildResources().size(), 7u);
    // Comparing addresses shows that the list is made once and handed out by reference, not built
    // anew for each call.
    EXPECT_EQ(&GetTextChildResources(), &GetTextChildResources());
    EXPECT_EQ(GetTextChildResources()[3]->GetUuid(), "77fceb92-5cfd-40c6-ad14-f730a6a1b43f");
}

TEST(TextPlugin, TheShippedDefaultStyleGivesTheBuiltinTextResource) {
    FakeTextHost host({});
    // Points the host at the shipped styles. This has to happen before Init, which reads the
    // folder and registers what it finds.
    host.styles = PM_SHIPPED_TEXT_STYLES_DIR;
    SetBuiltinTextResource(nullptr);
    ASSERT_NE(host.Init(), nullptr);
    ASSERT_EQ(host.registrations.size(), 1u);
    auto title = host.MakeTitle(host.registrations[0].first);
    ASSERT_TRUE(title);
    EXPECT_EQ(GetBuiltinTextResource(), host.resource);
    EXPECT_EQ(host.resource->GetUuid(), std::string("Text@") + kBuiltinTextItemUuid);
    // A title, a layout and a main colour layer: three base-info children, the layer, the plate.
    const auto children = title->GetChildEffects();
    ASSERT_EQ(children.size(), 5u);
    auto text = std::dynamic_pointer_cast<TextBaseInfoEffect>(children[0]);
    ASSERT_TRUE(text);
    const TitleData data = text->GetTitleData(TimeKey(0.0));
    std::u32string codes;
    // Each character carries its code separately from its style, so the plain text is put together
    // again code by code.
    for (const auto& c : data.chars) codes += static_cast<char32_t>(c.code);
    EXPECT_EQ(codes, U"Title");
    auto position = std::dynamic_pointer_cast<TextBaseInfoEffect>(children[2]);
    // The position child holds the centre as fractions of the picture, so 0.5 is the middle
    // whatever the render size.
    EXPECT_NEAR(position->GetCenter(TimeKey(0.0)).x.value, 0.5, 1e-6);
}
