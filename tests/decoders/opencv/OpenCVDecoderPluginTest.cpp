// The OpenCV decoder plug-in: its extension list, its registration with the host and the
// resources it makes from paths and saved JSON.

#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/Resource.h"
#include "src/decoders/opencv/OpenCVDecoderPlugin.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "tests/decoders/image/StillImageTestSupport.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/Serialization.h"

using namespace stilltest;

// The whole list is pinned: one entry of type 2 with one group, and every extension in its exact
// place.
TEST(OpenCVDecoderPlugin, ListsSeventeenCommonImageExtensionsInOneKeptList) {
    OpenCVDecoderPlugin plugin;
    const auto& list = plugin.GetSupportedExtensions();
    EXPECT_EQ(&list, &plugin.GetSupportedExtensions());
    // The second address comes from a temporary plug-in that is gone once this statement ends, so
    // the list must be shared by all instances and not held by one of them.
    EXPECT_EQ(&list, &OpenCVDecoderPlugin().GetSupportedExtensions());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].type, 2);
    ASSERT_EQ(list[0].groups.size(), 1u);
    EXPECT_EQ(list[0].groups[0].label, "common image");
    // Vectors compare element by element, so an extension added, dropped or merely moved in the
    // plug-in fails here until this list is changed to match.
    const std::vector<std::string> expected{".jpg",  ".jpeg", ".jp2",  ".j2k",  ".jpf", ".jpm",
                                            ".jpg2", ".j2c",  ".jpc",  ".jpx",  ".mj2", ".bmp",
                                            ".png",  ".tif",  ".tiff", ".webp", ".jfif"};
    EXPECT_EQ(list[0].groups[0].extensions, expected);
}

TEST(OpenCVDecoderPlugin, InitRegistersADecoderThatOpensPictures) {
    TestHost host;
    void* exit = OpenCVDecoderPluginInit(&host.table);
    EXPECT_EQ(exit, reinterpret_cast<void*>(&DecoderPluginExit));
    // This has to be an ASSERT: with an empty list, the reference to element 0 taken next would be
    // invalid.
    ASSERT_EQ(host.registered.size(), 1u);
    const TestHost::Registered& entry = host.registered[0];
    EXPECT_EQ(entry.type, "decoder");
    EXPECT_EQ(entry.name, "opencvdecoder");
    EXPECT_EQ(entry.vendor, "brevanti");
    EXPECT_EQ(entry.major, 1);
    EXPECT_EQ(entry.minor, 0);
    EXPECT_EQ(entry.destroy, &DestroyDecoderPlugin);
    ASSERT_NE(entry.object, nullptr);
    // The host copies now reach this host's services.
    EXPECT_EQ(QueryHost("anything", nullptr), 7);

    // The picture is opened through the object the host was given, not through a plug-in built
    // here, so the registration is shown to yield a working decoder.
    std::shared_ptr<Resource> resource = host.Plugin(0)->OpenResource(Fixture("plain.jpg"));
    ASSERT_TRUE(resource);
    EXPECT_TRUE(std::dynamic_pointer_cast<OpenCVResource>(resource));
    // No media decoder for still pictures, even for a valid resource.
    EXPECT_FALSE(host.Plugin(0)->CreateDecoder(resource));
    // Init hands the exit function back as a plain pointer. It must be cast to its real signature
    // before the call, and it runs last, after the registered plug-in has been used.
    reinterpret_cast<void (*)()>(exit)();
}

TEST(OpenCVDecoderPlugin, NullInterfaceRegistersNothingAndLeavesTheHostCopiesAlone) {
    TestHost host;
    // The host copies are first pointed at this host, so there is something for a null Init to
    // disturb. The media answer is recorded beforehand because only its staying the same matters,
    // not its value.
    SetHostCallbacks(&host.table);
    const int32_t mediaAnswer = InvokeMediaHostService("anything", nullptr);
    EXPECT_EQ(OpenCVDecoderPluginInit(nullptr), nullptr);
    EXPECT_EQ(QueryHost("anything", nullptr), 7);
    EXPECT_EQ(InvokeMediaHostService("anything", nullptr), mediaAnswer);
    EXPECT_TRUE(host.registered.empty());
}

