/*
 * Builds the chain of video stages for a request and stops it before its parts are destroyed.
 * Start works from the sink backwards, since a stage is started with the link it delivers to: the
 * reverse stage gets output, and the filter gets the reverse stage's input or, without one,
 * output. Frames then run down the stages in the opposite order.
 */
#include "src/decoders/ffmpeg/Video/Processors/VideoProcessor.h"

#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/decoders/ffmpeg/Video/Processors/FFmpegVideoFilter.h"
#include "src/decoders/ffmpeg/Video/Processors/VideoReverse.h"
#include "src/decoders/ffmpeg/Video/VideoDecoder.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/model/effectmodel/VideoStream.h"

VideoProcessor::VideoProcessor() = default;

VideoProcessor::~VideoProcessor() {
    // The stages' threads deliver into `output`: they end before it goes.
    Stop(false);
    // The filter delivers into the reverse stage's input, so it goes first; by declaration order
    // the members would be destroyed the other way round.
    filter.reset();
    reverseStage.reset();
}

bool VideoProcessor::Start(void* newOwner, const std::shared_ptr<FFmpegDecoderSettings>& newSettings,
                           const std::shared_ptr<FileHandle>& handle, int64_t start, int64_t end,
                           int64_t duration, AVDecoder* newDecoder,
                           const std::shared_ptr<SourceFrameQueue>& sink, bool fast) {
    auto* video = dynamic_cast<VideoDecoder*>(newDecoder);
    // Turned down before the running chain is stopped or a member changes.
    if (!video) return false;
    // A chain still running from the previous request ends first: its stages are reused.
    if (!stages.empty()) Stop(false);
    Remember(newOwner, newSettings, handle, start, end, duration, newDecoder, sink);
    stages.clear();
    const bool gpu = video->UsesMemoryMap();
    StageLink* nextLink = &output;
    if (settings && settings->reverse) {
        if (!reverseStage) reverseStage = std::make_unique<VideoReverse>();
        reverseStage->SetOwner(owner);
        reverseStage->SetFastFlag(fast);
        reverseStage->Start(fileHandle, startPts, endPts, durationPts, &output);
        // Inserting at the front puts the filter, added later, ahead of this stage, so stages ends
        // up in flow order.
        stages.insert(stages.begin(), reverseStage.get());
        nextLink = &reverseStage->GetInputLink();
    }
    if (!gpu) {
        if (!filter) filter = std::make_unique<FFmpegVideoFilter>();
        filter->SetOwner(owner);
        std::shared_ptr<VideoStream> stream = fileHandle ? fileHandle->GetVideoStream() : nullptr;
        const bool interlaced = stream && stream->fieldOrder > 1;
        filter->Configure(settings ? settings->maxWidth : -1, settings ? settings->maxHeight : -1,
                          settings && settings->forceDeint, interlaced,
                          settings ? settings->outputPixelFormat : -1, "");
        filter->SetReverse(settings && settings->reverse);
        filter->Start(fileHandle, startPts, endPts, durationPts, nextLink);
        stages.insert(stages.begin(), filter.get());
    }
    LinkHead();
    return true;
}

int VideoProcessor::Process(std::shared_ptr<MediaFrame> frame) {
    if (frame) frame->NameTexture("VideoProssor");
    return MediaProcessor::Process(std::move(frame));
}
