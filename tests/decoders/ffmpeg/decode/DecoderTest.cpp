// The decoder threads on the test clips: frames, end marks, the frame cache, restarts, the codec
// choice and the repair of broken time stamps.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include "../PipelineTestSupport.h"
#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/decoders/ffmpeg/Audio/AudioDecoder.h"
#include "src/decoders/ffmpeg/Audio/FFmpegAudioFrame.h"
#include "src/decoders/ffmpeg/DecoderFrameCache.h"
#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/Video/FFmpegVideoFrame.h"
#include "src/decoders/ffmpeg/Video/VideoDecoder.h"

using namespace pipelinetest;

namespace {

// Opens the protected steps the tests drive one by one.
class TestVideoDecoder : public VideoDecoder {
public:
    TestVideoDecoder() : VideoDecoder(nullptr) {}
    using VideoDecoder::FixPts;
    using VideoDecoder::OpenDecoder;
    void SetHandle(std::shared_ptr<FileHandle> handle) { fileHandle = std::move(handle); }
    void SetSettings(std::shared_ptr<FFmpegDecoderSettings> value) { settings = std::move(value); }
    void SetHardware(bool value) { hardware = value; }
    int64_t Anchor() const { return anchorPts; }
    int64_t Last() const { return lastPts; }
};

// Audio whose packets lose their time stamps on the way into the codec.
class PtslessAudioDecoder : public AudioDecoder {
protected:
    int SendPacket(AVPacket* packet) override {
        if (packet) {
            packet->pts = AV_NOPTS_VALUE;
            packet->dts = AV_NOPTS_VALUE;
        }
        return AudioDecoder::SendPacket(packet);
    }
};

struct Received {
    std::vector<std::shared_ptr<MediaFrame>> frames;
    bool sawEnd = false;
};

// Receives up to `limit` frames or until the end mark; a lost end stops the decoder and fails.
Received ReceiveAll(AVDecoder& decoder, size_t limit = 1000) {
    return WithTimeout<Received>(
        [&decoder, limit] {
            Received result;
            while (result.frames.size() < limit) {
                std::shared_ptr<MediaFrame> frame = decoder.ReceiveFrame();
                if (!frame) {
                    result.sawEnd = true;
                    break;
                }
                result.frames.push_back(std::move(frame));
            }
            return result;
        },
        [&decoder] { decoder.Stop(false); });
}

std::vector<int64_t> PtsOf(const std::vector<std::shared_ptr<MediaFrame>>& frames) {
    std::vector<int64_t> pts;
    for (const auto& frame : frames) pts.push_back(frame->GetPts());
    return pts;
}

void ExpectAscending(const std::vector<int64_t>& pts) {
    for (size_t i = 1; i < pts.size(); ++i) EXPECT_LT(pts[i - 1], pts[i]) << "at " << i;
}

}  // namespace

TEST(DecoderTest, ClipGivesFiftyFramesInOrderThenTheEndMark) {
    for (bool forceFFmpeg : {false, true}) {
        SCOPED_TRACE(forceFFmpeg ? "libavformat" : "MP4 samples");
        OpenedMedia media = OpenMedia("clip2s.mp4", false, forceFFmpeg);
        VideoDecoder decoder(nullptr);
        auto settings = std::make_shared<FFmpegDecoderSettings>();
        ASSERT_TRUE(decoder.Open(settings, media.handle, media.demuxer.get(), 2));
        ASSERT_TRUE(media.demuxer->SeekAndStart(TimeKey(0.0)));
        ASSERT_TRUE(decoder.Start(0));
        const Received received = ReceiveAll(decoder);
        EXPECT_TRUE(received.sawEnd);
        ASSERT_EQ(received.frames.size(), 50u);
        ExpectAscending(PtsOf(received.frames));
        EXPECT_EQ(decoder.LastError(), AVDecoder::kEnd);
        auto* first = dynamic_cast<FFmpegVideoFrame*>(received.frames.front().get());
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->HasNativeFrame());
        EXPECT_EQ(static_cast<AVFrame*>(first->GetNativeFrame())->width, 320);
        EXPECT_TRUE(first->GetAfterSeek());  // the key picture that opens the clip
        EXPECT_FALSE(received.frames[1]->GetAfterSeek());
        // Time base of the stream: 25 frames a second.
        EXPECT_NEAR(static_cast<double>(received.frames[25]->GetTime(true)), 1000.0, 0.5);
        decoder.Stop(true);
    }
}

