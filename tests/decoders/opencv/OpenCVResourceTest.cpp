// The OpenCV still-image resource on files the fixture script wrote: channel and depth
// normalisation, EXIF orientation, previews, the other formats, JSON and the ICC profile.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/FileSizeKey.h"
#include "src/model/effectmodel/PictureRefusal.h"
#include "src/decoders/opencv/OpenCVDecoding.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/decoders/opencv/OpenCVStream.h"
#include "tests/decoders/opencv/OpenCVTestSupport.h"
#include "tests/decoders/image/StillImageTestSupport.h"
#include "src/foundation/utils/Serialization.h"

using namespace stilltest;

namespace {

// Returns finished text rather than a JSON value, so nothing a caller keeps depends on the local
// document; the tests parse the text back into documents of their own.
std::string Write(SerializationBase& object) {
    rapidjson::Document document;
    return JsonToString(object.Serialize(document));
}

}  // namespace

TEST(OpenCVResource, LoadDescribesThePictureAndAnswersAsAStillImage) {
    auto resource = Open("plain.jpg");
    EXPECT_EQ(resource->GetTitle(), "plain");
    EXPECT_EQ(resource->GetType(), 2);
    EXPECT_EQ(resource->GetPath(), Fixture("plain.jpg"));
    // The identifier is the key built from the path and the file's size, so a test can recompute
    // it without loading the picture.
    EXPECT_EQ(resource->GetUuid(), MakeFileSizeKey(Fixture("plain.jpg")));
    EXPECT_EQ(resource->GetDuration(), TimeKey(0.0));
    EXPECT_TRUE(resource->HasVideo());
    EXPECT_FALSE(resource->HasAudio());
    EXPECT_FALSE(resource->HasText());
    EXPECT_FALSE(resource->HasVideoAndAudio());
    EXPECT_FALSE(resource->IsCompatibleWith(resource));
    // Refused even though the path is the one already loaded: a still picture has no position to
    // load from.
    EXPECT_FALSE(resource->LoadFrom(Fixture("plain.jpg"), TimeKey(0.0)));
    EXPECT_FALSE(resource->GetAudioStream());
    EXPECT_FALSE(resource->CreateDecoder());
    EXPECT_FALSE(resource->CreateFileHandle(0));
    EXPECT_FALSE(resource->CreateVideoBlock(TimeKey(1.0), false, false));
    // Stops the test on a wrong count, because element 0 is read below.
    ASSERT_EQ(resource->GetStreams().size(), 1u);

    auto stream = std::dynamic_pointer_cast<OpenCVStream>(resource->GetVideoStream());
    ASSERT_TRUE(stream);
    EXPECT_EQ(resource->GetStreams()[0], resource->GetVideoStream());
    EXPECT_EQ(stream->width, 80);
    EXPECT_EQ(stream->height, 60);
    EXPECT_EQ(stream->Channels(), 3);
    EXPECT_EQ(stream->GetChannelCount(), 3);
    EXPECT_FALSE(stream->alpha);
    EXPECT_TRUE(stream->isStatic);
    EXPECT_TRUE(stream->vflip);
    EXPECT_EQ(stream->index, 0);
    // Time base and frame rate are reciprocals, 1/25 and 25/1, so one frame lasts one tick of 0.04
    // s, although the resource's own duration is 0.
    EXPECT_EQ(stream->timebase.num, 1);
    EXPECT_EQ(stream->timebase.den, 25);
    EXPECT_EQ(stream->framerate.num, 25);
    EXPECT_EQ(stream->framerate.den, 1);
    EXPECT_FALSE(stream->IsDecoderStream());
    EXPECT_FALSE(stream->colorParams);
    // The stream must lead back to the very resource that holds it, not to an equal copy.
    EXPECT_EQ(stream->GetResource(), resource);
}

TEST(OpenCVResource, GreyBecomesThreeEqualChannels) {
    auto resource = Open("grey.png");
    EXPECT_EQ(resource->GetStillImageStream()->Channels(), 3);
    EXPECT_FALSE(resource->GetVideoStream()->alpha);
    const cv::Mat picture = Decode(resource);
    ASSERT_EQ(picture.type(), CV_8UC3);
    // Column x of the fixture holds grey x * 4, so x = 10 gives {40, 40, 40} and x = 63 gives
    // {252, 252, 252}. The round parentheses make three equal elements; braces would make a
    // two-element list.
    for (int x : {0, 10, 63}) EXPECT_EQ(Pixel(picture, x, 5), std::vector<int>(3, x * 4)) << x;
}

