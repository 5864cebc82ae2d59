/*
 * Holds blocks on a stack while their pts rises and pops them when it falls, so a segment leaves
 * newest first. Process returns -3 at the end of input and -1 otherwise, even when it filled the
 * list.
 */
#include "src/decoders/ffmpeg/Audio/AudioReverseProcessor.h"

#include "src/model/effectmodel/MediaFrame.h"

AudioReverseProcessor::AudioReverseProcessor() : AVProcessor("AudioReverseProcessor") {}

AudioReverseProcessor::~AudioReverseProcessor() {
    Shutdown();
}

void AudioReverseProcessor::OnStop() {
    stack.Clear();
}

int AudioReverseProcessor::Process(std::shared_ptr<MediaFrame> frame, FrameList& list) {
    const std::shared_ptr<MediaFrame> top = stack.Top();
    if (!frame) {
        Flush(list);
        // The stage ends the chain: the end mark follows the last frames into the sink.
        list.push_back(nullptr);
        return -3;
    }
    if (frame->IsEndMarker()) {
        Flush(list);
        return -1;
    }
    if (!top || frame->GetPts() >= top->GetPts()) {
        stack.Push(std::move(frame));
        return -1;
    }
    Flush(list);
    stack.Push(std::move(frame));
    return -1;
}

void AudioReverseProcessor::Flush(FrameList& list) {
    const std::shared_ptr<MediaFrame> bottom = stack.Bottom();
    if (!bottom) return;
    const int64_t oldest = bottom->GetPts();
    while (std::shared_ptr<MediaFrame> frame = stack.Pop()) {
        if (limitPts == AV_NOPTS_VALUE || frame->GetPts() < limitPts) list.push_back(std::move(frame));
    }
    // After 100, 110, 120 and then 80, the list gets 120, 110, 100 and the limit is 100; a later
    // 100 or 110 is dropped.
    limitPts = oldest;
}
