// The HEIC decoder: its plug-in, and its resource on files heif-enc wrote (thumbnail, alpha,
// 10 bits, small, no thumbnail, not HEIF at all, AVIF with alpha, a primary image stating more
// pixels than the budget).

#include <cctype>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <opencv2/core.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/decoders/heic/HEICDecoderPlugin.h"
#include "src/decoders/heic/HEICDecoding.h"
#include "src/decoders/heic/HEICResource.h"
#include "src/decoders/heic/HEICStream.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/decoders/image/StillImageStream.h"
#include "tests/decoders/image/StillImageTestSupport.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/Serialization.h"

using namespace stilltest;

namespace {

// Loads fixture files through HEICResource and HEICDecoderPlugin and checks the three answers a
// caller can get: a usable resource, an empty result, or an exception. Loading fills the
// resource's still-image stream and its preview image; the full picture comes later from the
// static HEICResource::DecodeImage, which writes the real size and channel count back into that
// same stream. Most tests therefore call Open, look at the stream and preview, then call Decode.
// Open returns the resource even when loading failed, because EXPECT only records the failure.
std::shared_ptr<HEICResource> Open(const std::string& name) {
    auto resource = std::make_shared<HEICResource>();
    EXPECT_TRUE(resource->Load(Fixture(name))) << name;
    return resource;
}

// Gives an empty Mat when there is no frame or no picture in it. Its type() is then CV_8UC1, so
// the callers' checks for CV_8UC3 or CV_8UC4 also catch a failed decode. Copying a cv::Mat copies
// the header, not the pixels.
cv::Mat Decode(const std::shared_ptr<Resource>& resource) {
    std::shared_ptr<CVFrame> frame = HEICResource::DecodeImage(resource);
    if (!frame || !frame->HasMat()) return {};
    return *frame->GetMat();
}

}  // namespace

TEST(HEICDecoderPlugin, ListsHeicAndAvifAndRegistersAsHEICDecoder) {
    HEICDecoderPlugin plugin;
    const auto& list = plugin.GetSupportedExtensions();
    // Addresses are compared, not contents: both calls must return the same list object.
    EXPECT_EQ(&list, &plugin.GetSupportedExtensions());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].type, 2);
    ASSERT_EQ(list[0].groups.size(), 1u);
    EXPECT_EQ(list[0].groups[0].label, "heic");
    EXPECT_EQ(list[0].groups[0].extensions, (std::vector<std::string>{".heic", ".avif"}));

    TestHost host;
    // TestHost creates the plug-in object inside the registration call, so it can be used as soon
    // as this returns. The returned pointer must be the plug-in's exit function.
    EXPECT_EQ(HEICDecoderPluginInit(&host.table), reinterpret_cast<void*>(&DecoderPluginExit));
    ASSERT_EQ(host.registered.size(), 1u);
    EXPECT_EQ(host.registered[0].name, "HEICDecoder");
    EXPECT_EQ(host.registered[0].type, "decoder");
    ASSERT_NE(host.registered[0].object, nullptr);
    auto resource = host.Plugin(0)->OpenResource(Fixture("small.heic"));
    ASSERT_TRUE(std::dynamic_pointer_cast<HEICResource>(resource));
    EXPECT_FALSE(host.Plugin(0)->CreateDecoder(resource));
    // Content of another kind gives an empty result, while a file that is not there throws.
    EXPECT_FALSE(host.Plugin(0)->OpenResource(Fixture("not_heif.heic")));
    EXPECT_THROW(host.Plugin(0)->OpenResource(Fixture("missing.heic")), BvException);

    // The argument becomes the table's major version, 2 instead of the default 1. Both the init
    // function and a direct call of the create function must turn such a table down, and nothing
    // may be registered.
    TestHost old(2);
    EXPECT_EQ(HEICDecoderPluginInit(&old.table), nullptr);
    EXPECT_TRUE(old.registered.empty());
    PluginCreateInfo record;
    record.host = &old.table;
    EXPECT_EQ(CreateHEICDecoderPlugin(&record), nullptr);
    EXPECT_EQ(HEICDecoderPluginInit(nullptr), nullptr);

    rapidjson::Document document;
    ASSERT_TRUE(ParseJson(R"({"not":"a resource"})", document));
    // Started after the parse, so the single warning counted below belongs to LoadResource.
    LogCapture log;
    EXPECT_FALSE(plugin.LoadResource(document));
    EXPECT_EQ(log.CountAt(LOGLEVEL_WARN), 1);
}