TEST(OpenCVResource, AlphaPicturesKeepRgbaOrderInPreviewAndFrame) {
    auto resource = Open("rgba.png");
    EXPECT_EQ(resource->GetStillImageStream()->Channels(), 4);
    EXPECT_TRUE(resource->GetVideoStream()->alpha);
    const cv::Mat preview = PreviewPixels(resource->GetHostImage());
    ASSERT_FALSE(preview.empty());
    // The four samples all differ, so a swap of red and blue would show as {50, 100, 200, 128},
    // and colour multiplied by alpha would show as about {100, 50, 25, 128}. The outer parentheses
    // keep the macro from splitting the list at its commas.
    EXPECT_EQ(Pixel(preview, 10, 10), (std::vector<int>{200, 100, 50, 128}));
    const cv::Mat picture = Decode(resource);
    ASSERT_EQ(picture.type(), CV_8UC4);
    EXPECT_EQ(Pixel(picture, 3, 3), (std::vector<int>{200, 100, 50, 128}));
}

// Grey with alpha would reach the host image as two channels labelled four; it becomes R, G, B, A.
TEST(OpenCVResource, GreyWithAlphaBecomesRgba) {
    for (const char* name : {"grey_alpha.png"}) {
        auto resource = Open(name);
        EXPECT_EQ(resource->GetStillImageStream()->Channels(), 4) << name;
        EXPECT_TRUE(resource->GetVideoStream()->alpha) << name;
        const cv::Mat preview = PreviewPixels(resource->GetHostImage());
        ASSERT_EQ(preview.cols, 266) << name;
        const cv::Mat picture = Decode(resource);
        ASSERT_EQ(picture.type(), CV_8UC4) << name;
        // The single grey value 40 is repeated for red, green and blue, and the alpha 77 moves
        // from second to fourth place unscaled.
        EXPECT_EQ(Pixel(picture, 10, 2), (std::vector<int>{40, 40, 40, 77})) << name;
    }
}

