#include "src/foundation/utils/PipelineProcessor.h"

#include <exception>
#include <utility>

#include "src/foundation/utils/Logging.h"

namespace Pipeline {

Processor::Processor(std::string stageName, uint32_t frameCapacity)
    : stageName(std::move(stageName)),
      taskQueue(std::make_shared<TaskQueue>()),
      frameQueue(std::make_shared<FrameQueue>(frameCapacity)) {
    // Any change in either queue wakes the stage thread.
    taskQueue->SetOwner(&Mutex(), &Condition());
    frameQueue->SetOwner(&Mutex(), &Condition());
}

Processor::~Processor() {
    // Normally a no-op: the concrete stage has shut down already. Otherwise it at least joins the
    // thread before the base is destroyed.
    Shutdown();
    frameQueue->SetOwner(nullptr, nullptr);
    taskQueue->SetOwner(nullptr, nullptr);
}

void Processor::SetNext(std::shared_ptr<Processor> nextStage) {
    next = std::move(nextStage);
}

void Processor::AddTask(std::shared_ptr<Task> task) {
    taskQueue->Push(std::move(task));
    Start(stageName);
}

bool Processor::PushFrame(uint64_t index, std::shared_ptr<Frame> frame, const std::atomic<bool>* giveUp) {
    if (frame) frame->index = index;
    return frameQueue->Push(index, std::move(frame), giveUp);
}

void Processor::StopAll() {
    // The stop request goes first: a thread woken by the closed frame queue then ends after its
    // current task instead of running through the queued tasks with nothing to read.
    stopping = true;
    Stop(false);
    frameQueue->SetRunning(false);
    // The thread may be waiting for room in the next stage, which nobody may be emptying.
    if (next) next->frameQueue->WakePushers();
    Join();
    stopping = false;
    frameQueue->Reopen();
}

void Processor::Shutdown() {
    Quit(false);
    StopAll();
}

void Processor::Run() {
    while (!IsStopRequested()) {
        if (!WaitForWork()) break;
        const std::shared_ptr<Task> task = currentTask;
        if (!task) break;
        try {
            RunTask(task);
        } catch (const std::exception& e) {
            // The task ends here and downstream; the stage goes on with the next one.
            LOG_ERROR("Stage \"%s\": task %llu failed: %s", stageName.c_str(),
                      static_cast<unsigned long long>(task->index), e.what());
            SendEnd();
        }
    }
}

bool Processor::HasWork() {
    return !taskQueue->Empty();
}

bool Processor::FetchWork() {
    currentTask.reset();
    currentTask = taskQueue->PopNoWait();
    return currentTask != nullptr;
}

void Processor::RunTask(const std::shared_ptr<Task>& task) {
    if (!IsStopRequested()) {
        while (frameQueue->IsRunning()) {
            const std::shared_ptr<Frame> input = frameQueue->Take(task->index);
            std::shared_ptr<Frame> output = ProcessFrame(task, input);
            if (!output) break;
            if (!Forward(std::move(output))) break;
            if (IsStopRequested()) break;
        }
    }
    SendEnd();
}

bool Processor::Forward(std::shared_ptr<Frame> frame) {
    if (!next || !currentTask) return false;
    return next->PushFrame(currentTask->index, std::move(frame), &stopping);
}

void Processor::SendEnd() {
    if (!currentTask) return;
    frameQueue->Push(currentTask->index, nullptr);
    Forward(nullptr);
}

}  // namespace Pipeline
