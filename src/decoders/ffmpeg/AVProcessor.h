#pragma once
// A processing stage of media decoding: a thread between the decoder and the consumer that takes
// frames through a bounded input queue, turns each into zero or more frames (Process) and hands
// them on through its output link. An empty frame is the end mark: the stage processes what is
// queued, flushes, passes the end on (to a next stage) and ends its thread.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "src/decoders/ffmpeg/StageLink.h"
#include "src/foundation/utils/BlockingQueue.h"
#include "src/foundation/utils/SecureThread.h"

class FileHandle;
class MediaFrame;

using FrameList = std::deque<std::shared_ptr<MediaFrame>>;

class AVProcessor : public SecureThread {
public:
    static constexpr uint64_t kInputCapacity = 2;

    explicit AVProcessor(std::string name, uint64_t inputCapacity = kInputCapacity);
    ~AVProcessor() override;

    void SetOwner(void* tag) { owner = tag; }
    void* GetOwner() const { return owner; }
    // Joins an earlier run, reopens the input, calls OnStart and starts the thread delivering to
    // `link`. Always true.
    bool Start(const std::shared_ptr<FileHandle>& handle, int64_t start, int64_t end, int64_t duration,
               StageLink* link);
    // 0 queued; -3 the input has ended (the frame is dropped); -5 refused (stopped). The end mark
    // waits for the thread to run out.
    int Push(std::shared_ptr<MediaFrame> frame);
    // With stopAll the input and every later stage are stopped at once (queued frames dropped);
    // without, the end mark is pushed and the stage runs out.
    void Stop(bool stopAll);
    void StopAndJoinChain();

    StageLink& GetInputLink() { return inputLink; }
    StageLink* GetOutputLink();
    const std::string& GetName() const { return name; }

    // The pieces StageLink's chain operations use.
    void StopNoWait();
    void RequestStop() { SecureThread::Stop(false); }
    void DropFileHandle();

protected:
    void Run() override;
    // Turns one frame (empty: the end mark) into the frames appended to `list`; returns a status.
    virtual int Process(std::shared_ptr<MediaFrame> frame, FrameList& list);
    virtual void OnStart() {}
    virtual void OnStop() {}
    // Stops the input, then quits and joins the thread; concrete stages call it first in their
    // destructors.
    void Shutdown();
    std::shared_ptr<FileHandle> GetFileHandle();

    int64_t startPts = 0;
    int64_t endPts = 0;
    int64_t durationPts = 0;
    BlockingQueue<std::shared_ptr<MediaFrame>> input;

private:
    static bool Ends(int status) { return status == -3 || status == -4 || status == -5; }

    std::string name;
    void* owner = nullptr;
    std::mutex handleMutex;
    std::shared_ptr<FileHandle> fileHandle;
    std::mutex linkMutex;
    StageLink* outputLink = nullptr;
    StageLink inputLink;
};