TEST(OpenCVResource, DeepSamplesAreScaledToEightBitsWithAWarning) {
    struct Case {
        const char* name;
        // OpenCV's depth code as it appears in the warning: 2 is unsigned 16-bit, 4 is signed
        // 32-bit and 5 is 32-bit float.
        int depth;
        // Expected R, G, B one pixel in from the left edge, and below it the same for the right
        // edge. The two differ just for the signed file, whose right side is negative.
        std::vector<int> left;
        std::vector<int> right;
    };
    const Case cases[] = {
        {"deep16.png", 2, {255, 255, 255}, {255, 255, 255}},
        {"deep16_rgb.png", 2, {255, 128, 0}, {255, 128, 0}},
        {"float32.tif", 5, {255, 128, 0}, {255, 128, 0}},
        // 32-bit integers scale by 255/2^31; negative samples become 0.
        {"int32.tif", 4, {255, 255, 255}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Must exist before the file is opened, since the warning is looked for before the full
        // decode. A new capture for each file keeps one file's warning from satisfying the check
        // for the next.
        LogCapture log;
        auto resource = Open(c.name);
        const std::string warning =
            "Decode Image(" + Fixture(c.name) + ") Not Support Depth: " + std::to_string(c.depth);
        EXPECT_TRUE(log.Has(warning)) << c.name;
        const cv::Mat picture = Decode(resource);
        ASSERT_EQ(picture.type(), CV_8UC3) << c.name;
        // A tolerance of one byte step absorbs rounding: half of full scale is 127.5, which may
        // land on either neighbour.
        EXPECT_TRUE(PixelNear(picture, 1, 1, c.left, 1)) << c.name;
        EXPECT_TRUE(PixelNear(picture, picture.cols - 2, 1, c.right, 1)) << c.name;
    }
}

TEST(OpenCVResource, ExifOrientationSixTurnsTheDecodedPictureOnly) {
    auto resource = Open("rot6.jpg");
    auto stream = resource->GetVideoStream();
    // Width and height are those stored in the file; the turn is carried separately in rotate, so
    // code that lays out the picture must apply both.
    EXPECT_EQ(stream->width, 4000);
    EXPECT_EQ(stream->height, 3000);
    EXPECT_EQ(stream->rotate, 90);
    // Starts at a value no orientation gives, so the check below fails if the helper never writes
    // it.
    int rotation = -1;
    const cv::Mat preview = PreviewPixels(resource->GetHostImage(), &rotation);
    // The box is 300 by 200 and the height limits the scale: 200 / 3000 * 4000 = 266.67, cut down
    // to 266 rather than rounded up.
    EXPECT_EQ(preview.cols, 266);
    EXPECT_EQ(preview.rows, 200);
    EXPECT_EQ(rotation, 90);
    // The preview itself is not turned: red stays top left.
    EXPECT_TRUE(PixelNear(preview, 5, 5, {220, 30, 30, 255}, 12));

    const cv::Mat picture = Decode(resource);
    // The sides are swapped by the quarter turn. This has to hold before the reads below, since
    // row 3900 exists only in the turned picture.
    ASSERT_EQ(picture.cols, 3000);
    ASSERT_EQ(picture.rows, 4000);
    // Turned a quarter clockwise: blue (was bottom left) top left, red top right, white bottom
    // left, green bottom right; R, G, B order.
    EXPECT_TRUE(PixelNear(picture, 100, 100, {40, 50, 210}, 12));
    // A stored pixel (x, y) lands at (2999 - y, x), so this one comes from stored (100, 99), in
    // the red top left corner. The tolerance of 12 allows for JPEG loss.
    EXPECT_TRUE(PixelNear(picture, 2900, 100, {220, 30, 30}, 12));
    EXPECT_TRUE(PixelNear(picture, 100, 3900, {240, 240, 240}, 12));
    EXPECT_TRUE(PixelNear(picture, 2900, 3900, {30, 200, 40}, 12));
    // The stream keeps the stored size.
    EXPECT_EQ(stream->width, 4000);
}

TEST(OpenCVResource, PreviewIsAlwaysFittedToThreeHundredByTwoHundred) {
    struct Case {
        const char* name;
        int width;
        int height;
    };
    // The smaller of 300 / width and 200 / height is the scale, and small pictures are enlarged
    // too: 100x50 has 3 and 4, takes 3 and becomes 300x150. For 1x3000 the scale is 1/15, which
    // would leave a width of 0.07, so the width is held at one pixel.
    const Case cases[] = {{"size_100x50.png", 300, 150},
                          {"size_4000x1000.png", 300, 75},
                          {"size_1000x4000.png", 50, 200},
                          {"size_1x3000.png", 1, 200}};
    for (const Case& c : cases) {
        auto resource = Open(c.name);
        const cv::Mat preview = PreviewPixels(resource->GetHostImage());
        EXPECT_EQ(preview.cols, c.width) << c.name;
        EXPECT_EQ(preview.rows, c.height) << c.name;
        // Pixel (0, 0) is used because the narrowest preview has a single column. The fourth value
        // is the alpha of an opaque pixel.
        EXPECT_TRUE(PixelNear(preview, 0, 0, {10, 120, 230, 255}, 1)) << c.name;
    }
}

TEST(OpenCVResource, OtherFormatsDecode) {
    for (const char* name : {"quads.webp", "quads.tif", "quads.bmp", "quads.jp2"}) {
        auto resource = Open(name);
        const cv::Mat picture = Decode(resource);
        ASSERT_EQ(picture.cols, 80) << name;
        ASSERT_EQ(picture.rows, 60) << name;
        EXPECT_TRUE(PixelNear(picture, 5, 5, {220, 30, 30}, 2)) << name;
        // Top left is red and bottom left is blue, so this pair of reads catches both a picture
        // flipped top to bottom and one with red and blue exchanged.
        EXPECT_TRUE(PixelNear(picture, 5, 55, {40, 50, 210}, 2)) << name;
    }
}

TEST(OpenCVResource, SecondOpenOnOneStreamGivesNoPreview) {
    auto resource = Open("plain.jpg");
    // Load has already opened this stream, so another Open returns nothing even for the same path.
    EXPECT_FALSE(resource->GetStillImageStream()->Open(Fixture("plain.jpg")));
    // A stream without a resource shows that the refusal comes from the stream's own mOpened
    // state: the first Open succeeds and sets it, the second is turned away.
    OpenCVStream fresh;
    EXPECT_TRUE(fresh.Open(Fixture("plain.jpg")));
    EXPECT_TRUE(fresh.mOpened);
    EXPECT_FALSE(fresh.Open(Fixture("plain.jpg")));
}

TEST(OpenCVResource, IccProfileGivesColourParameters) {
    for (const char* name : {"icc.png", "icc.jpg"}) {
        auto resource = Open(name);
        // The reference points into the stream, which stays alive because the resource holds it
        // for the whole loop body.
        const auto& params = resource->GetVideoStream()->colorParams;
        ASSERT_TRUE(params) << name;
        EXPECT_TRUE(params->hasPrimaries) << name;
        // sRGB red and blue primaries (adapted to the profile's white): x about 0.64 and 0.15.
        const double redX = RationalToValueKey(params->displayPrimaries[0]).value;
        const double blueX = RationalToValueKey(params->displayPrimaries[4]).value;
        EXPECT_NEAR(redX, 0.64, 0.02) << name;
        EXPECT_NEAR(blueX, 0.15, 0.02) << name;
    }
}

TEST(OpenCVResource, JsonRoundTripKeepsResourceAndStream) {
    auto resource = Open("rgba.png");
    const std::string text = Write(*resource);
    rapidjson::Document document;
    ASSERT_TRUE(ParseJson(text.c_str(), document));
    // Needed before the indexing below, because rapidjson asserts when a missing member is read by
    // name.
    ASSERT_TRUE(document.HasMember("stream"));
    EXPECT_EQ(document["stream"]["mChannels"].GetInt(), 4);

    auto restored = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(restored->Unserialize(document));
    auto stream = restored->GetStillImageStream();
    ASSERT_TRUE(stream);
    // Set by Unserialize alone; nothing has called Load or Open on the restored resource.
    EXPECT_TRUE(stream->mOpened);
    EXPECT_EQ(stream->Channels(), 4);
    EXPECT_EQ(stream->width, 64);
    // Written again, the restored resource gives the same members (the stream adds an empty
    // key-time list once read).
    rapidjson::Document again;
    ASSERT_TRUE(ParseJson(Write(*restored).c_str(), again));
    // Members are compared one at a time by value, since the two documents as a whole are not
    // equal.
    for (const char* key : {"type", "uuid", "title", "path", "duration"})
        EXPECT_EQ(again[key], document[key]) << key;
    for (const char* key : {"iWidth", "iHeight", "iRotate", "bAlpha", "bStatic", "mChannels", "timebase"}) {
        EXPECT_EQ(again["stream"][key], document["stream"][key]) << key;
    }
    // A stream read from JSON counts as opened.
    EXPECT_FALSE(stream->Open(Fixture("rgba.png")));
}

TEST(OpenCVResource, JsonWithoutStreamOrChannelsIsRefusedWithItsText) {
    auto resource = Open("plain.jpg");
    rapidjson::Document document;
    ASSERT_TRUE(ParseJson(Write(*resource).c_str(), document));

    rapidjson::Document withoutStream;
    // A deep copy with its own allocator, so that removing the stream here leaves the first
    // document whole for the second half of the test.
    withoutStream.CopyFrom(document, withoutStream.GetAllocator());
    withoutStream.RemoveMember("stream");
    try {
        std::make_shared<OpenCVResource>()->Unserialize(withoutStream);
        // Reached only when Unserialize returns normally; a false result would not do, the refusal
        // has to be an exception.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "OpenCVResource unserialize with none stream.");
    }

    // The stream object is present but incomplete, so this time the error comes from the stream
    // and carries the stream's text.
    document["stream"].RemoveMember("mChannels");
    try {
        std::make_shared<OpenCVResource>()->Unserialize(document);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "OpenCVStream::Unserialize");
    }
}

