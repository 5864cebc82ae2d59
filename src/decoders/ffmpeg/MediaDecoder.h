#pragma once
// The media resource's decoder. Each request becomes one task per time range; the tasks run one
// after the other on the decoder's own thread through a pipeline of demuxer, decoder thread and
// processing stage that is kept from task to task while file and settings allow. It seeks so that
// decoding starts on a key frame at or before the range, picks the frames of the range, ends each
// request with an end marker in the caller's queue, falls back from hardware to software decoding,
// re-seeks earlier when a seek landed too late, and lets a newer request interrupt an older one.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/IDecoder.h"
#include "src/foundation/utils/SecureThread.h"

class AVDecoder;
class AVDemuxer;
class FFmpegDecoderSettings;
class FFmpegResource;
class GLDevice;
class MediaFrame;
class MediaProcessor;

class MediaDecoder : public IDecoder, public SecureThread {
public:
    struct Task {
        bool abort = false;
        bool first = true;
        bool interrupt = true;
        void* owner = nullptr;
        std::shared_ptr<FFmpegResource> resource;
        std::shared_ptr<FileHandle> sourceHandle;
        std::shared_ptr<FileHandle> workHandle;
        std::string uuid;
        std::shared_ptr<FFmpegDecoderSettings> settings;
        TimeKey start;
        TimeKey length;
        TimeKey duration;
        std::shared_ptr<SourceFrameQueue> sink;
        bool exact = false;
        bool last = true;
        bool reverse = false;
        bool forceDeint = false;
        bool softwareRetry = false;
        int32_t retries = 0;
        int64_t startPts = 0;
        bool incomplete = false;
    };

    static constexpr int32_t kMaxRetries = 12;

    // Takes a pooled offscreen GL device for its video decoders.
    MediaDecoder();
    // Uses `device` (may be null: decoded pictures then stay in host memory) and does not give it back.
    explicit MediaDecoder(GLDevice* device);
    ~MediaDecoder() override;

    bool CanDecode(std::shared_ptr<Resource> resource) override;
    void Configure(CConfigurations* configurations) override;
    void SetCallbacks(const DecoderCallbacks& callbacks) override;
    bool IsIdle() override;
    bool HasRequestFor(void* owner) override;
    bool Decode(void* owner, std::shared_ptr<Resource> resource, std::shared_ptr<FileHandle> handle,
                std::shared_ptr<DecoderSettings> settings, std::shared_ptr<SourceFrameQueue> sink,
                const std::vector<TimeRange>& ranges, DecodeFlags flags) override;
    void Stop() override;

    // The configured settings (empty until Configure); for the owner and tests.
    std::shared_ptr<FFmpegDecoderSettings> GetSettings() const { return settings; }
    // The decoder stage of the pipeline, null before the first task; for tests.
    AVDecoder* GetDecoderStage() const { return decoder.get(); }
    // {start, length} of the current task (when there is one) and of the queued tasks, in order; for tests.
    std::vector<std::pair<TimeKey, TimeKey>> TaskRanges();

protected:
    void Run() override;
    bool HasWork() override;
    bool FetchWork() override;

private:
    enum Status { kGo = 0, kHeld = -1, kFinished = -3, kHardwareFailure = -4, kRetry = -5 };

    void RunTask(const std::shared_ptr<Task>& task);
    // The steps of a task's frame loop; RunTask keeps the interrupt and stop checks between them.
    // The decoder's next frame, or null with `status` set: retry, finished, or hardware failure
    // (the task is then queued again for software).
    std::shared_ptr<MediaFrame> ReceiveNext(const std::shared_ptr<Task>& task, int& status);
    // The stream or range ended: closes the chain's segment or hands it the end (`chainEnded` set
    // when it took it).
    void RunOut(const std::shared_ptr<Task>& task, bool& chainEnded);
    // Marks the next frame to go out as seeked or not (the first after a seek once); false without one.
    bool MarkSeek(const std::shared_ptr<MediaFrame>& toMark, bool& marked);
    // Pushes a held-back frame, then `frame`; true when the chain refused one.
    bool PushHeldAndFrame(const std::shared_ptr<Task>& task, std::shared_ptr<MediaFrame>& held,
                          const std::shared_ptr<MediaFrame>& frame);
    // Ends the request: through the running chain, or straight to the sink when the chain has not.
    void MarkEnd(const std::shared_ptr<Task>& task, bool chainEnded);
    bool Prepare(const std::shared_ptr<Task>& task);
    bool Rebuild(const std::shared_ptr<Task>& task);
    bool SeekAndStart(const std::shared_ptr<Task>& task);
    int PushFrame(const std::shared_ptr<Task>& task, std::shared_ptr<MediaFrame> frame);
    void RestartInSoftware(const std::shared_ptr<Task>& task);
    bool RetryEarlier(const std::shared_ptr<Task>& task);
    bool InterruptQueued();
    void StopStages();
    void RecordFailedKind(const std::shared_ptr<Task>& task, int32_t kind);
    static std::shared_ptr<MediaFrame> MakeEmptyFrame(const std::shared_ptr<FileHandle>& handle);

    DecoderCallbacks callbacks;
    std::shared_ptr<FFmpegDecoderSettings> settings;
    std::deque<std::shared_ptr<Task>> tasks;
    std::shared_ptr<Task> previousTask;
    std::shared_ptr<Task> currentTask;
    std::unique_ptr<AVDemuxer> demuxer;
    std::unique_ptr<AVDecoder> decoder;
    std::unique_ptr<MediaProcessor> processor;
    GLDevice* glDevice = nullptr;
    bool ownsDevice = false;
    bool seeked = true;
    // Set by a frame loop whose task was copied to the queue front for software or an earlier seek.
    bool fallbackPending = false;
    bool reseekPending = false;
    // The processing chain was started for the running request and has not been handed its end.
    bool stageOpen = false;
    // The running task's request has its end mark.
    bool endMarked = false;
};
