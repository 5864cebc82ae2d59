// The media processors' chains, their refusal of the other media kind and a stop between requests.

#include <gtest/gtest.h>

#include "../PipelineTestSupport.h"
#include "src/decoders/ffmpeg/Audio/AudioDecoder.h"
#include "src/decoders/ffmpeg/Audio/AudioProcessor.h"
#include "src/decoders/ffmpeg/Audio/AudioReverseProcessor.h"
#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/Video/Processors/FFmpegVideoFilter.h"
#include "src/decoders/ffmpeg/Video/Processors/VideoProcessor.h"
#include "src/decoders/ffmpeg/Video/Processors/VideoReverse.h"
#include "src/decoders/ffmpeg/Video/VideoDecoder.h"
#include "src/model/effectmodel/SourceFrameQueue.h"
#include "StageTestSupport.h"

using namespace pipelinetest;
using namespace stagetest;

namespace {

// A decoder whose frames stay memory-mapped on the graphics card.
class MappedVideoDecoder : public VideoDecoder {
public:
    MappedVideoDecoder() : VideoDecoder(nullptr) {}
    // VideoProcessor reads this answer when it picks its stages: with true the tests below expect
    // a chain without FFmpegVideoFilter.
    bool UsesMemoryMap() override { return true; }
};

// The names come in chain order, so one comparison checks both which stages exist and which runs
// first. A processor without stages gives an empty list.
std::vector<std::string> Shape(const MediaProcessor& processor) {
    std::vector<std::string> names;
    for (AVProcessor* stage : processor.GetStages()) names.push_back(stage->GetName());
    return names;
}

// Pop waits while the queue is empty. The second callable stops the sink, which releases that
// wait, so a frame that never arrives fails the test and does not hang it.
std::shared_ptr<MediaFrame> PopWithin(SourceFrameQueue& sink) {
    return WithTimeout<std::shared_ptr<MediaFrame>>([&sink] { return sink.Pop(nullptr); },
                                                    [&sink] { sink.SetRunning(false); }, 10s);
}

}  // namespace

TEST(ProcessorTest, VideoChainsFollowTheDecoderAndTheSettings) {
    auto sink = std::make_shared<SourceFrameQueue>(8);
    auto settings = std::make_shared<FFmpegDecoderSettings>();
    VideoDecoder software(nullptr);
    MappedVideoDecoder mapped;
    int owner = 0;
    using Names = std::vector<std::string>;
    {
        // Each block has a processor of its own, while the sink and the settings object are shared
        // by all three blocks.
        VideoProcessor processor;
        ASSERT_TRUE(processor.Start(&owner, settings, nullptr, 0, 0, 0, &software, sink, false));
        EXPECT_EQ(Shape(processor), (Names{"FFmpegVideoFilter"}));
        processor.Stop(false);
    }
    {
        // Memory-mapped frames: no stage, frames go straight into the sink.
        VideoProcessor processor;
        ASSERT_TRUE(processor.Start(&owner, settings, nullptr, 0, 0, 0, &mapped, sink, false));
        EXPECT_EQ(Shape(processor), Names{});
        auto frame = Bare(5);
        EXPECT_EQ(processor.Process(frame), 0);
        // Shared pointers are compared, so this holds only if the very object passed to Process
        // arrives, not a copy with the same pts.
        EXPECT_EQ(PopWithin(*sink), frame);
        processor.Stop(false);
    }
    // The settings are changed in place, so both Starts in the next block read the same object
    // with reverse switched on.
    settings->reverse = true;
    {
        VideoProcessor processor;
        ASSERT_TRUE(processor.Start(&owner, settings, nullptr, 0, 0, 0, &mapped, sink, false));
        EXPECT_EQ(Shape(processor), (Names{"VideoReverse"}));
        // There is no Stop between the two Starts: the second one has to replace the chain. If it
        // appended, the names would be VideoReverse, FFmpegVideoFilter, VideoReverse.
        ASSERT_TRUE(processor.Start(&owner, settings, nullptr, 0, 0, 0, &software, sink, false));
        EXPECT_EQ(Shape(processor), (Names{"FFmpegVideoFilter", "VideoReverse"}));
        processor.Stop(false);
    }
}

