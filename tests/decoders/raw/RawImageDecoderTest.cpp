// The camera RAW decoder: its plug-in, the thumbnail choice, a generated DNG (no thumbnail, so it
// is developed), a Canon CR2 with an embedded JPEG (Debian's rawtran-doc, read in place) and
// files LibRaw cannot open.

#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <opencv2/core.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/decoders/raw/RawDecoding.h"
#include "src/decoders/raw/RawImageDecoderPlugin.h"
#include "src/decoders/raw/RawImageResource.h"
#include "src/decoders/raw/RawImageStream.h"
#include "src/decoders/raw/RawThumbnailList.h"
#include "tests/decoders/image/StillImageTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/Serialization.h"

using namespace stilltest;

namespace {

cv::Mat Decode(const std::shared_ptr<Resource>& resource) {
    std::shared_ptr<CVFrame> frame = RawImageResource::DecodeImage(resource);
    if (!frame || !frame->HasMat()) return {};
    return *frame->GetMat();
}

}  // namespace

TEST(RawImageDecoderPlugin, ListsThirtyEightRawExtensionsAndRegisters) {
    RawImageDecoderPlugin plugin;
    const auto& list = plugin.GetSupportedExtensions();
    EXPECT_EQ(&list, &plugin.GetSupportedExtensions());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].type, 2);
    ASSERT_EQ(list[0].groups.size(), 1u);
    EXPECT_EQ(list[0].groups[0].label, "raw image");
    const auto& extensions = list[0].groups[0].extensions;
    ASSERT_EQ(extensions.size(), 38u);
    EXPECT_EQ(extensions.front(), ".dng");
    EXPECT_EQ(extensions.back(), ".rwz");

    TestHost host;
    EXPECT_EQ(RawImageDecoderPluginInit(&host.table), reinterpret_cast<void*>(&DecoderPluginExit));
    ASSERT_EQ(host.registered.size(), 1u);
    EXPECT_EQ(host.registered[0].name, "RawImageDecoder");
    ASSERT_NE(host.registered[0].object, nullptr);
    auto resource = host.Plugin(0)->OpenResource(Fixture("bayer.dng"));
    ASSERT_TRUE(std::dynamic_pointer_cast<RawImageResource>(resource));
    EXPECT_FALSE(host.Plugin(0)->CreateDecoder(resource));

    TestHost old(2);
    EXPECT_EQ(RawImageDecoderPluginInit(&old.table), nullptr);
    EXPECT_TRUE(old.registered.empty());
    PluginCreateInfo record;
    record.host = &old.table;
    EXPECT_EQ(CreateRawImageDecoderPlugin(&record), nullptr);

    rapidjson::Document document;
    ASSERT_TRUE(ParseJson("[]", document));
    LogCapture log;
    EXPECT_FALSE(plugin.LoadResource(document));
    EXPECT_EQ(log.CountAt(LOGLEVEL_WARN), 1);
}

TEST(RawThumbnailList, OrderTriesTheChosenWidthFirstThenTheOthersByWidth) {
    struct Case {
        std::vector<RawThumbnailInfo> thumbnails;
        bool widestFirst;
        std::vector<int> order;
    };
    const Case cases[] = {
        {{{160, 0}, {1616, 1}, {6000, 2}}, true, {2, 1, 0}},
        {{{160, 0}, {1616, 1}, {6000, 2}}, false, {0, 1, 2}},
        {{{6000, 0}, {160, 1}, {1616, 2}}, true, {0, 2, 1}},
        {{{6000, 0}, {160, 1}, {1616, 2}}, false, {1, 2, 0}},
        // Of two thumbnails of one width only the first counts.
        {{{640, 0}, {640, 1}, {160, 2}}, true, {0, 2}},
        {{{320, 0}}, true, {0}},
        {{}, true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RawThumbnailOrder(c.thumbnails, c.widestFirst), c.order);
    }
}