// A file with two video tracks: the MP4 reader takes the samples of the stream FFmpeg chose (the second
// track), so its frames are those FFmpeg's own demuxer gives for that stream, picture for picture.
TEST(DecoderTest, SecondVideoTrackOfAnMp4DecodesAsThroughLibavformat) {
    Received received[2];
    for (bool forceFFmpeg : {false, true}) {
        SCOPED_TRACE(forceFFmpeg ? "libavformat" : "MP4 samples");
        OpenedMedia media = OpenMedia("two_video.mp4", false, forceFFmpeg);
        ASSERT_NE(media.handle, nullptr);
        ASSERT_EQ(media.handle->GetStreamIndex(), 1);
        if (!forceFFmpeg) {
            ASSERT_NE(std::dynamic_pointer_cast<MP4FileHandle>(media.handle), nullptr);
        }
        VideoDecoder decoder(nullptr);
        ASSERT_TRUE(
            decoder.Open(std::make_shared<FFmpegDecoderSettings>(), media.handle, media.demuxer.get(), 2));
        ASSERT_TRUE(media.demuxer->SeekAndStart(TimeKey(0.0)));
        ASSERT_TRUE(decoder.Start(0));
        received[forceFFmpeg] = ReceiveAll(decoder);
        EXPECT_TRUE(received[forceFFmpeg].sawEnd);
        decoder.Stop(true);
    }
    const std::vector<std::shared_ptr<MediaFrame>>& viaMp4 = received[0].frames;
    const std::vector<std::shared_ptr<MediaFrame>>& viaFFmpeg = received[1].frames;
    ASSERT_EQ(viaFFmpeg.size(), 25u);
    ASSERT_EQ(viaMp4.size(), viaFFmpeg.size());
    EXPECT_EQ(PtsOf(viaMp4), PtsOf(viaFFmpeg));
    for (size_t i = 0; i < viaMp4.size(); ++i) {
        SCOPED_TRACE(i);
        auto* a = dynamic_cast<FFmpegVideoFrame*>(viaMp4[i].get());
        auto* b = dynamic_cast<FFmpegVideoFrame*>(viaFFmpeg[i].get());
        ASSERT_TRUE(a && b && a->HasNativeFrame() && b->HasNativeFrame());
        const auto* x = static_cast<const AVFrame*>(a->GetNativeFrame());
        const auto* y = static_cast<const AVFrame*>(b->GetNativeFrame());
        ASSERT_EQ(x->format, AV_PIX_FMT_YUV420P);
        ASSERT_EQ(y->format, AV_PIX_FMT_YUV420P);
        ASSERT_EQ(x->width, 320);
        ASSERT_EQ(y->width, 320);
        ASSERT_EQ(x->height, y->height);
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane ? (x->height + 1) / 2 : x->height;
            const int bytes = plane ? (x->width + 1) / 2 : x->width;
            for (int row = 0; row < rows; ++row) {
                ASSERT_EQ(
                    std::memcmp(x->data[plane] + static_cast<ptrdiff_t>(row) * x->linesize[plane],
                                y->data[plane] + static_cast<ptrdiff_t>(row) * y->linesize[plane], bytes),
                    0)
                    << "plane " << plane << " row " << row;
            }
        }
    }
}