TEST(HEICResource, PreviewComesFromTheThumbnailAndTheStreamFromThePrimary) {
    // Must exist before Open, since the thumbnail lines are logged while the file loads.
    LogCapture log;
    auto resource = Open("photo_thumb.heic");
    EXPECT_EQ(log.Count(LOGLEVEL_INFO, "thumbnail take time: "), 1);
    // In OpenCV's numbering, type 16 is CV_8UC3 and depth 0 is CV_8U.
    EXPECT_TRUE(log.Has("Raw Thumbnail, Width: 320, Height: 240, Channels: 3, Type: 16, Depth: 0"));
    auto stream = resource->GetStillImageStream();
    EXPECT_EQ(stream->width, 1600);
    EXPECT_EQ(stream->height, 1200);
    EXPECT_EQ(stream->Channels(), 3);
    EXPECT_FALSE(stream->alpha);
    EXPECT_EQ(stream->rotate, 0);
    // Starts at -1 because PreviewPixels leaves it alone when it finds no usable pixels; the check
    // for 0 then fails as well.
    int rotation = -1;
    const cv::Mat preview = PreviewPixels(resource->GetHostImage(), &rotation);
    // 320 * 200 / 240 = 266.67, cut to 266. The 1600 x 1200 primary has the same proportions and
    // would give the same size, so it is the log line that shows the thumbnail was used.
    EXPECT_EQ(preview.cols, 266);
    EXPECT_EQ(preview.rows, 200);
    EXPECT_EQ(rotation, 0);
    EXPECT_TRUE(PixelNear(preview, 20, 20, {220, 30, 30, 255}, 24));

    const cv::Mat picture = Decode(resource);
    ASSERT_EQ(picture.cols, 1600);
    ASSERT_EQ(picture.rows, 1200);
    ASSERT_EQ(picture.type(), CV_8UC3);
    // Three corners with three colours: a mirrored or upside-down picture, or one with red and
    // blue swapped, misses at least one of them.
    EXPECT_TRUE(PixelNear(picture, 100, 100, {220, 30, 30}, 24));
    EXPECT_TRUE(PixelNear(picture, 1500, 100, {30, 200, 40}, 24));
    EXPECT_TRUE(PixelNear(picture, 100, 1100, {40, 50, 210}, 24));
}

TEST(HEICResource, AlphaImageHasFourChannels) {
    auto resource = Open("alpha.heic");
    auto stream = resource->GetStillImageStream();
    EXPECT_EQ(stream->Channels(), 4);
    EXPECT_TRUE(stream->alpha);
    // The 64-pixel thumbnail has no alpha: the preview keeps its size and is opaque.
    const cv::Mat preview = PreviewPixels(resource->GetHostImage());
    ASSERT_EQ(preview.cols, 64);
    // Column 60 of 64 corresponds to column 150 of the 160-pixel picture (60 * 160 / 64), which is
    // fully transparent there. The 255 shows that the preview does not take over that alpha.
    EXPECT_EQ(Pixel(preview, 60, 10)[3], 255);
    const cv::Mat picture = Decode(resource);
    // Has to stop the test on a mismatch: Pixel returns one value per channel, so index 3 below
    // needs four channels.
    ASSERT_EQ(picture.type(), CV_8UC4);
    EXPECT_TRUE(PixelNear(picture, 10, 10, {200, 100, 50, 255}, 24));
    EXPECT_EQ(Pixel(picture, 150, 10)[3], 0);
}

