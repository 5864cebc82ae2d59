/*
 * Checks which reader a media file gets and what that reader reports. A resource loads a file,
 * picks a stream and hands out a closed handle: the built-in MP4 reader where it can serve the
 * stream, FFmpeg's demuxer otherwise. Codec parameters exist after a successful Open and are
 * compared with what FFmpeg reads from the same file. The later tests use the MP4 parser directly,
 * with damaged files, times, sync samples and track positions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <rapidjson/document.h>

#include "src/decoders/ffmpeg/FFmpegAudioStream.h"
#include "src/decoders/ffmpeg/FFmpegFileHandle.h"
#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/FileHandleAccess.h"
#include "src/decoders/ffmpeg/FormatContextOpener.h"
#include "src/decoders/ffmpeg/MP4FileHandle.h"
#include "MediaTestSupport.h"

namespace {

// A failed load is recorded but the resource is still returned, so callers never get null from
// here.
std::shared_ptr<FFmpegResource> LoadResource(const std::string& name) {
    auto resource = std::make_shared<FFmpegResource>();
    EXPECT_TRUE(resource->Load(MediaFixture(name))) << name;
    return resource;
}

// Gives the handle that the resource chooses for its best video stream. Index 0 stands in when
// there is no such stream, so the helper reports the failure without dereferencing null.
std::shared_ptr<FileHandle> VideoHandle(const std::string& name) {
    auto resource = LoadResource(name);
    auto video = resource->GetBestVideoStream();
    EXPECT_NE(video, nullptr) << name;
    return resource->CreateFileHandle(video ? video->index : 0);
}

// The decoder configuration as FFmpeg's own MP4 demuxer reads it from the file.
std::vector<uint8_t> FFmpegExtradata(const std::string& name) {
    // The context is freed when this function ends, so the bytes are copied into the returned
    // vector. A file that does not open gives an empty vector, which the callers' size checks
    // catch.
    FormatContextPtr context(OpenFormatContext(MediaFixture(name)));
    if (!context) return {};
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* parameters = context->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
            return {parameters->extradata, parameters->extradata + parameters->extradata_size};
        }
    }
    return {};
}

// FFmpeg requires zeroed padding behind extradata because its bit readers may read past the end.
// The padding is not counted in extradata_size, so the loop starts right behind the counted bytes.
bool ZeroTail(const AVCodecParameters* parameters) {
    for (int i = 0; i < AV_INPUT_BUFFER_PADDING_SIZE; ++i) {
        if (parameters->extradata[parameters->extradata_size + i] != 0) return false;
    }
    return true;
}

}  // namespace

TEST(MediaFileHandleTest, H264Mp4GetsAnMp4HandleWithAnAvcRecord) {
    auto handle = VideoHandle("h264_aac.mp4");
    // The concrete class is how these tests see which reader the resource chose.
    ASSERT_NE(std::dynamic_pointer_cast<MP4FileHandle>(handle), nullptr);
    EXPECT_EQ(GetMp4File(handle), nullptr);  // given closed
    ASSERT_TRUE(handle->Open());
    const AVCodecParameters* parameters = GetCodecParameters(handle);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->codec_id, AV_CODEC_ID_H264);
    EXPECT_EQ(parameters->width, 320);
    EXPECT_EQ(parameters->height, 240);

    // FFmpeg's avcC: parse its parameter sets independently and compare the record's length and bytes.
    const std::vector<uint8_t> reference = FFmpegExtradata("h264_aac.mp4");
    ASSERT_GT(reference.size(), 7u);
    size_t pos = 5;
    // Seven fixed bytes: five of header and the two count bytes. Each parameter set adds its
    // 2-byte length and its data. One SPS of 24 bytes and one PPS of 4 give 7 + 26 + 6 = 39. The
    // sum can be smaller than FFmpeg's record, since High profiles may append further fields, so
    // the lengths are not compared directly.
    size_t expected = 7;
    // The count sits in the low five bits; the upper three are reserved and set to one, so an
    // unmasked byte of 0xE1 would read as 225 sets instead of 1.
    const int sps = reference[pos++] & 0x1F;
    for (int i = 0; i < sps; ++i) {
        // Lengths are stored high byte first: 0x00 0x18 means 24.
        const size_t length = (reference[pos] << 8) | reference[pos + 1];
        expected += 2 + length;
        pos += 2 + length;
    }
    // Unlike the SPS count, this one uses the whole byte, so there is no mask.
    const int pps = reference[pos++];
    for (int i = 0; i < pps; ++i) {
        const size_t length = (reference[pos] << 8) | reference[pos + 1];
        expected += 2 + length;
        pos += 2 + length;
    }
    // This must stop the test on a mismatch, because the memcmp below reads `expected` bytes from
    // the handle's buffer.
    ASSERT_EQ(static_cast<size_t>(parameters->extradata_size), expected);
    EXPECT_EQ(std::memcmp(parameters->extradata, reference.data(), expected), 0);
    EXPECT_TRUE(ZeroTail(parameters));

    const auto* track = GetMp4Track(handle);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->samples.size(), 25u);
    EXPECT_TRUE(track->samples[0].sync);
    // The MP4 handle reads the file by itself, so no FFmpeg format context exists even while it is
    // open.
    EXPECT_EQ(GetFormatContext(handle), nullptr);

    // A clone is closed but carries the codec parameters.
    auto clone = handle->Clone();
    ASSERT_NE(std::dynamic_pointer_cast<MP4FileHandle>(clone), nullptr);
    EXPECT_EQ(GetMp4File(clone), nullptr);
    ASSERT_NE(GetCodecParameters(clone), nullptr);
    // Compared before the handle is closed: Close drops the handle's parameters, as the last check
    // shows, and `parameters` must not be used after it.
    EXPECT_EQ(GetCodecParameters(clone)->extradata_size, parameters->extradata_size);
    handle->Close();
    EXPECT_EQ(GetMp4Track(handle), nullptr);
    EXPECT_EQ(GetCodecParameters(handle), nullptr);
}

TEST(MediaFileHandleTest, HevcAndMpeg4Records) {
    auto hevc = VideoHandle("hevc.mp4");
    ASSERT_NE(std::dynamic_pointer_cast<MP4FileHandle>(hevc), nullptr);
    ASSERT_TRUE(hevc->Open());
    const AVCodecParameters* hevcParameters = GetCodecParameters(hevc);
    ASSERT_NE(hevcParameters, nullptr);
    const std::vector<uint8_t> hevcReference = FFmpegExtradata("hevc.mp4");
    // The fixed part of an hvcC record takes 23 bytes, including the count of parameter set arrays
    // that follow.
    ASSERT_GE(hevcParameters->extradata_size, 23);
    // Here the record must match FFmpeg's in full length, unlike the H.264 case, where a longer
    // reference is accepted.
    EXPECT_EQ(static_cast<size_t>(hevcParameters->extradata_size), hevcReference.size());
    EXPECT_EQ(std::memcmp(hevcParameters->extradata, hevcReference.data(), hevcReference.size()), 0);
    EXPECT_TRUE(ZeroTail(hevcParameters));

    auto mpeg4 = VideoHandle("mpeg4.mp4");
    ASSERT_NE(std::dynamic_pointer_cast<MP4FileHandle>(mpeg4), nullptr);
    ASSERT_TRUE(mpeg4->Open());
    const AVCodecParameters* mpeg4Parameters = GetCodecParameters(mpeg4);
    ASSERT_NE(mpeg4Parameters, nullptr);
    const std::vector<uint8_t> mpeg4Reference = FFmpegExtradata("mpeg4.mp4");
    // An empty reference would make the comparison below meaningless, so it ends the test.
    ASSERT_FALSE(mpeg4Reference.empty());
    EXPECT_EQ(std::vector<uint8_t>(mpeg4Parameters->extradata, mpeg4Parameters->extradata + mpeg4Parameters->extradata_size),
              mpeg4Reference);
}

TEST(MediaFileHandleTest, OtherFilesGetAnFFmpegHandle) {
    // The container and the codec both matter: the MKV holds a stream the MP4 reader can serve
    // from an MP4 file, while the other two names end in .mp4 and still go to FFmpeg.
    for (const char* name : {"h264_aac.mkv", "vp9.mp4", "still.mp4"}) {
        auto handle = VideoHandle(name);
        EXPECT_NE(std::dynamic_pointer_cast<FFmpegFileHandle>(handle), nullptr) << name;
        EXPECT_EQ(GetFormatContext(handle), nullptr) << name;  // given closed
        ASSERT_TRUE(handle->Open()) << name;
        EXPECT_NE(GetFormatContext(handle), nullptr);
        EXPECT_NE(GetFormatStream(handle), nullptr);
        EXPECT_NE(GetCodecParameters(handle), nullptr);
        EXPECT_EQ(GetMp4File(handle), nullptr);
    }
    // The upper-case extension must not send the file to FFmpeg.
    auto caps = VideoHandle("CAPS.MP4");
    EXPECT_NE(std::dynamic_pointer_cast<MP4FileHandle>(caps), nullptr);

    // An MP4 without video: the audio stream's handle, and the MP4 reader finds no video track.
    auto audioOnly = LoadResource("audio_only.mp4");
    auto handle = audioOnly->CreateFileHandle(audioOnly->GetBestAudioStream()->index);
    EXPECT_NE(std::dynamic_pointer_cast<FFmpegFileHandle>(handle), nullptr);
    EXPECT_TRUE(handle->IsAudio());
    // Attaching by hand goes round the resource's choice, which would have picked FFmpeg, and so
    // tests the MP4 reader's own refusal.
    auto forced = std::make_shared<MP4FileHandle>();
    forced->Attach(MediaFixture("audio_only.mp4"), nullptr);
    EXPECT_FALSE(forced->Open());

    // A stream index that names no stream: no primary stream, media kind video.
    auto none = audioOnly->CreateFileHandle(42);
    EXPECT_NE(std::dynamic_pointer_cast<FFmpegFileHandle>(none), nullptr);
    EXPECT_EQ(none->GetStream(), nullptr);
    EXPECT_TRUE(none->IsVideo());
    // Opening succeeds even without a primary stream; there is just no native stream to hand out
    // afterwards.
    ASSERT_TRUE(none->Open());
    EXPECT_EQ(none->GetNativeStream(), nullptr);
}

TEST(MediaFileHandleTest, TruncatedMp4FallsBackToFFmpeg) {
    // First the MP4 reader alone, to show that it refuses the file and keeps neither track nor
    // parameters after the failed Open. The second half shows that the resource then chooses
    // FFmpeg.
    auto direct = std::make_shared<MP4FileHandle>();
    direct->Attach(MediaFixture("truncated.mp4"), std::make_shared<FFmpegVideoStream>());
    EXPECT_FALSE(direct->Open());
    EXPECT_EQ(GetMp4Track(direct), nullptr);
    EXPECT_EQ(GetCodecParameters(direct), nullptr);

    auto resource = std::make_shared<FFmpegResource>();
    // FFmpeg still reads the frames that are there.
    ASSERT_TRUE(resource->Load(MediaFixture("truncated.mp4")));
    auto video = resource->GetBestVideoStream();
    ASSERT_NE(video, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<FFmpegFileHandle>(resource->CreateFileHandle(video->index)), nullptr);
}

TEST(MediaFileHandleTest, ByteSeekForMpegTsOnly) {
    FormatContextPtr ts(OpenFormatContext(MediaFixture("h264_aac.ts")));
    FormatContextPtr mp4(OpenFormatContext(MediaFixture("h264_aac.mp4")));
    ASSERT_NE(ts, nullptr);
    ASSERT_NE(mp4, nullptr);
    EXPECT_TRUE(UsesByteSeek(ts.get()));
    EXPECT_FALSE(UsesByteSeek(mp4.get()));
    // A null context is a valid question and answers false.
    EXPECT_FALSE(UsesByteSeek(nullptr));
}

TEST(MediaFileHandleTest, ReferencingFilesDoNotOpen) {
    for (const char* name : {"playlist.mp4", "concat.mp4", "missing.mp4"}) {
        EXPECT_EQ(OpenFormatContext(MediaFixture(name)), nullptr) << name;
    }
    // The counter in the name is not a sequence pattern.
    FormatContextPtr single(OpenFormatContext(MediaFixture("img%03d.png")));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->nb_streams, 1u);
}

TEST(IsoMediaFileTest, CorruptAndTruncatedFilesFailCleanly) {
    std::ifstream in(MediaFixture("h264_aac.mp4"), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards the loops against running on next to nothing: above 1000 bytes there are at least two
    // truncations, at 0 and 997, and 33 changed bytes.
    ASSERT_GT(bytes.size(), 1000u);
    // The scratch file lies beside the fixture folder, not in it, and is overwritten for every
    // variant.
    const std::string path = std::string(PM_MEDIA_FIXTURE_DIR) + "/../mediafiles_corrupt.mp4";
    const auto write = [&](const std::vector<char>& data) {
        // The stream closes when the lambda returns, so the bytes are on file before the parser
        // opens it; trunc keeps a longer earlier variant from leaving a tail.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    };
    // Truncations at many points, and single bytes overwritten with 0xFF all over the movie box.
    for (size_t cut = 0; cut < bytes.size(); cut += 997) {
        write(std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        auto file = IsoMediaFile::Open(path);
        // Either outcome is accepted, a refused file or a parsed one. Where a track is found its
        // samples are read with the results ignored; what counts is that nothing crashes.
        if (file && file->GetVideoTrack()) {
            std::vector<uint8_t> sample;
            for (size_t i = 0; i < file->GetVideoTrack()->samples.size(); ++i) file->ReadSample(i, sample);
        }
    }
    for (size_t at = 0; at < bytes.size(); at += 31) {
        // Starting from the intact bytes each time means that exactly one position is overwritten,
        // with no damage carried over from earlier rounds.
        std::vector<char> changed = bytes;
        changed[at] = static_cast<char>(0xFF);
        write(changed);
        auto file = IsoMediaFile::Open(path);
        if (file && file->GetVideoTrack()) {
            for (const auto& sample : file->GetVideoTrack()->samples) {
                // Whatever the damaged tables say, a sample that is listed must lie wholly inside
                // the file, so later reads can rely on offset and size.
                ASSERT_LE(sample.offset + sample.size, file->FileSize());
            }
        }
    }
    std::remove(path.c_str());
}

TEST(IsoMediaFileTest, SamplesAtTimesAndSyncSamples) {
    auto file = IsoMediaFile::Open(MediaFixture("h264_aac.mp4"));
    ASSERT_NE(file, nullptr);
    const auto* track = file->GetVideoTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->format, "avc1");
    EXPECT_EQ(track->width, 320);
    ASSERT_GT(track->timescale, 0u);
    // The first sample's duration serves as the frame length in timescale units, which assumes
    // that the first twelve frames last equally long.
    const uint32_t frame = track->samples[0].duration;
    ASSERT_GT(frame, 0u);
    EXPECT_EQ(file->SampleAtTime(0), 0);
    // One tick past the start of sample 12 must still give 12, so a time inside a frame maps to
    // that frame. A time before the first sample gives -1.
    EXPECT_EQ(file->SampleAtTime(frame * 12 + 1), 12);
    EXPECT_EQ(file->SampleAtTime(-5), -1);
    // The clip has a key frame every 10 frames.
    EXPECT_EQ(file->SyncSampleAtOrBefore(15), 10);
    // With key frames at 0, 10 and so on, 15 goes back to 10 and 9 goes back to 0; the search
    // never moves forward.
    EXPECT_EQ(file->SyncSampleAtOrBefore(9), 0);
    std::vector<uint8_t> sample;
    ASSERT_TRUE(file->ReadSample(0, sample));
    EXPECT_EQ(sample.size(), track->samples[0].size);
    // The sample count is one past the last valid index, so the read is refused rather than
    // running off the list.
    EXPECT_FALSE(file->ReadSample(track->samples.size(), sample));
}

TEST(IsoMediaFileTest, TrackChosenByItsPositionAmongTheTracks) {
    struct Case {
        int position;
        const char* format;  // empty: no video track there
        uint16_t width;
    };
    // Positions count from 0 over the file's tracks. Asking for the first video track and for
    // position 0 gives the same track here; position 2 lies past the end, where the file still
    // opens but has no video track.
    const Case cases[] = {
        {IsoMediaFile::kFirstVideoTrack, "mp4v", 160},
        {0, "mp4v", 160},
        {1, "avc1", 320},
        {2, "", 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.position);
        auto file = IsoMediaFile::Open(MediaFixture("two_video.mp4"), item.position);
        ASSERT_NE(file, nullptr);
        const auto* track = file->GetVideoTrack();
        if (!*item.format) {
            EXPECT_EQ(track, nullptr);
            continue;
        }
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->format, item.format);
        EXPECT_EQ(track->width, item.width);
        // Track ids in this file start at 1 while positions start at 0, so position 1 carries id
        // 2.
        EXPECT_EQ(track->trackId, static_cast<uint32_t>(item.position == 1 ? 2 : 1));
    }
    // An audio track at the position: no video track.
    auto audio = IsoMediaFile::Open(MediaFixture("h264_aac.mp4"), 1);
    // Track 1 of this clip is the audio. The parser must not slide on to another track that
    // happens to be video.
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->GetVideoTrack(), nullptr);
}

// The MP4 reader serves a stream only with a track of the codec FFmpeg found for it; otherwise the
// resource hands out FFmpeg's own handle.
TEST(MediaFileHandleTest, Mp4HandleOfAStreamReadsThatStreamsTrack) {
    auto resource = std::make_shared<FFmpegResource>();
    ASSERT_TRUE(resource->Load(MediaFixture("two_video.mp4")));
    // The best stream is the second one, so a handle that simply took the first video track, or
    // the best one, would be wrong for one of the two indexes below.
    ASSERT_EQ(resource->GetBestVideoStream()->index, 1);
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        std::shared_ptr<FileHandle> handle = resource->CreateFileHandle(index);
        auto mp4 = std::dynamic_pointer_cast<MP4FileHandle>(handle);
        ASSERT_NE(mp4, nullptr);
        ASSERT_TRUE(mp4->Open());
        // Format and codec must follow the requested index: the MPEG-4 track for 0 and the H.264
        // track for 1.
        EXPECT_EQ(GetMp4Track(handle)->format, index == 0 ? "mp4v" : "avc1");
        ASSERT_NE(mp4->GetParameters(), nullptr);
        EXPECT_EQ(mp4->GetParameters()->codec_id, index == 0 ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_H264);
    }
    // A stream whose codec is not that of its track's sample description is refused.
    rapidjson::Document document;
    // Saving and restoring the stream gives an independent copy, so changing its codec below
    // leaves the resource's own stream as it was.
    const rapidjson::Value copy = resource->FindStream(1)->Serialize(document);
    auto mismatched = std::make_shared<FFmpegVideoStream>();
    ASSERT_TRUE(mismatched->Unserialize(copy));
    // The copy still points at the H.264 track; with the index unchanged, the codec id is what
    // makes Open refuse it.
    ASSERT_EQ(mismatched->index, 1);
    mismatched->CodecID = AV_CODEC_ID_MPEG4;
    auto direct = std::make_shared<MP4FileHandle>();
    direct->Attach(MediaFixture("two_video.mp4"), mismatched);
    EXPECT_FALSE(direct->Open());
    // A refused handle keeps no parameters, so a caller cannot mistake it for an opened one.
    EXPECT_EQ(direct->GetParameters(), nullptr);
}