// A refused Start returns false and leaves no stage behind. Both processors are given the wrong
// kind of decoder, then the audio one gets the right kind.
TEST(ProcessorTest, ADecoderOfTheOtherKindIsRefused) {
    auto sink = std::make_shared<SourceFrameQueue>(8);
    auto settings = std::make_shared<FFmpegDecoderSettings>();
    // With reverse on, an accepted audio Start builds one stage, so the empty lists after the
    // refusals differ from what success gives.
    settings->reverse = true;
    VideoDecoder video(nullptr);
    AudioDecoder audio;
    int owner = 0;
    VideoProcessor videoProcessor;
    EXPECT_FALSE(videoProcessor.Start(&owner, settings, nullptr, 0, 0, 0, &audio, sink, false));
    EXPECT_TRUE(videoProcessor.GetStages().empty());
    AudioProcessor audioProcessor;
    EXPECT_FALSE(audioProcessor.Start(&owner, settings, nullptr, 0, 0, 0, &video, sink, false));
    EXPECT_TRUE(audioProcessor.GetStages().empty());
    // This is the processor that was refused just above, so a refusal must leave it able to start
    // again.
    ASSERT_TRUE(audioProcessor.Start(&owner, settings, nullptr, 0, 0, 0, &audio, sink, false));
    ASSERT_EQ(audioProcessor.GetStages().size(), 1u);
    EXPECT_EQ(audioProcessor.GetStages().front()->GetName(), "AudioReverseProcessor");
    // Audio in reverse: 1, 2, 3 come out newest first at the end.
    for (int64_t pts : {1, 2, 3}) EXPECT_EQ(audioProcessor.Process(Bare(pts)), 0);
    // Null marks the end of the input. The rising pts 1, 2, 3 form a single segment, which the
    // stage holds back until this call makes it flush.
    WithTimeout<int>([&audioProcessor] { return audioProcessor.Process(nullptr); },
                     [&sink] { sink->SetRunning(false); });
    for (int64_t pts : {3, 2, 1}) {
        std::shared_ptr<MediaFrame> frame = PopWithin(*sink);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetPts(), pts);
    }
    audioProcessor.Stop(false);
}

// A reversing chain holds frames back, so a stop can find some undelivered. Stop(false) has to
// drop them, or the next request would receive pictures of the previous one.
TEST(ProcessorTest, StopWithoutKeepingThenStartDeliversNoOldFrame) {
    auto oldSink = std::make_shared<SourceFrameQueue>(8);
    // Two sinks and two owners show where a stray frame went: into the old queue, or into the new
    // one under the wrong key.
    auto newSink = std::make_shared<SourceFrameQueue>(8);
    auto settings = std::make_shared<FFmpegDecoderSettings>();
    settings->reverse = true;
    VideoDecoder decoder(nullptr);
    VideoProcessor processor;
    int oldOwner = 0;
    int newOwner = 0;
    // The software decoder puts the filter ahead of the reverse stage. The filter fails a frame
    // without a picture, so this test pushes MakeFrame pictures and not bare ones.
    ASSERT_TRUE(processor.Start(&oldOwner, settings, nullptr, 0, 0, 0, &decoder, oldSink, false));
    for (int64_t pts : {100, 110, 120})
        EXPECT_EQ(processor.Process(MakeFrame(AV_PIX_FMT_GRAY8, 32, 16, pts)), 0);
    // At this point 100, 110 and 120 rise without a break, so the reverse stage has had no reason
    // to emit any of them.
    processor.Stop(false);

    ASSERT_TRUE(processor.Start(&newOwner, settings, nullptr, 0, 0, 0, &decoder, newSink, false));
    // Both pts lie below the old ones on purpose. Had 100 to 120 survived the stop, the arrival of
    // 10 would open an earlier segment and flush 120, 110, 100 into the new sink.
    for (int64_t pts : {10, 20}) EXPECT_EQ(processor.Process(MakeFrame(AV_PIX_FMT_GRAY8, 32, 16, pts)), 0);
    WithTimeout<int>([&processor] { return processor.Process(nullptr); },
                     [&newSink] { newSink->SetRunning(false); });
    void* key = nullptr;
    for (int64_t pts : {20, 10}) {
        std::shared_ptr<MediaFrame> frame = WithTimeout<std::shared_ptr<MediaFrame>>(
            [&] { return newSink->Pop(&key); }, [&] { newSink->SetRunning(false); }, 10s);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetPts(), pts);
        // Pop writes the address given to Start as owner, which ties each frame to the request it
        // belongs to.
        EXPECT_EQ(key, &newOwner);
    }
    // The reverse stage ends the chain: the request's end follows its frames.
    std::shared_ptr<MediaFrame> end = WithTimeout<std::shared_ptr<MediaFrame>>(
        [&] { return newSink->Pop(&key); }, [&] { newSink->SetRunning(false); }, 10s);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->IsEndMarker());
    EXPECT_EQ(key, &newOwner);
    processor.Stop(false);
    EXPECT_EQ(oldSink->Size(), 0);
    EXPECT_EQ(newSink->Size(), 0);
}

