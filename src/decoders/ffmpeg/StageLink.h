#pragma once
// One link of a processing chain: it leads either to the consumer's frame queue (with the owner tag
// the frames are queued under) or to the next processing stage. Its mutex is held for the whole
// hand-over, so cutting the link (SetNext with none) waits for a push in progress and no frame
// passes afterwards.

#include <memory>
#include <mutex>

class AVProcessor;
class MediaFrame;
class SourceFrameQueue;

class StageLink {
public:
    StageLink() = default;
    StageLink(const StageLink& other);
    StageLink& operator=(const StageLink& other);

    void SetSink(void* owner, std::shared_ptr<SourceFrameQueue> sink);
    // Also clears the sink; none cuts the link.
    void SetNext(AVProcessor* next);
    // 0 accepted; -5 refused by the sink or no destination; otherwise the next stage's status.
    int Push(std::shared_ptr<MediaFrame> frame);
    // Stops the stage behind the link and, through its own link, every stage after it, without
    // waiting; JoinChain then waits for their threads.
    void StopChain();
    void JoinChain();

    bool HasSink();
    AVProcessor* GetNext();

private:
    std::mutex mutex;
    void* owner = nullptr;
    std::shared_ptr<SourceFrameQueue> sink;
    AVProcessor* next = nullptr;
};
