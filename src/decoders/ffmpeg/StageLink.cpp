/*
 * Passes frames from one processing stage to whatever follows it, and shuts the following stages
 * down in order. Each setter clears the other kind of destination, and Push chooses between them
 * under the mutex the setters take. Shutdown walks from link to link, StopChain before JoinChain.
 */
#include "src/decoders/ffmpeg/StageLink.h"

#include "src/decoders/ffmpeg/AVProcessor.h"
#include "src/model/effectmodel/MediaFrame.h"
#include "src/model/effectmodel/SourceFrameQueue.h"

StageLink::StageLink(const StageLink& other) {
    *this = other;
}

// The two mutexes are held one after the other, not together, so two threads assigning a pair of
// links to each other can't deadlock.
StageLink& StageLink::operator=(const StageLink& other) {
    if (this == &other) return *this;
    void* otherOwner = nullptr;
    std::shared_ptr<SourceFrameQueue> otherSink;
    AVProcessor* otherNext = nullptr;
    {
        std::lock_guard<std::mutex> lock(const_cast<StageLink&>(other).mutex);
        otherOwner = other.owner;
        otherSink = other.sink;
        otherNext = other.next;
    }
    std::lock_guard<std::mutex> lock(mutex);
    owner = otherOwner;
    sink = std::move(otherSink);
    next = otherNext;
    return *this;
}

void StageLink::SetSink(void* newOwner, std::shared_ptr<SourceFrameQueue> newSink) {
    std::lock_guard<std::mutex> lock(mutex);
    owner = newOwner;
    sink = std::move(newSink);
    next = nullptr;
}

void StageLink::SetNext(AVProcessor* stage) {
    std::lock_guard<std::mutex> lock(mutex);
    owner = nullptr;
    sink.reset();
    next = stage;
}

int StageLink::Push(std::shared_ptr<MediaFrame> frame) {
    std::lock_guard<std::mutex> lock(mutex);
    if (sink) {
        if (frame) frame->NameTexture("SourceFrameQ");
        return sink->Push(owner, std::move(frame)) ? 0 : -5;
    }
    if (next) return next->Push(std::move(frame));
    return -5;
}

bool StageLink::HasSink() {
    std::lock_guard<std::mutex> lock(mutex);
    return sink != nullptr;
}

AVProcessor* StageLink::GetNext() {
    std::lock_guard<std::mutex> lock(mutex);
    return next;
}

void StageLink::StopChain() {
    AVProcessor* stage = GetNext();
    if (!stage) return;
    stage->StopNoWait();
    if (StageLink* link = stage->GetOutputLink()) link->StopChain();
    stage->RequestStop();
    stage->DropFileHandle();
}

// Joins from the far end: with stages A, B and C behind this link, C is waited for first, then B,
// then A.
void StageLink::JoinChain() {
    AVProcessor* stage = GetNext();
    if (!stage) return;
    if (StageLink* link = stage->GetOutputLink()) {
        link->StopChain();
        link->JoinChain();
    }
    stage->Join();
}
