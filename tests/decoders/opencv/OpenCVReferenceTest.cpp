// The common-format decoder against independent readers on files the fixture script wrote:
// orientation against PIL's ImageOps.exif_transpose (all eight values, JPEG and TIFF in strips and
// tiles), alpha against tifffile and PIL, CMYK against PIL, and pictures whose header states more
// pixels than the budget.

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/PictureRefusal.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/decoders/opencv/OpenCVDecoderPlugin.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/decoders/opencv/OpenCVStream.h"
#include "tests/decoders/opencv/OpenCVTestSupport.h"
#include "tests/decoders/image/StillImageTestSupport.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

using namespace stilltest;

namespace {

int Degrees(int orientation) {
    static const int turns[] = {0, 0, 0, 180, 180, 270, 90, 90, 270};
    return turns[orientation];
}

// The preview as the image list shows it: turned by the rotation it carries.
cv::Mat UprightPreview(const std::shared_ptr<OpenCVResource>& resource) {
    int rotation = 0;
    cv::Mat preview = PreviewPixels(resource->GetHostImage(), &rotation);
    if (rotation == 90) cv::rotate(preview, preview, cv::ROTATE_90_CLOCKWISE);
    if (rotation == 180) cv::rotate(preview, preview, cv::ROTATE_180);
    if (rotation == 270) cv::rotate(preview, preview, cv::ROTATE_90_COUNTERCLOCKWISE);
    cv::cvtColor(preview, preview, cv::COLOR_RGBA2RGB);
    return preview;
}

// Each orientation: the stream keeps the stored size and says how to turn it, the decoded picture
// is PIL's upright one, and the preview with its rotation shows the same picture.
void CheckOrientation(const std::string& name, int orientation, int tolerance) {
    SCOPED_TRACE(name);
    auto resource = Open(name);
    auto stream = resource->GetStillImageStream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->width, 96);
    EXPECT_EQ(stream->height, 64);
    EXPECT_EQ(stream->mOrientation, orientation);
    EXPECT_EQ(stream->rotate, Degrees(orientation));
    const PairF display = stream->GetDisplaySize();
    EXPECT_EQ(display, orientation >= 5 ? PairF(64, 96) : PairF(96, 64));

    const cv::Mat expected = Reference(name);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(PicturesNear(Decode(resource), expected, tolerance, "decoded"));
    // The stream still describes the stored picture after a decode.
    EXPECT_EQ(stream->width, 96);

    const cv::Mat preview = UprightPreview(resource);
    cv::Mat small;
    cv::resize(expected, small, preview.size(), 0.0, 0.0, cv::INTER_LINEAR);
    cv::Mat difference;
    cv::absdiff(preview, small, difference);
    EXPECT_LT(cv::mean(difference.reshape(1))[0], 10.0) << "preview differs from the upright picture";
}

}  // namespace

// Mirrored orientations (2, 4, 5, 7) were ignored, so a portrait stored with 5 or 7 came out
// landscape and mirrored.
TEST(OpenCVOrientation, JpegMatchesPilForAllEight) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        CheckOrientation("orient_" + std::to_string(orientation) + ".jpg", orientation, 1);
    }
}

// OpenCV's TIFF reader turned the picture itself and the EXIF orientation turned it again (and
// its tiled path turned some values wrongly): the picture is now read as stored and turned once.
TEST(OpenCVOrientation, TiffTurnsOnceInStripsAndTiles) {
    for (const char* kind : {"strip", "tiled"}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            CheckOrientation(std::string("orient_") + kind + "_" + std::to_string(orientation) + ".tif",
                             orientation, 0);
        }
    }
}

// A saved list from before the orientation was kept gives the unmirrored orientation of its
// turn; a saved orientation comes back as it was.
TEST(OpenCVOrientation, SavedListsKeepTheOrientation) {
    auto resource = Open("orient_7.jpg");
    rapidjson::Document document;
    const std::string text = [&] {
        rapidjson::Document d;
        return JsonToString(resource->Serialize(d));
    }();
    ASSERT_TRUE(ParseJson(text.c_str(), document));
    EXPECT_EQ(document["stream"]["mOrientation"].GetInt(), 7);
    auto restored = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(restored->Unserialize(document));
    EXPECT_EQ(restored->GetStillImageStream()->mOrientation, 7);
    EXPECT_TRUE(PicturesNear(Decode(restored), Reference("orient_7.jpg"), 1, "restored"));

    document["stream"].RemoveMember("mOrientation");
    auto older = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(older->Unserialize(document));
    EXPECT_EQ(older->GetStillImageStream()->mOrientation, 6);

    document["stream"].AddMember("mOrientation", 9, document.GetAllocator());
    EXPECT_THROW(std::make_shared<OpenCVResource>()->Unserialize(document), SerializationException);
}

