/*
 * Drives the FFmpeg decoder plug-in through its entry functions and through the plug-in object
 * itself. A fake host table takes the place of the program: it accepts the registration, answers
 * the request for the settings store with nothing, and counts both. The tests then check what the
 * plug-in lists, what it opens or refuses, and that a saved resource can be restored.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <atomic>
#include <cstring>
#include <string>

#include "src/decoders/ffmpeg/FFmpegDecoderPlugin.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "MediaTestSupport.h"
#include "src/decoders/image/DecoderPluginFunctions.h"
#include "src/model/pluginitems/PluginRegistration.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace {

// Both counters run for the life of the process and are never reset. A test must either be the
// first to cause a call or compare with a value noted beforehand.
std::atomic<int> configurationAsks{0};
std::atomic<int> registrations{0};

// The process-wide host table of this test program: no settings store, and registrations counted.
PluginHostInterface& TestHostTable() {
    // Built on first use and shared from then on, so the table outlives any plug-in that keeps a
    // pointer to it.
    static PluginHostInterface table = [] {
        PluginHostInterface t;
        t.major = 1;
        t.minor = 0;
        t.RegisterPlugin = [](const char* type, const char* name, const PluginRegistration*, void*) -> int32_t {
            EXPECT_STREQ(type, "decoder");
            EXPECT_STREQ(name, "ffmpegdecoder");
            ++registrations;
            return 0;
        };
        t.InvokeService = [](const char* name, void* param, void*) -> int32_t {
            // The settings request gets a null store together with a negative result; other
            // service names get a different negative result and leave `param` untouched.
            if (std::strcmp(name, "GetConfiguration") == 0) {
                ++configurationAsks;
                *static_cast<void**>(param) = nullptr;
                return -2;
            }
            return -1;
        };
        return t;
    }();
    return table;
}

}  // namespace

TEST(FFmpegDecoderPluginTest, RegistersAndListsFourEntries) {
    EXPECT_NE(FFmpegDecoderPluginInit(&TestHostTable()), nullptr);
    // Exactly one registration holds as long as nothing earlier in the same process has called the
    // init function.
    EXPECT_EQ(registrations.load(), 1);
    EXPECT_EQ(FFmpegDecoderPluginInit(nullptr), nullptr);

    PluginCreateInfo record;
    record.host = &TestHostTable();
    auto* plugin = static_cast<IDecoderPlugin*>(CreateFFmpegDecoderPlugin(&record));
    ASSERT_NE(plugin, nullptr);
    const auto& list = plugin->GetSupportedExtensions();
    // The same address twice shows that the list is kept and returned by reference, not built anew
    // for each call.
    EXPECT_EQ(&list, &plugin->GetSupportedExtensions());
    ASSERT_EQ(list.size(), 4u);
    // An entry's position doubles as its type number, so reordering the list would break callers
    // that index it by type.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i].type, i);
    ASSERT_EQ(list[1].groups.size(), 2u);
    EXPECT_EQ(list[1].groups[0].label, "common audio");
    EXPECT_EQ(list[1].groups[1].label, "lossless audio");
    EXPECT_EQ(list[0].groups[0].extensions.size(), 9u);
    EXPECT_EQ(list[2].groups[0].extensions.back(), ".jfif");
    EXPECT_EQ(list[3].groups[0].extensions.back(), ".webtt");
    EXPECT_EQ(plugin->CreateDecoder(nullptr), nullptr);
    // The object came from the plug-in's create function and goes back through its matching
    // destroy function rather than through delete.
    EXPECT_EQ(DestroyDecoderPlugin(plugin), 0);

    // A copy is changed so that the shared table keeps major 1 for the other test. A host with
    // major 2 must be refused with a null plug-in.
    PluginHostInterface other = TestHostTable();
    other.major = 2;
    PluginCreateInfo wrong;
    wrong.host = &other;
    EXPECT_EQ(CreateFFmpegDecoderPlugin(&wrong), nullptr);
}

TEST(FFmpegDecoderPluginTest, AsksForTheStoreWhileItIsMissing) {
    FFmpegDecoderPluginInit(&TestHostTable());
    FFmpegDecoderPlugin plugin;
    // Noted because earlier calls may already have raised the counter; the difference is what the
    // two opens below add.
    const int before = configurationAsks.load();
    auto first = plugin.OpenResource(MediaFixture("one.png"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetType(), kResourceImage);
    auto second = plugin.OpenResource(MediaFixture("subs.srt"));
    ASSERT_NE(second, nullptr);
    // Since the store stays null, each open asks for it again: two opens, two requests. The
    // failing open further down comes after this check and does not disturb it.
    EXPECT_EQ(configurationAsks.load(), before + 2);
    EXPECT_EQ(plugin.GetStore(), nullptr);
    EXPECT_EQ(plugin.OpenResource(MediaFixture("playlist.mp4")), nullptr);

    // Restoring: the saved form comes back; a wrong one gives nothing and throws nothing.
    rapidjson::Document document;
    // The serialized value is built with the document's allocator and then copied in as its root,
    // which is the form LoadResource takes.
    document.CopyFrom(first->Serialize(document), document.GetAllocator());
    auto restored = plugin.LoadResource(document);
    ASSERT_NE(restored, nullptr);
    // The restored object is a new one, so the equal UUID shows that identity travels in the saved
    // form.
    EXPECT_EQ(restored->GetUuid(), first->GetUuid());
    rapidjson::Document wrong;
    wrong.Parse("{\"type\": 3}");
    EXPECT_EQ(plugin.LoadResource(wrong), nullptr);
}
