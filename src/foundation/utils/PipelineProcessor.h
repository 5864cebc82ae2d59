#pragma once
// One stage of a pipeline: a worker thread that takes its tasks in order from a task queue, takes
// each task's frames from its bounded frame queue, turns each into an output frame and forwards it
// to the next stage, then forwards an end mark so every stage downstream learns the task is done.
// Concrete stages write ProcessFrame; a first stage overrides RunTask, a last stage Forward.
//
// Stop order: an owner resets a pipeline by calling StopAll on every stage from the first to the
// last, each call after the previous one has returned. A stage's StopAll ends its thread even
// while it waits for room in the next stage, and the next stage's StopAll then throws away what
// was forwarded on the way. Stopping from last to first also ends every thread, but frames of the
// stopped job may then be left in a reopened queue of a later stage until that stage is stopped
// again.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "src/foundation/utils/PipelineFrame.h"
#include "src/foundation/utils/PipelineFrameQueue.h"
#include "src/foundation/utils/PipelineTask.h"
#include "src/foundation/utils/PipelineTaskQueue.h"
#include "src/foundation/utils/SecureThread.h"

namespace Pipeline {

class Processor : public SecureThread {
public:
    // `stageName` names the thread on every start; the export stages use a frame capacity of 2.
    Processor(std::string stageName, uint32_t frameCapacity);
    // Concrete stages call Shutdown() in their own destructor, while their ProcessFrame still exists.
    ~Processor() override;

    // The stage that receives this one's output; set before the first task.
    void SetNext(std::shared_ptr<Processor> next);

    // Queues a task and starts the thread when it is not running (refused after Quit()).
    virtual void AddTask(std::shared_ptr<Task> task);
    // Hands this stage a frame of task `index` (an empty frame: the task's end mark), waiting for
    // room. False tells the producer that the stage wants no more frames of that task, or that the
    // stage was stopped while the producer waited. `giveUp` is a producing stage's stop request:
    // once set, the push no longer waits for room.
    virtual bool PushFrame(uint64_t index, std::shared_ptr<Frame> frame,
                           const std::atomic<bool>* giveUp = nullptr);
    // Resets the stage between jobs: wakes a producer waiting for room (it gets false), ends the
    // thread at its next test, also while it waits for room in the next stage, joins it, and
    // leaves the frame queue open and empty. Queued tasks stay queued and run after the next
    // start. One call suffices; see the stop order above.
    virtual void StopAll();
    // Quit for good, then StopAll().
    void Shutdown();

    std::shared_ptr<TaskQueue> GetTaskQueue() const { return taskQueue; }
    std::shared_ptr<FrameQueue> GetFrameQueue() const { return frameQueue; }

protected:
    void Run() override;
    bool HasWork() override;
    bool FetchWork() override;

    // Turns one input frame of `task` into the frame to forward. `frame` is an end frame once the
    // task's frames are exhausted; an empty result ends the task at this stage.
    virtual std::shared_ptr<Frame> ProcessFrame(const std::shared_ptr<Task>& task,
                                                const std::shared_ptr<Frame>& frame) = 0;
    // Works through one task; ends with SendEnd().
    virtual void RunTask(const std::shared_ptr<Task>& task);
    // Hands a frame of the current task to the next stage; false when there is none (the frame
    // is dropped) or it refused the frame.
    virtual bool Forward(std::shared_ptr<Frame> frame);

    // Marks the current task complete here (later frames of it are refused at once) and downstream.
    void SendEnd();
    // The task being worked on; only meaningful on the stage's own thread.
    const std::shared_ptr<Task>& CurrentTask() const { return currentTask; }

private:
    const std::string stageName;
    std::shared_ptr<TaskQueue> taskQueue;
    std::shared_ptr<FrameQueue> frameQueue;
    std::shared_ptr<Task> currentTask;
    std::shared_ptr<Processor> next;
    // Set by StopAll until the thread has been joined: the forwarding wait gives up on it.
    std::atomic<bool> stopping{false};
};

}  // namespace Pipeline