TEST(ProcessorTest, DecodedClipRunsThroughTheFilterIntoTheSink) {
    OpenedMedia media = OpenMedia("clip2s.mp4");
    auto settings = std::make_shared<FFmpegDecoderSettings>();
    // The limits form a box and not a target size: the pictures checked below are 160 by 120, not
    // 160 by 160.
    settings->maxWidth = 160;
    settings->maxHeight = 160;
    VideoDecoder decoder(nullptr);
    ASSERT_TRUE(decoder.Open(settings, media.handle, media.demuxer.get(), 2));
    ASSERT_TRUE(media.demuxer->SeekAndStart(TimeKey(0.0)));
    ASSERT_TRUE(decoder.Start(0));
    // Nobody pops until the whole clip has been processed, so the queue must take all 50 frames
    // and the end mark. With less than 51 places a push would wait on the full sink.
    auto sink = std::make_shared<SourceFrameQueue>(64);
    VideoProcessor processor;
    int owner = 0;
    ASSERT_TRUE(processor.Start(&owner, settings, media.handle, 0, 0, 0, &decoder, sink, false));

    // The test's consumer in place of the media decoder: every decoded frame, then the end mark.
    const int frames = WithTimeout<int>(
        [&] {
            int count = 0;
            // A null frame from the decoder ends the loop. It is not counted, and the end is
            // handed to the processor separately below.
            while (std::shared_ptr<MediaFrame> frame = decoder.ReceiveFrame()) {
                EXPECT_EQ(processor.Process(frame), 0);
                ++count;
            }
            processor.Process(nullptr);
            return count;
        },
        [&] {
            // The work can be waiting in the decoder or on the sink, so both are stopped to let it
            // return.
            decoder.Stop(false);
            sink->SetRunning(false);
        },
        30s);
    EXPECT_EQ(frames, 50);
    ASSERT_EQ(sink->Size(), 51);
    // Starting at -1 lets a first pts of 0 pass the strict comparison, which also rules out
    // repeated and reordered frames.
    int64_t previous = -1;
    for (int i = 0; i < 50; ++i) {
        std::shared_ptr<MediaFrame> frame = sink->Pop(nullptr);
        auto* video = dynamic_cast<VideoFrame*>(frame.get());
        ASSERT_NE(video, nullptr);
        const auto* picture = static_cast<const AVFrame*>(video->GetNativeFrame());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, 160);
        EXPECT_EQ(picture->height, 120);
        EXPECT_GT(frame->GetPts(), previous);
        previous = frame->GetPts();
    }
    EXPECT_TRUE(sink->Pop(nullptr)->IsEndMarker());
    processor.Stop(false);
    decoder.Stop(true);
}
