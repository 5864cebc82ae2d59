#include "src/decoders/ffmpeg/Video/Processors/VideoReverse.h"

#include "src/gl/frames/VideoFrame.h"

VideoReverse::VideoReverse() : AVProcessor("VideoReverse", kInputCapacity) {}

VideoReverse::~VideoReverse() {
    Shutdown();
}

void VideoReverse::OnStart() {
    firstSegment = true;
}

void VideoReverse::OnStop() {
    stack.Clear();
    firstSegment = true;
}

int VideoReverse::Process(std::shared_ptr<MediaFrame> frame, FrameList& list) {
    if (auto* video = dynamic_cast<VideoFrame*>(frame.get())) video->SetReverseFlag(false);
    const std::shared_ptr<MediaFrame> bottom = stack.Bottom();
    const std::shared_ptr<MediaFrame> top = stack.Top();
    const bool content = frame && !frame->IsEndMarker();
    if (content && (!top || frame->GetPts() >= top->GetPts()) &&
        (firstSegment || frame->GetPts() < limitPts)) {
        stack.Push(frame);
        if (firstSegment && passFirstSegment) {
            list.push_back(std::move(frame));
            return 0;
        }
        return -1;
    }

    const bool endMark = !frame;
    int status = endMark ? -3 : (stack.IsEmpty() ? -1 : 0);
    while (std::shared_ptr<MediaFrame> collected = stack.Pop()) list.push_back(std::move(collected));
    if (frame && frame->IsEndMarker() && top) {
        if (auto* newest = dynamic_cast<VideoFrame*>(top.get())) newest->SetReverseFlag(true);
    }
    // The limit moves before the frame that opens the next segment is judged, so that frame meets
    // the oldest frame just emitted and nothing emitted is emitted again.
    if (bottom) limitPts = bottom->GetPts();
    if (content && (!bottom || frame->GetPts() != bottom->GetPts()) && frame->GetPts() < limitPts) {
        stack.Push(std::move(frame));
    }
    firstSegment = false;
    // The stage ends the chain: the end mark follows the last frames into the sink, which counts it
    // as the end of the request.
    if (endMark) list.push_back(nullptr);
    return status;
}