TEST(RawDecoding, OrientationFromFlip) {
    const std::pair<int, int> cases[] = {{0, 0}, {3, 180}, {5, 270}, {6, 90}, {1, 0}, {7, 0}};
    for (const auto& [flip, degrees] : cases) EXPECT_EQ(RawOrientation(flip), degrees) << flip;
}

TEST(RawImageResource, GeneratedDngIsDevelopedForItsPreviewAndDecode) {
    LogCapture log;
    auto resource = std::make_shared<RawImageResource>();
    ASSERT_TRUE(resource->Load(Fixture("bayer.dng")));
    EXPECT_TRUE(log.Has("thumbnail use Raw"));
    auto stream = resource->GetStillImageStream();
    EXPECT_EQ(stream->width, 600);
    EXPECT_EQ(stream->height, 400);
    EXPECT_EQ(stream->Channels(), 3);
    EXPECT_EQ(stream->rotate, 0);
    const cv::Mat preview = PreviewPixels(resource->GetHostImage());
    EXPECT_LE(preview.cols, 300);
    EXPECT_LE(preview.rows, 200);
    EXPECT_TRUE(preview.cols == 300 || preview.rows == 200);

    stream->width = 1;
    const cv::Mat picture = Decode(resource);
    ASSERT_EQ(picture.type(), CV_8UC3);
    EXPECT_EQ(picture.cols, 600);
    EXPECT_EQ(picture.rows, 400);
    EXPECT_EQ(stream->width, 600);
    // Warm on the left, cool on the right, in R, G, B order.
    const std::vector<int> left = Pixel(picture, 150, 200);
    const std::vector<int> right = Pixel(picture, 450, 200);
    EXPECT_GT(left[0], left[2] + 60);
    EXPECT_GT(right[2], right[0] + 60);
}

// Taken in portrait (orientation 6): LibRaw develops it upright, so the stream, the preview and
// the picture are tall and nothing is left for the host to turn.
TEST(RawImageResource, PortraitDngIsUpright) {
    auto resource = std::make_shared<RawImageResource>();
    ASSERT_TRUE(resource->Load(Fixture("bayer_portrait.dng")));
    auto stream = resource->GetStillImageStream();
    EXPECT_EQ(stream->width, 400);
    EXPECT_EQ(stream->height, 600);
    EXPECT_EQ(stream->rotate, 0);
    int rotation = -1;
    const cv::Mat preview = PreviewPixels(resource->GetHostImage(), &rotation);
    EXPECT_EQ(preview.cols, 133);
    EXPECT_EQ(preview.rows, 200);
    EXPECT_EQ(rotation, 0);
    const cv::Mat picture = Decode(resource);
    ASSERT_EQ(picture.cols, 400);
    ASSERT_EQ(picture.rows, 600);
    // The stored left (warm) half is on top once turned a quarter clockwise.
    const std::vector<int> top = Pixel(picture, 200, 150);
    const std::vector<int> bottom = Pixel(picture, 200, 450);
    EXPECT_GT(top[0], top[2] + 60);
    EXPECT_GT(bottom[2], bottom[0] + 60);
}

// A portrait DNG with an uncompressed preview: the preview comes from it, turned upright, and the
// stream gives the developed size, tall.
TEST(RawImageResource, BitmapThumbnailIsTurnedUprightAndTheSizeSwapped) {
    LogCapture log;
    auto resource = std::make_shared<RawImageResource>();
    ASSERT_TRUE(resource->Load(Fixture("thumb_portrait.dng")));
    EXPECT_EQ(log.Count(LOGLEVEL_INFO, "thumbnail take time: "), 1) << log.All();
    EXPECT_TRUE(log.Has("Raw Thumbnail, Width: 100, Height: 150, Channels: 3, Type: 16, Depth: 0"))
        << log.All();
    auto stream = resource->GetStillImageStream();
    EXPECT_EQ(stream->width, 400);
    EXPECT_EQ(stream->height, 600);
    EXPECT_EQ(stream->rotate, 0);
    const cv::Mat preview = PreviewPixels(resource->GetHostImage());
    ASSERT_EQ(preview.cols, 100);
    ASSERT_EQ(preview.rows, 150);
    // Stored quadrants red, green / blue, white, turned a quarter clockwise: blue, red / white, green.
    EXPECT_TRUE(PixelNear(preview, 10, 10, {40, 50, 210, 255}, 0));
    EXPECT_TRUE(PixelNear(preview, 90, 10, {220, 30, 30, 255}, 0));
    EXPECT_TRUE(PixelNear(preview, 10, 140, {240, 240, 240, 255}, 0));
    EXPECT_TRUE(PixelNear(preview, 90, 140, {30, 200, 40, 255}, 0));

    int32_t width = -1;
    int32_t height = -1;
    EXPECT_TRUE(RawThumb(Fixture("thumb_portrait.dng"), false, &width, &height));
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 600);
    // Only one of the two asked: not swapped.
    width = -1;
    EXPECT_TRUE(RawThumb(Fixture("thumb_portrait.dng"), true, &width));
    EXPECT_EQ(width, 600);
}