// A resource that never loaded writes the resource members only; reading that back is refused
// with the missing-stream text, never a crash.
TEST(OpenCVResource, ResourceWithoutStreamWritesResourceMembersOnly) {
    auto empty = std::make_shared<OpenCVResource>();
    empty->SetType(2);
    empty->SetUuid("U");
    const std::string text = Write(*empty);
    rapidjson::Document document;
    ASSERT_TRUE(ParseJson(text.c_str(), document));
    EXPECT_FALSE(document.HasMember("stream"));
    EXPECT_THROW(std::make_shared<OpenCVResource>()->Unserialize(document), std::runtime_error);
    // Decoding without a stream gives an empty pointer, whereas reading the JSON back throws;
    // callers must handle both forms.
    EXPECT_FALSE(OpenCVResource::DecodeImage(empty));
}

// The file's state at import travels with the saved list: a list reopened still refuses a file
// changed since (size, time or another file in its place), while a list saved without that state
// (an earlier version's) is not compared, and neither is a file left as it was.
TEST(OpenCVResource, TheFileStateAtImportIsSavedAndAChangeIsRefused) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("pm-opencv-stamp-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string copy = (folder / "copy.png").string();
    // Overwriting matters because a failed ASSERT leaves the test before the folder is removed,
    // and a later run may get the same process id.
    fs::copy_file(Fixture("grey.png"), copy, fs::copy_options::overwrite_existing);
    auto resource = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(resource->Load(copy));
    rapidjson::Document document;
    ASSERT_TRUE(ParseJson(Write(*resource).c_str(), document));
    ASSERT_TRUE(document.HasMember("file"));
    EXPECT_EQ(document["file"]["size"].GetInt64(), static_cast<int64_t>(fs::file_size(copy)));
    auto restored = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(restored->Unserialize(document));
    EXPECT_NO_THROW(restored->CheckUnchanged());
    // The restored resource holds no pixels from the JSON, so this also shows that the saved path
    // is enough to decode from.
    EXPECT_TRUE(OpenCVResource::DecodeImage(restored));

    rapidjson::Document older;
    older.CopyFrom(document, older.GetAllocator());
    older.RemoveMember("file");
    auto fromOlder = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(fromOlder->Unserialize(older));
    rapidjson::Document malformed;
    malformed.CopyFrom(document, malformed.GetAllocator());
    // A size of the wrong type counts as no saved state: reading still succeeds, and the later
    // check has nothing to compare.
    malformed["file"]["size"].SetString("many");
    auto fromMalformed = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(fromMalformed->Unserialize(malformed));

    // Moves the modification time by three seconds and leaves size and content alone, so the time
    // is the one difference the check can report.
    fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::seconds(3));
    // Both routes are checked: the state taken by Load and the state read back from JSON.
    for (const auto& changed : {resource, restored}) {
        try {
            changed->CheckUnchanged();
            ADD_FAILURE() << "a touched file passed";
        } catch (const PictureRefusal& e) {
            EXPECT_EQ(e.GetKind(), PictureRefusal::Changed);
            EXPECT_EQ(e.Path(), copy);
            EXPECT_STREQ(e.what(), "the file has changed since it was added (its modification time)");
        }
    }
    // The same touched file passes here, because these two resources carry no usable state from
    // import.
    EXPECT_NO_THROW(fromOlder->CheckUnchanged());
    EXPECT_NO_THROW(fromMalformed->CheckUnchanged());
    fs::remove_all(folder);
}