// RGBA TIFFs with unassociated alpha came out premultiplied (half-transparent pixels darkened):
// the samples tifffile reads are what the decoder gives.
TEST(OpenCVTiff, StraightAlphaStaysStraightAndPremultipliedIsMadeStraight) {
    auto straight = Open("alpha_straight.tif");
    EXPECT_EQ(straight->GetStillImageStream()->Channels(), 4);
    EXPECT_TRUE(straight->GetVideoStream()->alpha);
    EXPECT_TRUE(PicturesNear(Decode(straight), Reference("alpha_straight.tif"), 0, "straight"));

    auto premultiplied = Open("alpha_premultiplied.tif");
    EXPECT_TRUE(
        PicturesNear(Decode(premultiplied), Reference("alpha_premultiplied.tif"), 1, "premultiplied"));
}

// A CMYK TIFF was reported as four channels with alpha; it is opaque R, G, B as PIL converts it.
TEST(OpenCVTiff, CmykIsOpaqueRgb) {
    auto resource = Open("cmyk.tif");
    EXPECT_EQ(resource->GetStillImageStream()->Channels(), 3);
    EXPECT_FALSE(resource->GetVideoStream()->alpha);
    EXPECT_TRUE(PicturesNear(Decode(resource), Reference("cmyk.tif"), 1, "cmyk"));
}

// A 633-byte JPEG whose header claims 30000 x 30000 took over a minute and 5 GB; every format's
// header is read first and a picture above the budget is refused before decoding.
TEST(OpenCVBudget, PicturesAboveTheBudgetAreRefusedFromTheirHeader) {
    struct Case {
        const char* name;
        int64_t width;
        int64_t height;
    };
    const Case cases[] = {{"bomb.jpg", 30000, 30000},
                          {"bomb.png", 20000, 20000},
                          {"bomb.tif", 30000, 30000},
                          {"bomb.bmp", 30000, 30000},
                          {"bomb.webp", 16383, 16383}};
    OpenCVDecoderPlugin plugin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        try {
            plugin.OpenResource(Fixture(c.name));
            ADD_FAILURE() << "opened";
        } catch (const PictureRefusal& e) {
            EXPECT_EQ(e.GetKind(), PictureRefusal::TooLarge);
            EXPECT_EQ(e.Width(), c.width);
            EXPECT_EQ(e.Height(), c.height);
            EXPECT_EQ(std::string(e.what()), PixelBudget::Describe(c.width, c.height));
        }
        EXPECT_EQ(log.Count(LOGLEVEL_WARN, "Picture refused before decoding"), 1) << log.All();
    }
    // The processing road refuses it as well (the file changed after it was added): no picture.
    auto resource = Open("plain.jpg");
    resource->SetPath(Fixture("bomb.jpg"));
    LogCapture log;
    EXPECT_FALSE(OpenCVResource::DecodeImage(resource));
    EXPECT_EQ(log.Count(LOGLEVEL_ERROR, "OpenCV Decode failed, " + Fixture("bomb.jpg")), 1) << log.All();
}

// A large JPEG's preview comes from a reduced decode of the same picture: same look, same size.
TEST(OpenCVPreview, ReducedJpegPreviewMatchesTheWholePicture) {
    auto resource = Open("rot6.jpg");
    const cv::Mat preview = PreviewPixels(resource->GetHostImage());
    ASSERT_EQ(preview.cols, 266);
    ASSERT_EQ(preview.rows, 200);
    // The stream describes the whole picture, not the reduced one.
    EXPECT_EQ(resource->GetVideoStream()->width, 4000);
    EXPECT_EQ(resource->GetVideoStream()->height, 3000);
    for (const auto& [x, y, colour] : {std::tuple{30, 30, std::vector<int>{220, 30, 30, 255}},
                                       std::tuple{230, 30, std::vector<int>{30, 200, 40, 255}},
                                       std::tuple{30, 170, std::vector<int>{40, 50, 210, 255}},
                                       std::tuple{230, 170, std::vector<int>{240, 240, 240, 255}}}) {
        EXPECT_TRUE(PixelNear(preview, x, y, colour, 6));
    }
}
