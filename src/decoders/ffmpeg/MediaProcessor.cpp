/*
 * Holds the values of the running request and both ends of its stage chain. Frames enter at
 * `head`, pass the linked stages and leave through `output` to the sink, tagged with the owner.
 * Remember has to come before LinkHead, because a chain without stages uses a copy of `output` as
 * its head.
 */
#include "src/decoders/ffmpeg/MediaProcessor.h"

#include "src/decoders/ffmpeg/AVProcessor.h"
#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/MediaFrame.h"
#include "src/model/effectmodel/SourceFrameQueue.h"

MediaProcessor::~MediaProcessor() = default;

void MediaProcessor::Remember(void* newOwner, const std::shared_ptr<FFmpegDecoderSettings>& newSettings,
                              const std::shared_ptr<FileHandle>& handle, int64_t start, int64_t end,
                              int64_t duration, AVDecoder* newDecoder,
                              const std::shared_ptr<SourceFrameQueue>& sink) {
    owner = newOwner;
    settings = newSettings;
    fileHandle = handle;
    startPts = start;
    endPts = end;
    durationPts = duration;
    decoder = newDecoder;
    output.SetSink(owner, sink);
}

void MediaProcessor::LinkHead() {
    head = stages.empty() ? output : stages.front()->GetInputLink();
}

void MediaProcessor::Stop(bool keepQueued) {
    if (!keepQueued) {
        output.SetNext(nullptr);
        head.SetNext(nullptr);
    }
    // Each stage is stopped from the list as well as through its predecessor: a stage whose thread
    // already ended no longer knows its successor.
    for (AVProcessor* stage : stages) stage->Stop(true);
    // Joining starts after the last Stop call, so the stages can wind down side by side instead of
    // one by one.
    for (AVProcessor* stage : stages) stage->Join();
    fileHandle.reset();
}

int MediaProcessor::Process(std::shared_ptr<MediaFrame> frame) {
    return head.Push(std::move(frame));
}