TEST(DecoderTest, DeliveredFramesReplayFromTheCacheUntilFlush) {
    OpenedMedia media = OpenMedia("clip2s.mp4");
    VideoDecoder decoder(nullptr);
    ASSERT_TRUE(
        decoder.Open(std::make_shared<FFmpegDecoderSettings>(), media.handle, media.demuxer.get(), 1));
    ASSERT_TRUE(media.demuxer->SeekAndStart(TimeKey(0.0)));
    ASSERT_TRUE(decoder.Start(0));
    const Received first = ReceiveAll(decoder, 20);
    ASSERT_EQ(first.frames.size(), 20u);
    EXPECT_EQ(decoder.CachedFrameCount(), 16u);
    const std::vector<int64_t> pts = PtsOf(first.frames);

    // A delivered pts still cached (frames 4..19): served, and the replay starts at that frame.
    bool after = false;
    EXPECT_TRUE(decoder.CanServe(pts[10], after));
    EXPECT_TRUE(after);
    EXPECT_EQ(decoder.ReceiveFrame()->GetPts(), pts[10]);
    EXPECT_EQ(decoder.ReceiveFrame()->GetPts(), pts[11]);
    // A pts before the cache: neither served nor after.
    EXPECT_FALSE(decoder.CanServe(pts[1], after));
    EXPECT_FALSE(after);

    // The next frames wait in the output queue, oldest first: a pts among them is served too.
    const int64_t next = pts[19] + 512;
    bool served = false;
    const auto until = std::chrono::steady_clock::now() + 20s;  // the decoding thread may be slow to run
    while (!(served = decoder.CanServe(next, after)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(served);
    EXPECT_TRUE(after);

    decoder.Flush();
    for (int64_t p : {pts[0], pts[10], pts[19], pts[19] + 512}) {
        EXPECT_FALSE(decoder.CanServe(p, after)) << p;
        EXPECT_FALSE(after);
    }
    decoder.Stop(true);
}

TEST(DecoderTest, FlushParksTheThreadAndTheNextRunStartsAtItsKeyFrame) {
    struct Restart {
        double ms;
        size_t frames;
    };
    for (const Restart c : {Restart{0.0, 50u}, Restart{1000.0, 25u}}) {
        OpenedMedia media = OpenMedia("clip2s.mkv");
        VideoDecoder decoder(nullptr);
        ASSERT_TRUE(
            decoder.Open(std::make_shared<FFmpegDecoderSettings>(), media.handle, media.demuxer.get(), 2));
        ASSERT_TRUE(media.demuxer->SeekAndStart(TimeKey(0.0)));
        ASSERT_TRUE(decoder.Start(0));
        ASSERT_EQ(ReceiveAll(decoder, 5).frames.size(), 5u);
        // The decoding thread is busy (blocked on its full queue) when the flush comes; still running
        // afterwards, it could take the first packet of the next run.
        decoder.Flush();
        EXPECT_FALSE(decoder.IsBusy()) << c.ms;
        ASSERT_TRUE(media.demuxer->SeekAndStart(TimeKey(c.ms)));
        const auto startPts = static_cast<int64_t>(c.ms);  // Matroska counts in milliseconds
        ASSERT_TRUE(decoder.Start(startPts));
        const Received again = ReceiveAll(decoder);
        EXPECT_TRUE(again.sawEnd) << c.ms;
        ASSERT_EQ(again.frames.size(), c.frames) << c.ms;
        EXPECT_EQ(again.frames.front()->GetPts(), startPts);
        ExpectAscending(PtsOf(again.frames));
        EXPECT_EQ(decoder.LastError(), AVDecoder::kEnd) << c.ms;
        decoder.Stop(true);
    }
}

TEST(DecoderTest, FrameCacheKeepsSixteenAndSeeksToTheFrameAtOrBefore) {
    DecoderFrameCache cache(16);
    for (int64_t pts = 0; pts < 17; ++pts) {
        auto frame = std::make_shared<MediaFrame>();
        frame->SetPts(pts * 10);
        cache.Insert(frame);
    }
    EXPECT_EQ(cache.Size(), 16u);
    EXPECT_EQ(cache.FirstPts(), 10);  // the smallest went
    EXPECT_FALSE(cache.SeekTo(5));
    EXPECT_TRUE(cache.SeekTo(45));
    EXPECT_EQ(cache.Next()->GetPts(), 40);
    EXPECT_EQ(cache.Next()->GetPts(), 50);
    // Beyond the newest: not served, but the replay stands at the last frame.
    EXPECT_FALSE(cache.SeekTo(1000));
    EXPECT_EQ(cache.Next()->GetPts(), 160);
    EXPECT_EQ(cache.Next(), nullptr);
    cache.SetEnabled(false);
    EXPECT_TRUE(cache.IsEmpty());
    EXPECT_FALSE(cache.SeekTo(40));
}

TEST(DecoderTest, AudioBlocksWithoutPtsContinueFromTheStartBySampleCount) {
    OpenedMedia media = OpenMedia("clip2s.aac", true);
    PtslessAudioDecoder decoder;
    ASSERT_TRUE(
        decoder.Open(std::make_shared<FFmpegDecoderSettings>(), media.handle, media.demuxer.get(), 4));
    EXPECT_EQ(decoder.GetThreadCount(), 1);
    ASSERT_TRUE(media.demuxer->SeekAndStart(TimeKey(0.0)));
    const int64_t start = 123456;
    ASSERT_TRUE(decoder.Start(start));
    const Received received = ReceiveAll(decoder);
    EXPECT_TRUE(received.sawEnd);
    ASSERT_GT(received.frames.size(), 40u);
    const Rational base = media.handle->GetStream()->GetTimebase();
    ASSERT_GT(base.num, 0);
    EXPECT_EQ(received.frames.front()->GetPts(), start);
    for (size_t i = 1; i < received.frames.size(); ++i) {
        auto* previous = dynamic_cast<FFmpegAudioFrame*>(received.frames[i - 1].get());
        ASSERT_NE(previous, nullptr);
        const AVFrame* samples = previous->GetFrame();
        // Samples of the previous block, in the stream's time base.
        const int64_t step =
            static_cast<int64_t>(samples->nb_samples) * base.den / (int64_t{base.num} * samples->sample_rate);
        EXPECT_EQ(received.frames[i]->GetPts() - received.frames[i - 1]->GetPts(), step) << i;
    }
    EXPECT_EQ(decoder.LastError(), AVDecoder::kEnd);
    decoder.Stop(true);
}

TEST(DecoderTest, Vp9OpensTheLibvpxDecoderAndHardwareTypesFailAsReported) {
    OpenedMedia vp9 = OpenMedia("vp9.mp4", false, true);
    VideoDecoder decoder(nullptr);
    ASSERT_TRUE(decoder.Open(std::make_shared<FFmpegDecoderSettings>(), vp9.handle, vp9.demuxer.get(), 2));
    ASSERT_NE(decoder.GetCodecContext(), nullptr);
    EXPECT_STREQ(decoder.GetCodecContext()->codec->name, "libvpx-vp9");
    EXPECT_FALSE(decoder.IsHardware());
    decoder.Stop(true);

    OpenedMedia clip = OpenMedia("clip2s.mp4", false, true);
    TestVideoDecoder hw;
    hw.SetHandle(clip.handle);
    {
        LogLines log;
        EXPECT_EQ(hw.OpenDecoder(AV_HWDEVICE_TYPE_DXVA2), nullptr);
        EXPECT_TRUE(log.Contains("does not support device type dxva2"));
        EXPECT_TRUE(log.Contains("hw decoder found none pixel format"));
    }
    {
        // No CUDA driver here: either the decoder offers no CUDA configuration or the device
        // cannot be made; both fail the open with their line.
        LogLines log;
        EXPECT_EQ(hw.OpenDecoder(AV_HWDEVICE_TYPE_CUDA), nullptr);
        EXPECT_TRUE(log.Contains("failed to create specified hw device(cuda)") ||
                    log.Contains("does not support device type cuda"));
    }
}

TEST(DecoderTest, FixPtsRepairsBackwardAndLateStamps) {
    auto stream = std::make_shared<FFmpegVideoStream>();
    stream->framerate = Rational{25, 1, ValueKey(-1.0)};
    stream->timebase = Rational{1, 12800, ValueKey(-1.0)};
    stream->duration = TimeKey(2000.0);  // 25600 in pts
    auto handle = std::make_shared<FFmpegFileHandle>();
    handle->Attach(MediaFixture("clip2s.mp4"), stream);
    TestVideoDecoder decoder;
    decoder.SetHandle(handle);

    struct Step {
        int64_t in;
        int64_t out;
        int64_t anchor;
    };
    // One frame is 512 pts.
    const Step steps[] = {
        {-5, -5, -1},        // negative (or unset) without an anchor: left alone
        {30000, 30000, -1},  // beyond the end without an anchor: left alone
        {0, 0, 0},          {512, 512, 512}, {100, 1024, 512},  // backward: anchor + 1 frame
        {99999, 1536, 512},                                     // beyond the end: anchor + 2 frames
        {2048, 2048, 2048},                                     // in range again: the new anchor
        {-5, 2560, 2048},                                       // below the last one: anchor + 1 frame
    };
    for (const Step& step : steps) {
        int64_t pts = step.in;
        decoder.FixPts(pts);
        EXPECT_EQ(pts, step.out) << step.in;
        EXPECT_EQ(decoder.Anchor(), step.anchor) << step.in;
    }

    // Without a frame rate every repaired stamp would equal the anchor: it steps past the last.
    auto still = std::make_shared<FFmpegVideoStream>();
    still->timebase = Rational{1, 1000, ValueKey(-1.0)};
    still->duration = TimeKey(2000.0);
    auto stillHandle = std::make_shared<FFmpegFileHandle>();
    stillHandle->Attach(MediaFixture("clip2s.mp4"), still);
    TestVideoDecoder unrated;
    unrated.SetHandle(stillHandle);
    int64_t pts = 100;
    unrated.FixPts(pts);
    pts = 50;
    unrated.FixPts(pts);
    EXPECT_EQ(pts, 101);
    EXPECT_EQ(unrated.Last(), 101);
}

TEST(DecoderTest, SendToBsfQueuesOneEndMarkAndBitstreamFilterCases) {
    OpenedMedia clip = OpenMedia("clip2s.mp4", false, true);
    auto settings = std::make_shared<FFmpegDecoderSettings>();
    TestVideoDecoder decoder;
    decoder.SetHandle(clip.handle);
    decoder.SetSettings(settings);
    decoder.SetHardware(true);  // memory-mapped output: packets go to the hand-over queue
    ASSERT_TRUE(decoder.UsesMemoryMap());

    // Without a filter: packets are referenced into the queue, one end mark for the first null.
    AVPacket* packet = AllocPacket("test");
    ASSERT_EQ(av_new_packet(packet, 16), 0);
    packet->pts = 7;
    EXPECT_EQ(decoder.sendToBSF(packet), 0);
    EXPECT_EQ(decoder.sendToBSF(nullptr), 0);
    EXPECT_EQ(decoder.sendToBSF(nullptr), AVDecoder::kEnd);
    EXPECT_EQ(decoder.sendToBSF(nullptr), AVDecoder::kEnd);
    PacketQueue& queue = decoder.GetPacketQueue();
    EXPECT_EQ(queue.Size(), 1u);
    EXPECT_TRUE(queue.IsFinished());
    AVPacket* queued = queue.Pop();
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->pts, 7);
    EXPECT_NE(queued, packet);
    FreePacket(&queued);
    EXPECT_EQ(queue.Pop(), nullptr);
    FreePacket(&packet);

    // Without memory mapping the packet goes to the codec: no codec is open, so it fails.
    settings->reverse = true;
    EXPECT_FALSE(decoder.UsesMemoryMap());
    settings->reverse = false;

    // Filters: H.264 takes the Annex B filter, once; another codec frees it and succeeds.
    EXPECT_TRUE(decoder.InitBitstreamFilter(AV_CODEC_ID_H264));
    EXPECT_TRUE(decoder.HasBitstreamFilter());
    EXPECT_TRUE(decoder.InitBitstreamFilter(AV_CODEC_ID_H264));
    const uint8_t* header = nullptr;
    int size = 0;
    ASSERT_TRUE(decoder.GetStreamHeader(header, size));
    // The filter's output header is Annex B: a start code first.
    ASSERT_GE(size, 4);
    EXPECT_TRUE((header[0] == 0 && header[1] == 0 && header[2] == 0 && header[3] == 1) ||
                (header[0] == 0 && header[1] == 0 && header[2] == 1));
    EXPECT_TRUE(decoder.InitBitstreamFilter(AV_CODEC_ID_MPEG4));
    EXPECT_FALSE(decoder.HasBitstreamFilter());

    // With the filter: a drained filter gives one end mark, later drains -3.
    TestVideoDecoder filtered;
    filtered.SetHandle(clip.handle);
    filtered.SetSettings(settings);
    filtered.SetHardware(true);
    ASSERT_TRUE(filtered.InitBitstreamFilter(AV_CODEC_ID_H264));
    EXPECT_EQ(filtered.sendToBSF(nullptr), 0);
    EXPECT_EQ(filtered.sendToBSF(nullptr), AVDecoder::kEnd);
    EXPECT_TRUE(filtered.GetPacketQueue().IsFinished());
}