TEST(HEICResource, TenBitImageDecodesToEightBits) {
    auto resource = Open("ten_bit.heic");
    const cv::Mat picture = Decode(resource);
    ASSERT_EQ(picture.type(), CV_8UC3);
    ASSERT_EQ(picture.cols, 128);
    // Values are on the 0 to 255 scale. In 10 bits, 233 is about 935; keeping just the low byte
    // would give 167, far outside the tolerance of 12.
    EXPECT_TRUE(PixelNear(picture, 60, 40, {233, 117, 19}, 12));
}

TEST(HEICResource, PreviewOfAFileWithoutThumbnailIsThePrimaryFitted) {
    struct Case {
        const char* name;
        int width;
        int height;
    };
    // Only larger pictures are shrunk; a small one keeps its size.
    for (const Case& c : {Case{"photo_nothumb.heic", 266, 200}, Case{"small.heic", 100, 50}}) {
        auto resource = Open(c.name);
        const cv::Mat preview = PreviewPixels(resource->GetHostImage());
        EXPECT_EQ(preview.cols, c.width) << c.name;
        EXPECT_EQ(preview.rows, c.height) << c.name;
    }
}

TEST(HEICResource, FilesThatAreNotHeifAreRefusedWithBothWarnings) {
    LogCapture log;
    auto resource = std::make_shared<HEICResource>();
    EXPECT_FALSE(resource->Load(Fixture("not_heif.heic")));
    // One Load logs both texts: failing at the thumbnail or at the image does not keep the other
    // from being tried.
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "[HEICThumb]Decode HEIC Image failed. ErrCode: "), 1);
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "[HEICDecodeWithPath]Decode HEIC Image failed. ErrCode: "), 1);
    EXPECT_FALSE(resource->GetVideoStream());

    for (const char* name : {"empty.png", "plain.jpg"}) {
        auto bad = std::make_shared<HEICResource>();
        EXPECT_FALSE(bad->Load(Fixture(name))) << name;
    }
    // A HEIF file cut short is not refused as someone else's: it is damaged, in libheif's words.
    try {
        std::make_shared<HEICResource>()->Load(Fixture("truncated.heic"));
        // Reached whenever Load returns, so a plain false fails the test too; only the exception
        // passes.
        ADD_FAILURE() << "truncated.heic opened";
    } catch (const PictureRefusal& e) {
        EXPECT_EQ(e.GetKind(), PictureRefusal::Damaged);
        const std::string reason = e.what();
        EXPECT_NE(reason.find("Invalid input"), std::string::npos) << reason;
        // libheif ends this message with a line break, which reached the command line's JSON.
        ASSERT_FALSE(reason.empty());
        // The cast is needed because isspace is undefined for negative char values.
        EXPECT_FALSE(std::isspace(static_cast<unsigned char>(reason.back()))) << "[" << reason << "]";
    }
    EXPECT_FALSE(HEICDecodeBuffer({}));
    EXPECT_FALSE(HEICThumbBuffer(std::vector<uint8_t>{1, 2, 3}));
}

TEST(HEICResource, DecodeCorrectsTheStreamAndRefusesOtherClasses) {
    auto resource = Open("small.heic");
    auto stream = resource->GetStillImageStream();
    // The resource shares this stream object, so wrong values put here must be overwritten by the
    // decode.
    stream->width = 7;
    stream->mChannels = 4;
    const cv::Mat picture = Decode(resource);
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(stream->width, 100);
    EXPECT_EQ(stream->height, 50);
    EXPECT_EQ(stream->Channels(), 3);
    std::shared_ptr<CVFrame> frame = HEICResource::DecodeImage(resource);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetColorParameter(), nullptr);
    // The frame carries the stream's colour parameters (those of the file's ICC profile).
    stream->colorParams = std::make_unique<ColorParameter>();
    frame = HEICResource::DecodeImage(resource);
    ASSERT_TRUE(frame);
    // The same pointer, not a copy: the stream's unique_ptr owns the parameters, so they may not
    // be read through the frame once the stream has dropped or replaced them.
    EXPECT_EQ(frame->GetColorParameter(), stream->colorParams.get());

    auto other = std::make_shared<OpenCVResource>();
    // Loaded successfully first, so the refusal below is due to the class and not to an empty
    // resource.
    ASSERT_TRUE(other->Load(Fixture("plain.jpg")));
    EXPECT_FALSE(HEICResource::DecodeImage(other));
    EXPECT_FALSE(HEICResource::DecodeImage(nullptr));
}