TEST(RawImageResource, MonochromeRawHasThreeEqualChannels) {
    auto resource = std::make_shared<RawImageResource>();
    ASSERT_TRUE(resource->Load(Fixture("mono.dng")));
    EXPECT_EQ(resource->GetStillImageStream()->Channels(), 3);
    const cv::Mat picture = Decode(resource);
    ASSERT_EQ(picture.type(), CV_8UC3);
    for (int x : {4, 32, 60}) {
        const std::vector<int> p = Pixel(picture, x, 24);
        EXPECT_EQ(p[0], p[1]) << x;
        EXPECT_EQ(p[1], p[2]) << x;
    }
    EXPECT_LT(Pixel(picture, 4, 24)[0] + 40, Pixel(picture, 60, 24)[0]);
}

TEST(RawImageResource, CameraRawOpensFromItsEmbeddedThumbnailUpright) {
    LogCapture log;
    auto resource = std::make_shared<RawImageResource>();
    ASSERT_TRUE(resource->Load(PM_RAWTRAN_CR2));
    EXPECT_EQ(log.Count(LOGLEVEL_INFO, "thumbnail take time: "), 1) << log.All();
    EXPECT_FALSE(log.Has("thumbnail use Raw"));
    auto stream = resource->GetStillImageStream();
    EXPECT_EQ(stream->rotate, 0);
    EXPECT_EQ(stream->Channels(), 3);
    int rotation = -1;
    const cv::Mat preview = PreviewPixels(resource->GetHostImage(), &rotation);
    EXPECT_EQ(rotation, 0);
    EXPECT_TRUE(preview.cols == 300 || preview.rows == 200);
    // The preview is as upright as the stream says: the same shape.
    EXPECT_NEAR(double(preview.cols) / preview.rows, double(stream->width) / stream->height, 0.05);
}

TEST(RawImageResource, FilesLibRawCannotOpenAreRefused) {
    LogCapture log;
    auto resource = std::make_shared<RawImageResource>();
    EXPECT_FALSE(resource->Load(Fixture("not_raw.cr2")));
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "Cannot open " + Fixture("not_raw.cr2") + " : "), 2);
    EXPECT_FALSE(resource->GetVideoStream());
    for (const char* name : {"truncated.dng", "empty.png"}) {
        auto bad = std::make_shared<RawImageResource>();
        EXPECT_FALSE(bad->Load(Fixture(name))) << name;
    }
    EXPECT_THROW(std::make_shared<RawImageResource>()->Load(Fixture("missing.dng")), BvException);
    EXPECT_FALSE(RawDecodeBuffer({}, "none"));
    EXPECT_FALSE(RawThumbBuffer(std::vector<uint8_t>{1, 2, 3}, "none", true));
}

