/*
 * Takes a small real PNG through decoding, caching and a chain of three effects that count their
 * runs: one doubles the size, an AI effect inverts, and another doubles again. DecodeAndStore
 * yields the source and, where the cache has one, a target with the id of the effect that made it.
 * RunEffectChain goes on from there, so the run counts show which effects were skipped. The later
 * tests hand frames straight to ExportImage and LimitPreviewSize and need no chain. The cache
 * folder is a global setting, set before each test and cleared after it.
 */
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/pipeline/player/ImageAIProcessor.h"
#include "src/pipeline/player/ImageCacheStore.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "tests/pipeline/player/StoreTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"

namespace fs = std::filesystem;
using namespace storetest;

namespace {

std::shared_ptr<cv::Mat> Pattern(int width, int height, int type) {
    auto mat = std::make_shared<cv::Mat>(height, width, type);
    cv::randu(*mat, 0, 255);
    return mat;
}

// Gives an empty Mat for a null frame, another frame type or a frame without a picture, so callers
// can check empty() or a size. Otherwise the returned header shares the frame's pixels.
cv::Mat MatOf(const std::shared_ptr<VideoFrame>& frame) {
    auto image = std::dynamic_pointer_cast<CVFrame>(frame);
    return image && image->HasMat() ? *image->GetMat() : cv::Mat();
}

class ImageAIProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        cacheFolder = temp.path + "/cache";
        Settings().SetString("STORAGED_IMAGE_PATH", cacheFolder);
        picture = *Pattern(20, 10, CV_8UC3);
        const std::string path = temp.path + "/picture.png";
        // PNG is lossless, so the decoded source can later be compared with this picture at zero
        // tolerance.
        ASSERT_TRUE(cv::imwrite(path, picture));
        cv::cvtColor(picture, picture, cv::COLOR_BGR2RGB);  // decoded pictures are R, G, B
        resource = std::make_shared<OpenCVResource>();
        ASSERT_TRUE(resource->Load(path));
        first->AssignChildIndex(1);
        second->AssignChildIndex(2);
        third->AssignChildIndex(3);
        attribute = std::make_shared<ChainAttribute>(MediaAttribute::EffectList{first, second, third});
        item = {resource, attribute, nullptr};
        info = std::make_shared<VideoUniversalInfo>();
    }
    void TearDown() override { Settings().SetString("STORAGED_IMAGE_PATH", ""); }

    testsupport::TempFolder temp;
    std::string cacheFolder;
    cv::Mat picture;
    std::shared_ptr<OpenCVResource> resource;
    std::shared_ptr<DoubleEffect> first = std::make_shared<DoubleEffect>();
    std::shared_ptr<InvertAIEffect> second = std::make_shared<InvertAIEffect>();
    std::shared_ptr<DoubleEffect> third = std::make_shared<DoubleEffect>();
    std::shared_ptr<ChainAttribute> attribute;
    RenderItem item;
    std::shared_ptr<VideoUniversalInfo> info;
    ImageCacheStore store;
};

TEST_F(ImageAIProcessorTest, FullChainRunsAndCachesTheAIOutput) {
    DecodeResult result = ImageAIProcessor::DecodeAndStore(nullptr, &store, item, false, false, true);
    ASSERT_FALSE(MatOf(result.source).empty());
    EXPECT_EQ(cv::norm(MatOf(result.source), picture, cv::NORM_INF), 0.0);
    // Pointer equality: the store holds the very frame that was returned, under the resource's id.
    EXPECT_EQ(store.FindSource(resource->GetUuid()), result.source);

    std::shared_ptr<VideoFrame> current = result.source;
    std::string resume;
    ASSERT_TRUE(ImageAIProcessor::RunEffectChain(info, &store, item, result.source, current, resume, nullptr));
    // The source is 20 wide; the first effect doubles it to 40 and the third to 80.
    EXPECT_EQ(MatOf(current).cols, 80);
    EXPECT_EQ(first->runs + second->runs + third->runs, 3);

    // The AI effect's output landed in the cache: a later change of the third effect resumes after it.
    third->value = 9;
    DecodeResult again = ImageAIProcessor::DecodeAndStore(nullptr, &store, item, false, false, true);
    EXPECT_EQ(again.cachedEffectId, second->GetId());
    cv::Mat expected;
    // Rebuilds what the first two effects make of the 20 x 10 source: doubled to 40 x 20, then
    // inverted. The third effect's doubling must not show in the cached target.
    cv::resize(MatOf(again.source), expected, cv::Size(), 2.0, 2.0, cv::INTER_NEAREST);
    cv::bitwise_not(expected, expected);
    EXPECT_EQ(cv::norm(MatOf(again.target), expected, cv::NORM_INF), 0.0);

    std::shared_ptr<VideoFrame> resumed = again.target;
    std::string resumeId = again.cachedEffectId;
    ASSERT_TRUE(ImageAIProcessor::RunEffectChain(info, &store, item, again.source, resumed, resumeId, nullptr));
    // The counts carry over from the first run, so only the third effect ran again, going from 1
    // to 2.
    EXPECT_EQ(first->runs, 1);
    EXPECT_EQ(second->runs, 1);
    EXPECT_EQ(third->runs, 2);
    // The resume id is passed by reference and comes back empty once the chain has gone past that
    // effect.
    EXPECT_TRUE(resumeId.empty());
}