TEST(OpenCVResource, UuidFollowsPathAndSize) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("pm-opencv-uuid-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string copy = (folder / "copy.png").string();
    fs::copy_file(Fixture("grey.png"), copy, fs::copy_options::overwrite_existing);
    const std::string first = Open("grey.png")->GetUuid();
    auto a = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(a->Load(copy));
    auto b = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(b->Load(copy));
    EXPECT_EQ(a->GetUuid(), b->GetUuid());
    // The bytes and the size equal the fixture's, so the path alone makes the identifiers differ.
    EXPECT_NE(a->GetUuid(), first);
    // Names differing only in letter case are different files here.
    const std::string upper = (folder / "COPY.png").string();
    // Relies on a file system that tells letter case apart; elsewhere both names would mean one
    // file.
    fs::copy_file(Fixture("grey.png"), upper, fs::copy_options::overwrite_existing);
    auto cased = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(cased->Load(upper));
    EXPECT_NE(cased->GetUuid(), a->GetUuid());
    {
        // Adds 14 bytes after the PNG's end marker, which changes the size while the picture still
        // loads. The enclosing block closes the stream, so the bytes are on disk before the next
        // Load.
        std::ofstream grow(copy, std::ios::app | std::ios::binary);
        grow << "trailing bytes";
    }
    auto c = std::make_shared<OpenCVResource>();
    ASSERT_TRUE(c->Load(copy));
    EXPECT_NE(c->GetUuid(), a->GetUuid());
    fs::remove_all(folder);
}