TEST(HEICResource, IccProfileGivesColourParametersThatTheFrameCarries) {
    auto resource = Open("icc.heic");
    auto stream = resource->GetStillImageStream();
    ASSERT_TRUE(stream->colorParams);
    EXPECT_TRUE(stream->colorParams->hasPrimaries);
    EXPECT_NEAR(RationalToValueKey(stream->colorParams->displayPrimaries[0]).value, 0.64, 0.02);
    std::shared_ptr<CVFrame> frame = HEICResource::DecodeImage(resource);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetColorParameter(), stream->colorParams.get());
    // Without a profile the pointer stays null rather than pointing at default parameters.
    EXPECT_FALSE(Open("small.heic")->GetStillImageStream()->colorParams);
}

TEST(HEICResource, JsonRoundTripAndItsMissingMemberTexts) {
    auto resource = Open("alpha.heic");
    rapidjson::Document document;
    // CopyFrom makes a deep copy the document's root, so members can be removed below without
    // touching the resource.
    document.CopyFrom(resource->Serialize(document), document.GetAllocator());
    auto restored = std::make_shared<HEICResource>();
    ASSERT_TRUE(restored->Unserialize(document));
    ASSERT_TRUE(std::dynamic_pointer_cast<HEICStream>(restored->GetStillImageStream()));
    EXPECT_EQ(restored->GetStillImageStream()->Channels(), 4);
    EXPECT_EQ(restored->GetStillImageStream()->width, 160);
    EXPECT_TRUE(restored->GetStillImageStream()->mOpened);

    // The inner member goes first: both cases edit the same document, and once "stream" is removed
    // this error could no longer be reached.
    document["stream"].RemoveMember("mChannels");
    try {
        std::make_shared<HEICResource>()->Unserialize(document);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "HEICStream::Unserialize");
    }
    document.RemoveMember("stream");
    try {
        std::make_shared<HEICResource>()->Unserialize(document);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "OpenCVResource unserialize with none stream.");
    }
}

// Debian's FFmpeg decodes an AVIF's colour item and drops its alpha item; libheif gives both, as
// heif-convert does.
TEST(HEICResource, AvifKeepsItsAlpha) {
    auto resource = Open("alpha.avif");
    EXPECT_EQ(resource->GetStillImageStream()->Channels(), 4);
    EXPECT_TRUE(resource->GetVideoStream()->alpha);
    const cv::Mat picture = Decode(resource);
    ASSERT_EQ(picture.type(), CV_8UC4);
    // Tolerance 0 asks for equality in every sample, alpha included. A missing reference fails
    // too, as Reference then returns an empty picture.
    EXPECT_TRUE(PicturesNear(picture, Reference("alpha.avif"), 0, "avif"));
}

// The primary image's size is checked before the thumbnail or the image is decoded.
TEST(HEICResource, PrimaryImageAboveTheBudgetIsRefused) {
    HEICDecoderPlugin plugin;
    try {
        // Goes through the plug-in to show that OpenResource lets the refusal out instead of
        // turning it into an empty result.
        plugin.OpenResource(Fixture("bomb.heic"));
        ADD_FAILURE() << "opened";
    } catch (const PictureRefusal& e) {
        EXPECT_EQ(e.GetKind(), PictureRefusal::TooLarge);
        // 30000 * 30000 is 900 million pixels.
        EXPECT_EQ(std::string(e.what()), PixelBudget::Describe(30000, 30000));
    }
}