TEST_F(ImageAIProcessorTest, ACachedFinalTargetIsNotDecodedForExport) {
    auto chain = std::make_shared<ChainAttribute>(MediaAttribute::EffectList{first, second});
    RenderItem aiLast{resource, chain, nullptr};
    // The AI effect ends this chain, so its stored output is already the finished picture. 40 x 20
    // is the 20 x 10 source doubled; the pixels may be random because the test only asks whether a
    // target is there.
    store.StoreTarget(aiLast, second, CVFrame::Create(Pattern(40, 20, CV_8UC3)));
    DecodeResult result = ImageAIProcessor::DecodeAndStore(nullptr, &store, aiLast, true, false, false);
    EXPECT_NE(result.target, nullptr);
    EXPECT_EQ(result.source, nullptr);  // nothing decoded
    // A preview needs its source and decodes it.
    DecodeResult preview = ImageAIProcessor::DecodeAndStore(nullptr, &store, aiLast, false, false, true);
    EXPECT_NE(preview.source, nullptr);
}

TEST_F(ImageAIProcessorTest, AnAIFailureStopsTheChainWithItsMessage) {
    second->fail = true;
    std::shared_ptr<VideoFrame> current = CVFrame::Create(Pattern(4, 4, CV_8UC3));
    std::string resume;
    std::string error;
    EXPECT_FALSE(ImageAIProcessor::RunEffectChain(info, &store, item, current, current, resume, &error));
    EXPECT_EQ(error, "model missing");
    // The first effect has run and the second has failed, so the third must not go on with a
    // picture that lacks the AI step.
    EXPECT_EQ(third->runs, 0);
    // A failed AI effect leaves nothing in the cache. The folder may not even exist, which counts
    // as empty here.
    EXPECT_TRUE(!fs::exists(cacheFolder) || fs::is_empty(cacheFolder));

    std::shared_ptr<VideoFrame> none = CVFrame::Create();
    EXPECT_FALSE(ImageAIProcessor::RunEffectChain(info, &store, item, none, none, resume, &error));
    // Still the single run of the failed chain above: a frame without a picture is refused before
    // the first effect runs.
    EXPECT_EQ(first->runs, 1);
}

TEST_F(ImageAIProcessorTest, ExportImageCopiesThePictureForTheWriters) {
    struct Case {
        int type;
        int format;
        int channels;
    };
    // The expected format number is 1 for four channels and 0 for three. A width of 7 would reveal
    // row padding, as three channels give a stride of 21 bytes, not a multiple of four.
    for (const Case& c : {Case{CV_8UC4, 1, 4}, Case{CV_8UC3, 0, 3}}) {
        auto mat = Pattern(7, 5, c.type);
        auto host = HostImage::Create(nullptr, "");
        ImageAIProcessor::ExportImage(CVFrame::Create(mat), host);
        int format = -1, width = 0, height = 0, stride = 0;
        uint8_t* pixels = nullptr;
        ASSERT_TRUE(host->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr));
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(stride, 7 * c.channels);
        EXPECT_EQ(width, 7);
        EXPECT_EQ(height, 5);
        EXPECT_EQ(0, std::memcmp(pixels, mat->data, 7 * 5 * c.channels));
    }
    auto empty = HostImage::Create(nullptr, "");
    // A frame without a picture is not an error: the host image still has to become ready.
    ImageAIProcessor::ExportImage(CVFrame::Create(), empty);
    EXPECT_TRUE(empty->IsReady());
    EXPECT_THROW(ImageAIProcessor::ExportImage(CVFrame::Create(Pattern(3, 3, CV_8UC2)), HostImage::Create(nullptr, "")),
                 std::runtime_error);
}

