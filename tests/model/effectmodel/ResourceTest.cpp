/*
 * Checks the behaviour that resources share through their base class: type names, JSON, durations,
 * identity, paths and the host image. A minimal subclass returns nothing from its factory methods,
 * so what the tests observe comes from the base, and a counter shows when the base asks for a host
 * image. Still-image durations come from a host callback table that a fixture installs before each
 * of its tests and removes afterwards. Two last tests cover an effect resource, which overrides
 * much of this, and the link from a stream back to its resource.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "tests/model/effectmodel/DecoderTestSupport.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/SerializationException.h"

using decodertest::Json;
using decodertest::Write;

namespace {

// A file resource as a decoder would make one, answering every question plainly.
class FileResource : public Resource {
public:
    FileResource() = default;
    // Sets the inherited type directly, so a test can pick the kind without reading JSON.
    explicit FileResource(ResourceType code) { type = code; }

    // Only records the path and never opens the file.
    bool Load(const std::string& file) override {
        SetPath(file);
        return true;
    }
    bool IsCompatibleWith(const std::shared_ptr<Resource>&) override { return false; }
    bool HasVideo() override { return true; }
    bool HasAudio() override { return false; }
    bool HasText() override { return false; }
    bool IsLut() override { return false; }
    std::shared_ptr<VideoStream> GetVideoStream() override { return {}; }
    std::shared_ptr<AudioStream> GetAudioStream() override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultVideoBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultAudioBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultTextBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultEffectBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<FileHandle> CreateFileHandle(int32_t) override { return {}; }
    std::shared_ptr<IDecoder> CreateDecoder() override { return {}; }
    // Counts the request and makes nothing, which leaves the base without an image to keep and
    // lets tests see each time it asks.
    std::shared_ptr<HostImage> CreateHostImage(std::shared_ptr<HostImage>) override {
        ++hostImagesAsked;
        return {};
    }
    void OnHostImageUpdated(const std::shared_ptr<HostImage>&) override {}

    // Requests that reached CreateHostImage. It stays 0 when the base obtains its image another
    // way.
    int hostImagesAsked = 0;
};

// The resource of a block effect kind; the effects themselves are not needed here.
class ScalingResource : public RevodEzoziRaduVavizaResource {
public:
    // The one string becomes both the uuid and the title, as the effect test below checks.
    ScalingResource() : RevodEzoziRaduVavizaResource("SRScalingPipeline") {}
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration>) override { return {}; }
};

// A plug-in host whose "GetResourceDefaultDuration" service answers as the application's does.
class DurationHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The table carries the fixture's address, which comes back as the last argument of
        // Invoke; a static function has no other way to reach the counter.
        host.host = this;
        host.InvokeService = &DurationHost::Invoke;
        SetHostCallbacks(&host);
    }
    // The table is a member of the fixture and dies with it, so the global pointer must be cleared
    // before the next test runs.
    void TearDown() override { SetHostCallbacks(nullptr); }

    // Counts the call before looking at the name, so unknown services are counted too. An unknown
    // name returns -1 and leaves the query untouched; the known one fills both durations and
    // returns 0.
    static int32_t Invoke(const char* name, void* param, void* self) {
        ++static_cast<DurationHost*>(self)->calls;
        if (std::string(name) != "GetResourceDefaultDuration") return -1;
        auto* query = static_cast<ResourceDefaultDurationQuery*>(param);
        query->image = 1.0;
        query->trackLut = 0.0;
        return 0;
    }

    // Installed by address, so it has to live for as long as the callbacks are set.
    PluginHostInterface host;
    // Calls of all services, used to show that some questions are never put to the host.
    int calls = 0;
};

}  // namespace

TEST(ResourceType, NamesAndCodesMatchBothWays) {
    // The position in this array is the type code, so VIDEO is 0 and BLOCK_LUT is 8.
    const char* names[] = {"VIDEO",  "AUDIO",      "IMAGE",     "TEXT",     "EFFECT",
                           "BINARY", "TRANSITION", "TRACK_LUT", "BLOCK_LUT"};
    for (ResourceType code = 0; code < 9; ++code) {
        EXPECT_EQ(ResourceTypeName(code), names[code]);
        EXPECT_EQ(ResourceTypeFromName(names[code]), code);
    }
    // One below and one above the valid codes give an empty name, and an unknown name gives -1.
    EXPECT_EQ(ResourceTypeName(-1), "");
    EXPECT_EQ(ResourceTypeName(9), "");
    EXPECT_EQ(ResourceTypeFromName("image"), -1);  // case-sensitive
    EXPECT_EQ(ResourceTypeFromName(""), -1);
}

TEST(ResourceJson, WritesTheFiveMembersInOrderAndReadsThemBack) {
    FileResource resource(kResourceImage);
    resource.SetUuid("{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    resource.SetTitle("Beach");
    // The name is set only to show that it is left out of the JSON.
    resource.SetName("not stored");
    resource.SetPath("/photos/beach.png");
    resource.SetDuration(2.5);
    const std::string text = Write(resource);
    // Comparing the whole text pins the member order as well as the values.
    EXPECT_EQ(text, R"({"type":"IMAGE","uuid":"{6B29FC40-CA47-1067-B31D-00DD010662DA}","title":"Beach",)"
                    R"("path":"/photos/beach.png","duration":2.5})");

    // Starts without a type, so the kind checked below can only come from the JSON.
    FileResource read;
    EXPECT_TRUE(read.Unserialize(Json(text.c_str())));
    EXPECT_EQ(read.GetType(), kResourceImage);
    EXPECT_EQ(read.GetUuid(), resource.GetUuid());
    EXPECT_EQ(read.GetTitle(), "Beach");
    EXPECT_EQ(read.GetPath(), "/photos/beach.png");
    EXPECT_EQ(read.GetName(), "");
    EXPECT_EQ(read.GetDuration().value, 2.5);
    // Writing what was read gives the same text again, so nothing is lost or reformatted on the
    // way.
    EXPECT_EQ(Write(read), text);
}

TEST(ResourceJson, RefusesMalformedObjectsAndChangesNothing) {
    struct Case {
        const char* json;
        bool accepted;
    };
    // Every one of the five members is needed with its exact JSON type, and a duration must be
    // written as a floating-point literal: 2.0 passes and 2 does not. The last case shows that
    // -1e3 counts as one, that a negative value is accepted and that unknown members are ignored.
    const Case cases[] = {
        {R"({"type":"VIDEO","uuid":"u","title":"t","path":"p","duration":2.0})", true},
        {R"({"type":"VIDEO","uuid":"u","title":"t","path":"p","duration":2})", false},  // an integer literal
        {R"({"type":"VIDEO","uuid":"u","title":"t","path":"p","duration":"2.0"})", false},
        {R"({"type":"VIDEO","uuid":"u","title":"t","path":"p"})", false},
        {R"({"type":"VIDEO","uuid":"u","title":"t","duration":2.0})", false},
        {R"({"type":4,"uuid":"u","title":"t","path":"p","duration":2.0})", false},
        {R"({"type":"VIDEO","uuid":null,"title":"t","path":"p","duration":2.0})", false},
        {R"({"type":"VIDEO","uuid":"u","title":["t"],"path":"p","duration":2.0})", false},
        {R"(["VIDEO","u","t","p",2.0])", false},
        {R"("VIDEO")", false},
        {R"({"type":"VIDEO","uuid":"u","title":"t","path":"p","duration":-1e3,"extra":1})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // These starting values differ from those in every case, so a partly applied read would
        // show in the checks after a refusal.
        FileResource resource(kResourceAudio);
        resource.SetUuid("before");
        resource.SetDuration(7.0);
        if (c.accepted) {
            EXPECT_TRUE(resource.Unserialize(Json(c.json)));
            EXPECT_EQ(resource.GetType(), kResourceVideo);
            EXPECT_EQ(resource.GetUuid(), "u");
        } else {
            try {
                resource.Unserialize(Json(c.json));
                ADD_FAILURE() << "accepted";
            } catch (const SerializationException& e) {
                EXPECT_STREQ(e.what(), "failed to unserialize resource");
                EXPECT_EQ(e.Function(), "Resource::Unserialize");
            }
            EXPECT_EQ(resource.GetType(), kResourceAudio);
            EXPECT_EQ(resource.GetUuid(), "before");
            EXPECT_EQ(resource.GetDuration().value, 7.0);
            // A refused read installs no host image either. A successful one does, and this
            // subclass would not supply one when asked.
            EXPECT_EQ(resource.GetHostImage(), nullptr);
        }
    }
}

// The two lookups meet here: an unknown name reads as -1, and -1 has an empty name. The read
// succeeds, but the original word is gone when the resource is written again.
TEST(ResourceJson, UnknownTypeReadsAsMinusOneAndWritesEmpty) {
    FileResource resource;
    EXPECT_TRUE(
        resource.Unserialize(Json(R"({"type":"HOLOGRAM","uuid":"u","title":"","path":"","duration":0.0})")));
    EXPECT_EQ(resource.GetType(), -1);
    EXPECT_EQ(Write(resource), R"({"type":"","uuid":"u","title":"","path":"","duration":0.0})");
}

// Reading installs a blank image by itself, without going through CreateHostImage, which is why
// the request counter stays at 0.
TEST(ResourceJson, ReadingGivesAnOwnerlessHostImageOnlyWhenThereIsNone) {
    const char* text = R"({"type":"IMAGE","uuid":"u","title":"","path":"a.png","duration":1.0})";
    FileResource resource;
    ASSERT_TRUE(resource.Unserialize(Json(text)));
    const std::shared_ptr<HostImage> image = resource.GetHostImage();
    ASSERT_NE(image, nullptr);
    // The image has no owner, and it does not take over the path a.png that was read with the
    // resource.
    EXPECT_EQ(image->GetOwner(), nullptr);
    EXPECT_EQ(image->GetPath(), "");
    EXPECT_FALSE(image->IsReady());
    EXPECT_EQ(resource.hostImagesAsked, 0);

    ASSERT_TRUE(resource.Unserialize(Json(text)));
    // Comparing the pointers shows that the first image survives a second read, so holders of it
    // stay connected to the resource.
    EXPECT_EQ(resource.GetHostImage(), image);  // kept, not replaced
}

TEST_F(DurationHost, StillImagesTakeTheHostDefaultDuration) {
    FileResource image(kResourceImage);
    // The host's answer wins over a duration already set: after the question both getters report
    // 1.0 and not 5000.0.
    image.SetDuration(5000.0);
    EXPECT_EQ(image.GetDefaultDuration().value, 1.0);
    EXPECT_EQ(image.GetDuration().value, 1.0);
    EXPECT_EQ(image.GetDuration().Tolerance(), TimeKey::kTimeTolerance);

    // A track LUT is asked about in the same way but takes the other field of the answer, 0.0.
    FileResource lut(kResourceTrackLut);
    lut.SetDuration(300.0);
    EXPECT_EQ(lut.GetDefaultDuration().value, 0.0);
    EXPECT_EQ(lut.GetDuration().value, 0.0);

    FileResource video(kResourceVideo);
    video.SetDuration(4000.0);
    // The image and the LUT have already raised the counter, so only its change is compared.
    const int before = calls;
    EXPECT_EQ(video.GetDefaultDuration().value, 4000.0);
    EXPECT_EQ(calls, before);  // no question for other kinds
}

TEST(ResourceDuration, WithoutAHostAStillImageDefaultsToZero) {
    // Cleared here so that the result does not depend on what other tests installed.
    SetHostCallbacks(nullptr);
    FileResource image(kResourceImage);
    // The earlier duration is not kept as a fallback: without an answer both getters give 0.0.
    image.SetDuration(5000.0);
    EXPECT_EQ(image.GetDefaultDuration().value, 0.0);
    EXPECT_EQ(image.GetDuration().value, 0.0);
}

// The 38 characters are 32 hex digits, 4 hyphens and 2 braces. Each empty uuid draws a new one,
// while any other text is kept as given without a check of its form.
TEST(ResourceIdentity, EmptyUuidBecomesANewBracedGuid) {
    FileResource resource;
    resource.SetUuid("");
    const std::string first = resource.GetUuid();
    ASSERT_EQ(first.size(), 38u);
    EXPECT_EQ(first.front(), '{');
    EXPECT_EQ(first.back(), '}');
    resource.SetUuid("");
    EXPECT_NE(resource.GetUuid(), first);
    resource.SetUuid("{KEEP}");
    EXPECT_EQ(resource.GetUuid(), "{KEEP}");
}

TEST(ResourceIdentity, PathsAgainstTheEmptyResourceRoot) {
    // The expected full paths below rest on the root being empty: a relative path is joined to it
    // with a slash, so a/b.png becomes /a/b.png. An empty path stays empty and does not turn into
    // a lone slash.
    EXPECT_EQ(Resource::ResourceRoot(), "");
    struct Case {
        const char* path;
        const char* full;
    };
    const Case cases[] = {
        {"/home/user/a/b.png", "/home/user/a/b.png"},  // absolute: as given
        {"a/b.png", "/a/b.png"},                       // relative to the empty root
        {"", ""},                                      // no file
    };
    for (const Case& c : cases) {
        FileResource resource;
        resource.SetPath(c.path);
        EXPECT_EQ(resource.GetPath(), c.path);
        EXPECT_EQ(resource.GetFullPath(), c.full) << c.path;
    }
}

// Only a real image is remembered. A null answer is not, so each further call asks again until one
// is set.
TEST(ResourceHostImage, AskedForOnceAndKept) {
    FileResource resource;
    EXPECT_EQ(resource.GetHostImage(), nullptr);
    EXPECT_EQ(resource.hostImagesAsked, 1);
    EXPECT_EQ(resource.GetHostImage(), nullptr);  // none made: asked again
    EXPECT_EQ(resource.hostImagesAsked, 2);

    const auto image = HostImage::Create(nullptr, "x.png");
    resource.SetHostImage(image);
    EXPECT_EQ(resource.GetHostImage(), image);
    // With an image set the getter returns it and the counter no longer moves.
    EXPECT_EQ(resource.hostImagesAsked, 2);
}

TEST(EffectResources, ABlockEffectResourceIsAnEffectWithAnEmptyPlaceholderImage) {
    auto resource = std::make_shared<ScalingResource>();
    EXPECT_EQ(resource->GetType(), kResourceEffect);
    EXPECT_EQ(resource->GetUuid(), "SRScalingPipeline");
    EXPECT_EQ(resource->GetTitle(), "SRScalingPipeline");
    EXPECT_EQ(resource->GetPath(), "");
    EXPECT_EQ(resource->GetFullPath(), "");
    EXPECT_EQ(resource->GetDuration().value, 0.0);
    // An effect has no file behind it, so loading fails, the stream, file handle and default block
    // are null, and the JSON is a bare null, not an object.
    EXPECT_FALSE(resource->IsMediaSource());
    EXPECT_FALSE(resource->Load("/a.png"));
    EXPECT_FALSE(resource->HasVideo());
    EXPECT_FALSE(resource->IsLut());
    EXPECT_EQ(resource->GetVideoStream(), nullptr);
    EXPECT_EQ(resource->CreateFileHandle(0), nullptr);
    EXPECT_EQ(resource->CreateDefaultVideoBlock(nullptr), nullptr);
    EXPECT_EQ(Write(*resource), "null");

    const std::shared_ptr<HostImage> image = resource->GetHostImage();
    ASSERT_NE(image, nullptr);
    // Unlike the image installed by reading JSON, this one knows its resource and is ready at
    // once.
    EXPECT_EQ(image->GetOwner(), resource.get());
    EXPECT_TRUE(image->IsReady());
    EXPECT_EQ(resource->GetHostImage(), image);

    // Handing back an image resets it to ready and empty.
    const auto other = HostImage::Create(nullptr, "b.png");
    // The image handed in is the one returned, so its holders see the reset.
    EXPECT_EQ(resource->CreateHostImage(other), other);
    EXPECT_TRUE(other->IsReady());
}

// The stream is given a raw pointer but hands out a shared one. That works only while a shared_ptr
// manages the resource.
TEST(StreamOwner, GivesTheOwningResourceWhileItIsShared) {
    decodertest::PictureStream stream;
    EXPECT_EQ(stream.GetResource(), nullptr);

    auto owner = std::make_shared<FileResource>(kResourceImage);
    stream.SetResource(owner.get());
    EXPECT_EQ(stream.GetResource(), owner);

    // This one lives on the stack, so there is no shared ownership to join and the call throws
    // instead of returning null.
    FileResource loose;
    stream.SetResource(&loose);
    EXPECT_THROW(stream.GetResource(), std::bad_weak_ptr);
}