TEST(RawImageResource, DecodeRefusesOtherClassesAndJsonRoundTrips) {
    auto other = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(other->Load(Fixture("plain.jpg")));
    EXPECT_FALSE(RawImageResource::DecodeImage(other));

    auto resource = std::make_shared<RawImageResource>();
    ASSERT_TRUE(resource->Load(Fixture("bayer.dng")));
    rapidjson::Document document;
    document.CopyFrom(resource->Serialize(document), document.GetAllocator());
    auto restored = std::make_shared<RawImageResource>();
    ASSERT_TRUE(restored->Unserialize(document));
    ASSERT_TRUE(std::dynamic_pointer_cast<RawImageStream>(restored->GetStillImageStream()));
    EXPECT_EQ(restored->GetStillImageStream()->width, 600);
    document["stream"].RemoveMember("mChannels");
    try {
        std::make_shared<RawImageResource>()->Unserialize(document);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "OpenCVStream::Unserialize");
    }
}

TEST(RawDecoding, DngSdkIsAbsentAndSaysSoOnce) {
    LogCapture log;
    EXPECT_FALSE(DNGDecodeWithPath(Fixture("bayer.dng")));
    EXPECT_FALSE(DNGDecodeWithPath(Fixture("bayer.dng")));
    EXPECT_FALSE(DNGDecodeWithPath(PM_RAWTRAN_CR2));
    EXPECT_LE(log.Count(LOGLEVEL_INFO, "LibRaw develops DNG files instead"), 1);
}

// A sensor stated larger than the budget is refused from what LibRaw reads when it opens the file,
// before a thumbnail is decoded or anything is unpacked.
TEST(RawImageResource, SensorAboveTheBudgetIsRefused) {
    RawImageDecoderPlugin plugin;
    try {
        plugin.OpenResource(Fixture("bomb.dng"));
        ADD_FAILURE() << "opened";
    } catch (const PictureRefusal& e) {
        EXPECT_EQ(e.GetKind(), PictureRefusal::TooLarge);
        EXPECT_EQ(e.Width(), 30000);
        EXPECT_EQ(e.Height(), 30000);
    }
    EXPECT_THROW(RawDecodeWithPath(Fixture("bomb.dng")), PictureRefusal);
}

// The first half of a Canon CR2, which LibRaw opens but cannot unpack ("Input/output error"), was
// enhanced from its 1728x1152 embedded thumbnail and named as the 3522x2348 picture. The thumbnail
// still stands for it in the list, but the import says LibRaw's reason, and the decode refuses it
// with that reason instead of handing over the thumbnail. The whole file is not refused.
TEST(RawImageResource, ACameraRawCutShortIsShownByItsThumbnailButNeverDecodedFromIt) {
    const testsupport::TempFolder folder;
    const std::string whole = testsupport::ReadText(PM_RAWTRAN_CR2);
    ASSERT_GT(whole.size(), 1000000u);
    const std::string half = folder / "half.CR2";
    testsupport::WriteText(half, whole.substr(0, whole.size() / 2));

    auto resource = std::make_shared<RawImageResource>();
    ASSERT_TRUE(resource->Load(half));
    EXPECT_EQ(resource->GetVideoStream()->width, 3522);
    EXPECT_EQ(resource->GetVideoStream()->height, 2348);
    EXPECT_FALSE(PreviewPixels(resource->GetHostImage()).empty());
    EXPECT_EQ(resource->ExportRefusal(),
              "LibRaw cannot develop it (cannot unpack: Input/output error); only its embedded thumbnail "
              "(1728x1152) can be shown");
    EXPECT_NE(resource->ImportNote().find("thumbnail"), std::string::npos) << resource->ImportNote();
    try {
        Decode(resource);
        ADD_FAILURE() << "decoded";
    } catch (const PictureRefusal& e) {
        EXPECT_EQ(e.GetKind(), PictureRefusal::Damaged);
        EXPECT_NE(std::string(e.what()).find("cannot unpack: Input/output error"), std::string::npos)
            << e.what();
    }
    // Its width and height stay the ones the file states: nothing re-describes it as the thumbnail.
    EXPECT_EQ(resource->GetVideoStream()->width, 3522);

    auto good = std::make_shared<RawImageResource>();
    ASSERT_TRUE(good->Load(PM_RAWTRAN_CR2));
    EXPECT_EQ(good->ExportRefusal(), "");
    EXPECT_EQ(good->ImportNote(), "");
}