// The finished picture was copied into the host image the writers read, so an export held it twice
// at its peak (a 34000 x 4800 result: 490 MB more). A whole picture is now handed over: the same
// memory, kept alive by the host image after the frame is gone and marked as held (a reference
// count above one, which the super-resolution cache reads before reusing a picture); a picture cut
// from a larger one is still copied into packed rows.
TEST_F(ImageAIProcessorTest, ExportImageHandsAWholePictureOverWithoutACopy) {
    for (const int type : {CV_8UC3, CV_8UC4}) {
        SCOPED_TRACE(type);
        auto mat = Pattern(9, 6, type);
        // A deep copy for the comparison below, since mat is dropped before the exported pixels
        // are read.
        const cv::Mat expected = mat->clone();
        const uint8_t* memory = mat->data;
        auto host = HostImage::Create(nullptr, "");
        {
            // The frame ends with this block, so the reference count read afterwards cannot
            // include one of its own.
            auto frame = CVFrame::Create(mat);
            ImageAIProcessor::ExportImage(frame, host);
        }
        ASSERT_NE(mat->u, nullptr);
        // Adding zero reads the count atomically. The Mat held here accounts for one reference, so
        // two or more means the host image holds the memory too.
        EXPECT_GE(CV_XADD(&mat->u->refcount, 0), 2) << "the host image does not hold the picture";
        mat.reset();  // the frame and its picture are gone; the host image keeps the memory
        int format = -1, width = 0, height = 0, stride = 0;
        uint8_t* pixels = nullptr;
        ASSERT_TRUE(host->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr));
        EXPECT_EQ(pixels, memory) << "the picture was copied";
        EXPECT_EQ(stride, 9 * expected.channels());
        EXPECT_EQ(0, std::memcmp(pixels, expected.data, expected.total() * expected.elemSize()));
    }
    // A window of a larger picture: packed rows of its own pixels.
    auto whole = Pattern(16, 12, CV_8UC3);
    // The window shares the larger picture's memory: its rows are 24 bytes long (8 x 3) but start
    // 48 bytes apart (16 x 3), so the memory cannot be handed over as packed rows.
    auto window = std::make_shared<cv::Mat>((*whole)(cv::Rect(3, 2, 8, 5)));
    ASSERT_FALSE(window->isContinuous());
    auto host = HostImage::Create(nullptr, "");
    ImageAIProcessor::ExportImage(CVFrame::Create(window), host);
    int format = -1, width = 0, height = 0, stride = 0;
    uint8_t* pixels = nullptr;
    ASSERT_TRUE(host->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr));
    EXPECT_EQ(stride, 8 * 3);
    ASSERT_EQ(width, 8);
    ASSERT_EQ(height, 5);
    // Compared row by row because the strides differ: 24 bytes in the export, 48 in the window.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(0, std::memcmp(pixels + row * stride, window->ptr(row), 8 * 3)) << "row " << row;
}

TEST_F(ImageAIProcessorTest, PreviewFramesAreLimitedTo4096) {
    struct Case {
        int width, height, outWidth, outHeight;
    };
    // The longer side comes down to 4096 and the other follows, rounded down: 3000 x 4096 / 5000 =
    // 2457.6 gives 2457. At 4095 the size stays as it is.
    for (const Case& c : {Case{5000, 3000, 4096, 2457}, Case{4095, 100, 4095, 100}}) {
        DecodeResult result;
        // The pixels are left unset, as only the sizes are compared.
        result.source = CVFrame::Create(std::make_shared<cv::Mat>(c.height, c.width, CV_8UC1));
        result.target = CVFrame::Create(std::make_shared<cv::Mat>(c.height, c.width, CV_8UC1));
        ImageAIProcessor::LimitPreviewSize(false, result);
        EXPECT_EQ(MatOf(result.source).size(), cv::Size(c.outWidth, c.outHeight));
        EXPECT_EQ(MatOf(result.target).size(), cv::Size(c.outWidth, c.outHeight));
    }
}

}  // namespace