TEST(OpenCVDecoding, RefusesEmptyPathAndUndecodableBytes) {
    LogCapture log;
    EXPECT_FALSE(OpenCVDecodeWithPath(""));
    EXPECT_TRUE(log.Has("OpenCV Decode Failed: None filepath."));
    EXPECT_FALSE(OpenCVDecodeBuffer({}, ""));
    // The bytes match no image signature. The path names no existing file and turns up in the log
    // message.
    EXPECT_FALSE(OpenCVDecodeBuffer(std::vector<uint8_t>{1, 2, 3, 4}, "/no/such/file.png"));
    EXPECT_TRUE(log.Has("OpenCV Decode Failed: Found None File, /no/such/file.png"));
}

// OpenCV hands some files over as two channels (grey and alpha); they leave as R, G, B, A.
TEST(OpenCVDecoding, TwoChannelPicturesBecomeRgba) {
    const std::string header =
        "P7\nWIDTH 3\nHEIGHT 2\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    // Pixel i, counted row by row, gets grey 40 * i and alpha 200 - i, so each pixel can be told
    // from the others.
    for (int i = 0; i < 6; ++i) {
        bytes.push_back(static_cast<uint8_t>(40 * i));
        bytes.push_back(static_cast<uint8_t>(200 - i));
    }
    const cv::Mat raw =
        cv::imdecode(cv::Mat(1, static_cast<int>(bytes.size()), CV_8UC1, bytes.data()), cv::IMREAD_UNCHANGED);
    // Establishes that OpenCV itself yields two channels here; without that the conversion to four
    // would not be exercised.
    ASSERT_EQ(raw.channels(), 2);
    auto picture = OpenCVDecodeBuffer(bytes, "grey-alpha.pam");
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->type(), CV_8UC4);
    // Column 2 of row 1 is pixel 1 * 3 + 2 = 5: grey 40 * 5 = 200 and alpha 200 - 5 = 195.
    EXPECT_EQ(Pixel(*picture, 2, 1), (std::vector<int>{200, 200, 200, 195}));
}

// OpenCV recognises more formats by their content than this decoder claims, and decodes some of
// them (Radiance HDR here) through a temporary file; such content is refused.
TEST(OpenCVDecoding, RefusesContentOfFormatsItDoesNotClaim) {
    const std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n";
    std::vector<uint8_t> bytes(hdr.begin(), hdr.end());
    // Two pixels of four bytes each, matching the 1 by 2 size in the header.
    for (int i = 0; i < 8; ++i) bytes.push_back(128);
    // OpenCV must be able to decode these bytes, otherwise the refusal below would prove only that
    // they are broken.
    ASSERT_FALSE(
        cv::imdecode(cv::Mat(1, static_cast<int>(bytes.size()), CV_8UC1, bytes.data()), cv::IMREAD_UNCHANGED)
            .empty());
    LogCapture log;
    EXPECT_FALSE(OpenCVDecodeBuffer(bytes, "/no/such/radiance.png"));
}

TEST(OpenCVDecoding, To8BitScalesByDepth) {
    struct Case {
        int type;
        double value;
        int expected;
    };
    // Unsigned 16-bit 32768 * 255 / 65535 is just over 127.5 and gives 128; 32-bit 2^30 * 255 /
    // 2^31 is 127.5 and gives 128 as well. Floats count 1.0 as full scale, so 2.0 is clipped to
    // 255. Negative samples become 0, and signed 8-bit values keep their number, 100 staying 100.
    const Case cases[] = {{CV_16UC1, 65535, 255},        {CV_16UC1, 32768, 128}, {CV_16SC1, -4, 0},
                          {CV_32SC1, 1073741824.0, 128}, {CV_32SC1, -7, 0},      {CV_32FC1, 0.5, 128},
                          {CV_64FC1, 2.0, 255},          {CV_16FC1, 1.0, 255},   {CV_8SC1, 100, 100}};
    for (const Case& c : cases) {
        cv::Mat source(2, 2, c.type);
        if (c.type == CV_16FC1) {
            // Half-float samples are made by converting a float matrix, which leaves source with
            // the type CV_16FC1.
            cv::Mat(2, 2, CV_32FC1, cv::Scalar(c.value)).convertTo(source, CV_16F);
        } else {
            source.setTo(cv::Scalar(c.value));
        }
        auto converted = OpenCVTo8Bit(std::make_shared<cv::Mat>(source));
        // Has to hold before the read below, since at<uint8_t> is valid only for a matrix of
        // single bytes.
        ASSERT_EQ(converted->type(), CV_8UC1) << c.type;
        EXPECT_EQ(converted->at<uint8_t>(1, 1), c.expected) << c.type << " " << c.value;
    }
}
