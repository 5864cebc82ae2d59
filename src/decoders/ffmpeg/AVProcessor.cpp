#include "src/decoders/ffmpeg/AVProcessor.h"

#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/MediaFrame.h"

AVProcessor::AVProcessor(std::string name, uint64_t inputCapacity)
    : input(inputCapacity), name(std::move(name)) {
    inputLink.SetNext(this);
}

AVProcessor::~AVProcessor() {
    Shutdown();
}

void AVProcessor::Shutdown() {
    input.SetRunning(false);
    Quit(true);
}

bool AVProcessor::Start(const std::shared_ptr<FileHandle>& handle, int64_t start, int64_t end,
                        int64_t duration, StageLink* link) {
    Join();
    input.SetRunning(true);
    OnStart();
    {
        std::lock_guard<std::mutex> lock(handleMutex);
        fileHandle = handle;
    }
    startPts = start;
    endPts = end;
    durationPts = duration;
    {
        std::lock_guard<std::mutex> lock(linkMutex);
        outputLink = link;
    }
    SecureThread::Start(name);
    return true;
}

StageLink* AVProcessor::GetOutputLink() {
    std::lock_guard<std::mutex> lock(linkMutex);
    return outputLink;
}

std::shared_ptr<FileHandle> AVProcessor::GetFileHandle() {
    std::lock_guard<std::mutex> lock(handleMutex);
    return fileHandle;
}

void AVProcessor::DropFileHandle() {
    std::lock_guard<std::mutex> lock(handleMutex);
    fileHandle.reset();
}

int AVProcessor::Process(std::shared_ptr<MediaFrame> frame, FrameList& list) {
    list.push_back(std::move(frame));
    return 0;
}

void AVProcessor::Run() {
    int status = 0;
    bool flushed = false;
    const auto deliver = [this, &status](FrameList& list) {
        StageLink* link = GetOutputLink();
        for (std::shared_ptr<MediaFrame>& out : list) {
            status = link ? link->Push(std::move(out)) : -5;
            if (Ends(status)) break;
        }
    };
    for (;;) {
        if (IsStopRequested()) break;
        if (Ends(status)) break;
        if (input.IsFinished() && input.Empty()) {
            // The end mark arrived after the last frame's look at the queue: the flush (and with
            // it the end for a sink) is still due. A stopped input ends without one.
            if (!flushed && input.IsRunning()) {
                FrameList list;
                Process(nullptr, list);
                deliver(list);
            }
            break;
        }
        std::shared_ptr<MediaFrame> frame = input.Pop();
        const bool endMark = !frame;
        FrameList list;
        status = Process(std::move(frame), list);
        if (endMark) {
            flushed = true;
        } else if (input.IsFinished() && input.Empty()) {
            // The last frame of an ended input: flush into the same list.
            Process(nullptr, list);
            flushed = true;
        }
        deliver(list);
    }
    input.SetRunning(false);
    OnStop();
    StageLink* link = GetOutputLink();
    // A next stage needs the end mark to run out; a sink got the frames as Process made them.
    if (link && !link->HasSink()) link->Push(nullptr);
    std::lock_guard<std::mutex> lock(linkMutex);
    outputLink = nullptr;
}

int AVProcessor::Push(std::shared_ptr<MediaFrame> frame) {
    if (input.IsFinished()) return -3;
    if (!input.Push(std::move(frame))) return -5;
    if (!input.IsFinished()) return 0;
    Join();
    if (StageLink* link = GetOutputLink()) {
        // The thread was not running: the end mark is passed on here.
        const int delivered = link->Push(nullptr);
        std::lock_guard<std::mutex> lock(linkMutex);
        outputLink = nullptr;
        return delivered;
    }
    return -3;
}

void AVProcessor::StopNoWait() {
    input.SetRunning(false);
    OnStop();
}

void AVProcessor::Stop(bool stopAll) {
    if (stopAll) {
        StopNoWait();
        if (StageLink* link = GetOutputLink()) {
            if (AVProcessor* next = link->GetNext()) next->Stop(true);
        }
        SecureThread::Stop(false);
    } else {
        Push(nullptr);
    }
    DropFileHandle();
}

void AVProcessor::StopAndJoinChain() {
    StageLink* link = GetOutputLink();
    AVProcessor* next = link ? link->GetNext() : nullptr;
    if (link) link->StopChain();
    if (next) next->StopAndJoinChain();
    Join();
}