TEST(OpenCVDecoderPlugin, AnotherMajorVersionRegistersNothing) {
    TestHost host(2);
    EXPECT_EQ(OpenCVDecoderPluginInit(&host.table), nullptr);
    EXPECT_TRUE(host.registered.empty());

    TestHost noRegister;
    noRegister.table.RegisterPlugin = nullptr;
    EXPECT_EQ(OpenCVDecoderPluginInit(&noRegister.table), nullptr);

    // The create function is now called directly, without Init in front of it, so it must make its
    // own checks. The name stays correct throughout; the refusals come from the host of version 2,
    // then a null record, then a null host.
    PluginCreateInfo record;
    record.name = "opencvdecoder";
    record.host = &host.table;
    EXPECT_EQ(CreateOpenCVDecoderPlugin(&record), nullptr);
    EXPECT_EQ(CreateOpenCVDecoderPlugin(nullptr), nullptr);
    record.host = nullptr;
    EXPECT_EQ(CreateOpenCVDecoderPlugin(&record), nullptr);
}

TEST(OpenCVDecoderPlugin, DestroyIgnoresNull) {
    EXPECT_EQ(DestroyDecoderPlugin(nullptr), 0);
}

TEST(OpenCVDecoderPlugin, LoadResourceOfJsonThatIsNoResourceGivesNothingAndOneWarning) {
    OpenCVDecoderPlugin plugin;
    // Three ways to be no resource: an object with unrelated keys, an array where an object is
    // needed, and an image entry that has no stream.
    const char* const texts[] = {R"({"something":"else"})", "[1,2,3]",
                                 R"({"type":"IMAGE","uuid":"U","title":"t","path":"/x.png","duration":0.0})"};
    for (const char* text : texts) {
        rapidjson::Document document;
        ASSERT_TRUE(ParseJson(text, document));
        // Made after the parse and anew for each text, so the count of 1 belongs to that one
        // LoadResource call.
        LogCapture log;
        std::shared_ptr<Resource> resource;
        EXPECT_NO_THROW(resource = plugin.LoadResource(document)) << text;
        EXPECT_FALSE(resource) << text;
        EXPECT_EQ(log.CountAt(LOGLEVEL_WARN), 1) << text;
    }
    // The third text is loaded again for its wording, since the loop above counts warnings and
    // would accept any message.
    rapidjson::Document document;
    ASSERT_TRUE(
        ParseJson(R"({"type":"IMAGE","uuid":"U","title":"t","path":"/x.png","duration":0.0})", document));
    LogCapture log;
    plugin.LoadResource(document);
    EXPECT_TRUE(log.Has("OpenCVResource unserialize with none stream."));
}

// Failures are reported in three ways: unrecognised or empty content gives null and one logged
// error, a damaged picture throws PictureRefusal, and a path that can't be read throws
// BvException.
TEST(OpenCVDecoderPlugin, OpenResourceRefusesBadFilesAndPassesFileErrors) {
    OpenCVDecoderPlugin plugin;
    for (const char* name : {"not_image.png", "empty.png"}) {
        LogCapture log;
        std::shared_ptr<Resource> resource;
        EXPECT_NO_THROW(resource = plugin.OpenResource(Fixture(name))) << name;
        EXPECT_FALSE(resource) << name;
        EXPECT_EQ(log.Count(LOGLEVEL_ERROR, "OpenCV Decode failed, " + Fixture(name)), 1) << name;
    }
    // A picture cut short is known for what it is and refused as damaged, never opened partly grey
    // nor left for another decoder to make a blank picture of.
    for (const char* name :
         {"truncated.png", "truncated.jpg", "truncated_progressive.jpg", "truncated.tif", "truncated.webp"}) {
        // ADD_FAILURE is reached only when nothing was thrown, and it lets the loop go on to the
        // remaining names. An exception of an unrelated type isn't caught here and fails the test.
        try {
            plugin.OpenResource(Fixture(name));
            ADD_FAILURE() << name << " opened";
        } catch (const PictureRefusal& e) {
            EXPECT_EQ(e.GetKind(), PictureRefusal::Damaged) << name;
            EXPECT_NE(std::string(e.what()), "") << name;
        }
    }

    // File errors must reach the caller instead of turning into the null result that bad content
    // gives. EXPECT_THROW also accepts types derived from BvException.
    EXPECT_THROW(plugin.OpenResource(Fixture("missing.png")), BvException);
    EXPECT_THROW(plugin.OpenResource(Fixture("folder.png")), BvException);
}
