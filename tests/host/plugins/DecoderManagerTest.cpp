/*
 * Checks how a DecoderManager picks decoders by file extension and how it combines their format
 * lists. Each test registers fake decoders from its own stack by address, so results are compared
 * as pointers, and declares them before the manager so that they outlive it. GetDecoder yields a
 * single decoder and falls back to the default one, if set; GetDecoders yields the matches in
 * registration order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/host/plugins/DecoderManager.h"
#include "tests/host/plugins/PluginTestSupport.h"

using plugintest::FakeDecoder;
using plugintest::Images;

TEST(DecoderManager, ExtensionKeysAndTheDefaultDecoder) {
    FakeDecoder opencv({Images("common image", {".jpg", ".png"})});
    FakeDecoder other({Images("raw image", {".dng"})});
    DecoderManager manager;
    // Nothing is registered and no default is set yet, so there is nothing to fall back to.
    EXPECT_EQ(manager.GetDecoder(".jpg"), nullptr);
    EXPECT_TRUE(manager.GetDecoders(".jpg").empty());

    // The default decoder is registered second, so the fallback results below cannot come from
    // merely taking the first one registered.
    manager.AddDecoder(&other);
    manager.AddDecoder(&opencv);
    manager.SetDefaultDecoder(&opencv);

    struct Case {
        const char* extension;
        IDecoderPlugin* one;
        std::vector<IDecoderPlugin*> all;
    } cases[] = {
        {"jpg", &opencv, {&opencv}},
        {".jpg", &opencv, {&opencv}},
        // Only the list is case-blind: the single answer reads the key as given.
        {".JPG", &opencv, {&opencv}},
        {"DNG", &opencv, {&other}},
        {".dng", &other, {&other}},
        {"", &opencv, {&opencv}},
        {".xyz", &opencv, {&opencv}},
    };
    // For "DNG" the two answers differ: GetDecoder misses the upper-case key and falls back to
    // opencv, while GetDecoders finds other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(manager.GetDecoder(c.extension), c.one);
        EXPECT_EQ(manager.GetDecoders(c.extension), c.all);
    }
}

TEST(DecoderManager, UpperCaseKeyMissesInGetDecoderButNotInGetDecoders) {
    FakeDecoder fallback({Images("common image", {".png"})});
    FakeDecoder jpeg({Images("jpeg", {".jpg"})});
    DecoderManager manager;
    manager.AddDecoder(&jpeg);
    manager.AddDecoder(&fallback);
    manager.SetDefaultDecoder(&fallback);
    // The fallback does not list ".jpg", so getting it here proves that the lookup missed.
    EXPECT_EQ(manager.GetDecoder(".JPG"), &fallback);
    EXPECT_EQ(manager.GetDecoders(".JPG"), std::vector<IDecoderPlugin*>{&jpeg});
}

TEST(DecoderManager, SharedExtensionKeepsRegistrationOrder) {
    FakeDecoder first({Images("common image", {".tif"})});
    FakeDecoder second({Images("video image", {".tif"})});
    DecoderManager manager;
    manager.AddDecoder(&first);
    manager.AddDecoder(&second);
    EXPECT_EQ(manager.GetDecoder(".tif"), &first);
    EXPECT_EQ(manager.GetDecoders("TIF"), (std::vector<IDecoderPlugin*>{&first, &second}));
    // Without a default an unknown extension gives nothing.
    EXPECT_EQ(manager.GetDecoder(".heic"), nullptr);
    EXPECT_TRUE(manager.GetDecoders(".heic").empty());
}

TEST(DecoderManager, FormatListsMergeByTypeAndLabel) {
    FakeDecoder first({Images("common image", {".jpg", ".png"}),
                       SupportedExtensionEntry{0, {ExtensionGroup{"video", {".mp4"}}}}});
    FakeDecoder second({SupportedExtensionEntry{
        2, {ExtensionGroup{"common image", {".jpg", ".webp"}}, ExtensionGroup{"raw image", {".dng"}}}}});
    FakeDecoder third({SupportedExtensionEntry{1, {ExtensionGroup{"audio", {".wav"}}}}});
    DecoderManager manager;
    manager.AddDecoder(&first);
    manager.AddDecoder(&second);
    manager.AddDecoder(&third);
    manager.AddDecoder(nullptr);

    // Entries stand in the order in which their types were first registered (2, 0, 1), not sorted
    // by number, and the null decoder adds none.
    const std::vector<SupportedExtensionEntry>& all = manager.GetAllDecoders();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].type, 2);
    ASSERT_EQ(all[0].groups.size(), 2u);
    EXPECT_EQ(all[0].groups[0].label, "common image");
    // Merging appends without removing duplicates: two extensions from each decoder give four,
    // with ".jpg" twice.
    EXPECT_EQ(all[0].groups[0].extensions, (std::vector<std::string>{".jpg", ".png", ".jpg", ".webp"}));
    EXPECT_EQ(all[0].groups[1].label, "raw image");
    EXPECT_EQ(all[1].type, 0);
    EXPECT_EQ(all[2].type, 1);
    EXPECT_EQ(all[2].groups[0].extensions, std::vector<std::string>{".wav"});
    // The decoders' own lists are untouched.
    EXPECT_EQ(first.formats[0].groups[0].extensions.size(), 2u);
}
