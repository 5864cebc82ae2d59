/*
 * Checks the stream records without opening a media file: metadata, side data, packets and frames
 * are built by hand and passed in. The first group covers the rotation read from metadata entries
 * or a display matrix. The next covers what a video record takes from its first packet and first
 * frame, where values found there refine the colour data already stored. The last covers the JSON
 * form, in which a record must survive a round trip and a failed read must leave the target as it
 * was.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
}

#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/FFmpegAudioStream.h"
#include "src/decoders/ffmpeg/FFmpegColorParameter.h"
#include "src/decoders/ffmpeg/FFmpegTextStream.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/StreamSideData.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// Owns a dictionary that av_dict_set allocates on the first Set and that is freed at the end of
// the scope. It must not be copied, because both copies would free the same dictionary.
struct DictionaryHolder {
    AVDictionary* dictionary = nullptr;
    ~DictionaryHolder() { av_dict_free(&dictionary); }
    void Set(const char* key, const char* value) { av_dict_set(&dictionary, key, value, 0); }
};

// A matrix whose av_display_rotation_get answer is `degrees` (the setter takes the opposite sign).
AVPacketSideData MatrixSideData(int32_t (&matrix)[9], double degrees) {
    av_display_rotation_set(matrix, -degrees);
    AVPacketSideData entry{};
    entry.type = AV_PKT_DATA_DISPLAYMATRIX;
    // The entry points into the caller's array and owns nothing, so the array has to outlive it.
    entry.data = reinterpret_cast<uint8_t*>(matrix);
    entry.size = sizeof(matrix);
    return entry;
}

}  // namespace

TEST(ReadRotationTest, MetadataAndDisplayMatrixRules) {
    struct Case {
        const char* key;
        const char* value;
        int32_t expected;
    };
    // Negative angles are brought into the positive range: -90 + 360 = 270. The Orientation values
    // are EXIF codes, not degrees, so 6 means a turn of 90.
    const Case cases[] = {
        {"rotate", "-90", 270}, {"rotate", "90", 90},        {"Orientation", "6", 90},
        {"Orientation", "8", 270}, {"Orientation", "3", 180}, {"Orientation", "1", 0},
        {"Orientation", "9", 45},  // unknown value: unchanged, still found
    };
    for (const Case& c : cases) {
        DictionaryHolder metadata;
        metadata.Set(c.key, c.value);
        // No valid entry in the table gives 45, so a value left untouched can be told from one
        // that was written, including the 0 of Orientation 1.
        int32_t rotation = 45;
        EXPECT_TRUE(ReadRotation(metadata.dictionary, nullptr, 0, rotation)) << c.key << "=" << c.value;
        EXPECT_EQ(rotation, c.expected) << c.key << "=" << c.value;
    }

    int32_t matrix[9];
    // The matrix angle runs the opposite way to the stored rotation. -90 becomes 90 by a change of
    // sign, while 0 and 90 are subtracted from 360. A matrix without rotation therefore gives 360
    // and not 0, and code that compares angles has to accept both.
    for (const auto& [degrees, expected] : {std::pair{-90.0, 90}, std::pair{0.0, 360}, std::pair{90.0, 270}}) {
        AVPacketSideData entry = MatrixSideData(matrix, degrees);
        int32_t rotation = 7;
        EXPECT_TRUE(ReadRotation(nullptr, &entry, 1, rotation));
        EXPECT_EQ(rotation, expected) << degrees;
    }

    int32_t rotation = 7;
    // With neither source present the answer is false and the caller's value stays as it was.
    EXPECT_FALSE(ReadRotation(nullptr, nullptr, 0, rotation));
    EXPECT_EQ(rotation, 7);
}

TEST(ReadRotationTest, RotateEntryWins) {
    DictionaryHolder metadata;
    metadata.Set("Orientation", "6");
    metadata.Set("rotate", "180");
    int32_t matrix[9];
    // Both the Orientation entry and this matrix stand for 90, so a result of 180 can come from
    // the rotate entry alone.
    AVPacketSideData entry = MatrixSideData(matrix, -90.0);
    int32_t rotation = 0;
    ASSERT_TRUE(ReadRotation(metadata.dictionary, &entry, 1, rotation));
    EXPECT_EQ(rotation, 180);
}

TEST(FFmpegVideoStreamTest, FirstFrameColourRules) {
    FFmpegVideoStream stream;
    auto color = std::make_unique<FFmpegColorParameter>();
    // The stored values start at 1 so that the checks can tell kept fields from replaced ones. The
    // frame leaves space and range unspecified, which must not erase them, and gives primaries and
    // transfer, which must replace them.
    color->colorSpace = 1;
    color->colorRange = 1;
    color->colorPrimaries = 1;
    color->colorTransfer = 1;
    stream.colorParams = std::move(color);

    AVFrame* frame = AllocFrame("test");
    frame->colorspace = AVCOL_SPC_UNSPECIFIED;
    frame->color_range = AVCOL_RANGE_UNSPECIFIED;
    frame->color_primaries = AVCOL_PRI_BT2020;
    frame->color_trc = AVCOL_TRC_SMPTE2084;
    // The side data belongs to the frame and is released with it.
    AVContentLightMetadata* light = av_content_light_metadata_create_side_data(frame);
    light->MaxCLL = 1000;
    light->MaxFALL = 400;
    EXPECT_TRUE(stream.OnFirstFrame(frame));
    EXPECT_TRUE(stream.frameInited);
    EXPECT_EQ(stream.colorParams->colorSpace, 1);
    EXPECT_EQ(stream.colorParams->colorRange, 1);
    EXPECT_EQ(stream.colorParams->colorPrimaries, AVCOL_PRI_BT2020);
    EXPECT_EQ(stream.colorParams->colorTransfer, AVCOL_TRC_SMPTE2084);
    EXPECT_EQ(stream.colorParams->maxCll, 1000u);
    EXPECT_EQ(stream.colorParams->maxFall, 400u);
    EXPECT_TRUE(stream.hdr);

    // A second call changes nothing.
    frame->color_trc = AVCOL_TRC_BT709;
    // Both new values are specified ones that the first call would have taken over. That they are
    // ignored shows that the first frame alone decides; the call still returns true.
    frame->colorspace = AVCOL_SPC_BT470BG;
    EXPECT_TRUE(stream.OnFirstFrame(frame));
    EXPECT_EQ(stream.colorParams->colorTransfer, AVCOL_TRC_SMPTE2084);
    EXPECT_TRUE(stream.hdr);
    FreeFrame(&frame);
}

TEST(FFmpegVideoStreamTest, HdrFollowsTheTransfer) {
    // 16 is PQ and 18 is HLG, the two HDR curves among FFmpeg's transfer values. 14 is a BT.2020
    // transfer with an ordinary curve, so wide colour alone does not make a stream HDR.
    for (const auto& [transfer, hdr] : {std::pair{16, true}, std::pair{18, true}, std::pair{1, false},
                                        std::pair{14, false}}) {
        FFmpegVideoStream stream;
        stream.colorParams = std::make_unique<FFmpegColorParameter>();
        // Starting from the opposite answer makes sure that the flag is really written, and that
        // an SDR frame also clears a flag set earlier.
        stream.hdr = !hdr;
        AVFrame* frame = AllocFrame("test");
        frame->color_trc = static_cast<AVColorTransferCharacteristic>(transfer);
        stream.OnFirstFrame(frame);
        EXPECT_EQ(stream.hdr, hdr) << transfer;
        FreeFrame(&frame);
    }
}

TEST(FFmpegVideoStreamTest, FirstPacketTakesMatrixAndMastering) {
    FFmpegVideoStream stream;
    stream.colorParams = std::make_unique<FFmpegColorParameter>();
    stream.colorParams->colorTransfer = AVCOL_TRC_ARIB_STD_B67;
    AVPacket* packet = AllocPacket("test");
    // The packet owns its side data, so the matrix and the mastering block need no free of their
    // own.
    uint8_t* matrix = av_packet_new_side_data(packet, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t));
    av_display_rotation_set(reinterpret_cast<int32_t*>(matrix), 90.0);
    // Setting 90 reads back as -90, the angle that the rotation rules turn into 90.
    ASSERT_EQ(av_display_rotation_get(reinterpret_cast<int32_t*>(matrix)), -90.0);
    auto* mastering = reinterpret_cast<AVMasteringDisplayMetadata*>(
        av_packet_new_side_data(packet, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, sizeof(AVMasteringDisplayMetadata)));
    *mastering = AVMasteringDisplayMetadata{};
    // The luminance is the one part flagged as present, so the zeroed primaries must not be
    // reported as known.
    mastering->has_luminance = 1;
    mastering->min_luminance = AVRational{1, 10000};
    mastering->max_luminance = AVRational{1000, 1};
    EXPECT_TRUE(stream.OnFirstPacket(packet));
    EXPECT_EQ(stream.rotate, 90);
    EXPECT_TRUE(stream.colorParams->hasLuminance);
    EXPECT_FALSE(stream.colorParams->hasPrimaries);
    EXPECT_EQ(stream.colorParams->maxLuminance.num, 1000);
    EXPECT_TRUE(stream.hdr);
    FreePacket(&packet);
}

TEST(FFmpegStreamJsonTest, VideoRoundTripAndErrors) {
    FFmpegVideoStream stream;
    stream.index = 2;
    stream.width = 960;
    stream.height = 576;
    stream.streamInited = true;
    stream.CodecID = 27;
    stream.CodecTag = 0x31637661u;
    stream.PixelFormat = 0;
    stream.colorParams = std::make_unique<FFmpegColorParameter>();
    stream.colorParams->colorTransfer = 16;
    rapidjson::Document document;
    // Serialize gets the document to build its value with, and that value is then copied in as the
    // document's root.
    document.CopyFrom(stream.Serialize(document), document.GetAllocator());

    FFmpegVideoStream restored;
    ASSERT_TRUE(restored.Unserialize(document));
    EXPECT_EQ(restored.index, 2);
    EXPECT_EQ(restored.width, 960);
    EXPECT_TRUE(restored.streamInited);
    // A flag that was never set must come back as false, so the three init flags are kept apart in
    // the JSON.
    EXPECT_FALSE(restored.packetInited);
    EXPECT_EQ(restored.CodecID, 27);
    EXPECT_EQ(restored.CodecTag, 0x31637661u);
    EXPECT_EQ(restored.PixelFormat, 0);
    ASSERT_NE(restored.colorParams, nullptr);
    // The cast confirms that the reader rebuilt the FFmpeg type of the colour record and not just
    // its base.
    EXPECT_NE(dynamic_cast<FFmpegColorParameter*>(restored.colorParams.get()), nullptr);

    rapidjson::Document negative;
    negative.CopyFrom(document, negative.GetAllocator());
    // The tag is unsigned, so a negative number in its place has to be refused and not wrapped to
    // a large value.
    negative["CodecTag"].SetInt(-1);
    FFmpegVideoStream untouched;
    EXPECT_THROW(untouched.Unserialize(negative), SerializationException);
    // The document holds a valid width of 960, but the record still has its defaults of -1 and 0:
    // a failed read must not leave a half-filled record.
    EXPECT_EQ(untouched.width, -1);
    EXPECT_EQ(untouched.CodecID, 0);

    // This block checks the message and would pass silently if nothing were thrown; the
    // EXPECT_THROW above covers that case.
    try {
        untouched.Unserialize(negative);
    } catch (const SerializationException& e) {
        EXPECT_NE(std::string(e.what()).find("error unserialize ffmpeg video stream object"), std::string::npos);
    }
}

TEST(FFmpegStreamJsonTest, AudioNeedsItsFlags) {
    FFmpegAudioStream stream;
    stream.sampleRate = 44100;
    stream.channels = 2;
    stream.codeName = "aac";
    stream.frameInited = true;
    rapidjson::Document document;
    document.CopyFrom(stream.Serialize(document), document.GetAllocator());
    FFmpegAudioStream restored;
    ASSERT_TRUE(restored.Unserialize(document));
    EXPECT_EQ(restored.sampleRate, 44100);
    EXPECT_EQ(restored.codeName, "aac");
    EXPECT_TRUE(restored.frameInited);

    // One missing flag fails the whole read, even though the sample rate and the codec name are
    // still there.
    document.RemoveMember("frameInited");
    FFmpegAudioStream untouched;
    EXPECT_THROW(untouched.Unserialize(document), SerializationException);
    EXPECT_EQ(untouched.sampleRate, 0);
}

TEST(FFmpegStreamJsonTest, AudioOfAnotherJsonKindIsRefused) {
    // Member lookups of a value that is no object are undefined; the reader must not make them.
    for (const char* text : {"4", "\"text\"", "[true, true, true]", "null", "false"}) {
        rapidjson::Document document;
        document.Parse(text);
        // Each text is valid JSON, so the exception below must come from the reader's check of the
        // kind, not from a parse error.
        ASSERT_FALSE(document.HasParseError()) << text;
        FFmpegAudioStream stream;
        EXPECT_THROW(stream.Unserialize(document), SerializationException) << text;
        EXPECT_FALSE(stream.frameInited) << text;
    }
}

TEST(FFmpegStreamKindsTest, DecodableAnswers) {
    FFmpegVideoStream video;
    FFmpegAudioStream audio;
    FFmpegTextStream text;
    EXPECT_TRUE(video.IsDecoderStream());
    EXPECT_TRUE(audio.IsDecoderStream());
    EXPECT_FALSE(text.IsDecoderStream());
    EXPECT_EQ(video.GetChannelCount(), -1);
    // -1 stands for an unset format, because 0 is a real one, yuv420p.
    EXPECT_EQ(video.PixelFormat, -1);
    EXPECT_FALSE(video.streamInited);

    AVFrame* frame = AllocFrame("test");
    frame->format = 8;  // planar float
    audio.OnFirstFrame(frame);
    EXPECT_EQ(audio.format, 8);
    frame->format = 1;
    audio.OnFirstFrame(frame);
    // The format of the first frame stays; a later frame with another format does not change the
    // record.
    EXPECT_EQ(audio.format, 8);
    FreeFrame(&frame);
}
