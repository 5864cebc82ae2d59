#pragma once
// The second thread of media decoding ("AVDecoder"): pops packets from the demuxer, decodes them
// with libavcodec and hands the frames out through a 2-frame output queue and a 16-frame cache that
// answers short backward seeks. Video frames pass through a mapping thread ("MemeryMap") that does
// the per-frame host copies off the decoding thread. Only its subclasses are made.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "src/decoders/ffmpeg/DecoderFrameCache.h"
#include "src/foundation/utils/BlockingQueue.h"
#include "src/foundation/utils/SecureThread.h"

extern "C" {
#include <libavutil/avutil.h>
}

struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
class AVDemuxer;
class ColorParameter;
class FFmpegDecoderSettings;
class FileHandle;
class MediaFrame;

using FrameBlockingQueue = BlockingQueue<std::shared_ptr<MediaFrame>>;

class AVDecoder : public SecureThread {
public:
    // Status and return codes of the decoding pipeline.
    static constexpr int kDone = 0;
    static constexpr int kAgain = -1;
    // From SendPacket only: the codec must give frames before it takes the packet (kept, no retry).
    static constexpr int kReceiveFirst = -2;
    static constexpr int kEnd = -3;
    static constexpr int kHardwareFailure = -4;
    static constexpr int kFailure = -5;

    static constexpr uint64_t kOutputCapacity = 2;
    static constexpr int32_t kCacheCapacity = 16;
    static constexpr int kSendRetries = 10;

    // The mapping thread: takes decoded video frames, lets the owner map them (mapToTex) and queues
    // them for the decoding thread, in order.
    class MemeryMap : public SecureThread {
    public:
        explicit MemeryMap(AVDecoder* owner);
        ~MemeryMap() override;

        FrameBlockingQueue input{10};
        FrameBlockingQueue mapped{100};

    protected:
        void Run() override;
        bool HasWork() override;
        bool FetchWork() override { return true; }

    private:
        AVDecoder* owner;
    };

    ~AVDecoder() override;

    bool Open(const std::shared_ptr<FFmpegDecoderSettings>& settings,
              const std::shared_ptr<FileHandle>& handle, AVDemuxer* demuxer, int32_t threads);
    // Waits for both threads to go idle, reopens the queues and sets them to work from `pts`. True
    // when the decoding thread runs (started now, or woken from its idle wait).
    bool Start(int64_t pts);
    void Stop(bool closeCodec);
    // Stops the demuxer and closes the queues: both threads go idle and the codec is flushed on
    // the decoding thread; the next Start reopens them.
    void Flush();
    // Whether a frame for `pts` can be delivered without a seek; `after` tells whether pts lies at
    // or after the decoder's current position. A cached pts replays the cache from that frame.
    bool CanServe(int64_t pts, bool& after);
    // The next frame: the cache's replay first, else the output queue (waiting while it runs);
    // empty at the end of the stream.
    std::shared_ptr<MediaFrame> ReceiveFrame();
    int32_t LastError();
    bool IsHardware() const { return hardware; }
    bool HasCachedFrames() const { return !cache.IsEmpty(); }

    const std::shared_ptr<FileHandle>& GetFileHandle() const { return fileHandle; }
    const std::shared_ptr<FFmpegDecoderSettings>& GetSettings() const { return settings; }
    int32_t GetThreadCount() const { return threadCount; }
    // For tests: the codec context and the size of the cache.
    AVCodecContext* GetCodecContext() const { return codecContext; }
    size_t CachedFrameCount() const { return cache.Size(); }

protected:
    AVDecoder();

    void Run() override;
    // True while the output queue has not ended; on the decoding thread an ended queue first
    // flushes the codec (once per run).
    bool HasWork() override;
    bool FetchWork() override { return true; }

    virtual bool OpenCodec();
    // Runs on the mapping thread for every video frame.
    virtual void mapToTex(std::shared_ptr<MediaFrame>& frame);
    virtual void CloseCodec();
    virtual void FlushCodec();
    // 0 sent, -1 offered again later (-2 after the codec's frames were read), -3 end of stream, -5 failure.
    virtual int SendPacket(AVPacket* packet);
    // 0 a frame, -1 more input needed, -3 end of stream, -4/-5 failure.
    virtual int receiveDecodedFrame(std::shared_ptr<MediaFrame>& frame);
    virtual AVCodecContext* CreateCodecContext();
    virtual void FixPts(int64_t& pts);
    virtual void QueueForMapping(std::shared_ptr<MediaFrame> frame);
    virtual bool TakeMappedFrame(std::shared_ptr<MediaFrame>& frame, bool wait);
    virtual std::shared_ptr<ColorParameter> GetColorParameter();

    // Closes the queues, then quits and joins both threads. Every concrete decoder's destructor
    // calls it first, so no thread calls into a half-destroyed decoder.
    void Shutdown();
    // The software context for the primary stream (the decoders' shared open path).
    AVCodecContext* CreateSoftwareContext(const char* logTag);
    bool IsDecodingThread() const;
    void SetStatus(int value);

    std::shared_ptr<FFmpegDecoderSettings> settings;
    std::shared_ptr<FileHandle> fileHandle;
    int64_t startPts = 0;
    int32_t threadCount = 1;
    AVDemuxer* demuxer = nullptr;
    AVCodecContext* codecContext = nullptr;
    AVBufferRef* hwDeviceRef = nullptr;
    AVFrame* receiveFrame = nullptr;
    bool hardware = false;
    int32_t status = 0;
    int64_t bestEffortPts = AV_NOPTS_VALUE;
    FrameBlockingQueue output{kOutputCapacity};
    DecoderFrameCache cache{kCacheCapacity};
    MemeryMap mapper{this};
    std::atomic<std::thread::id> decodeThreadId{};

private:
    bool flushedWhileIdle = false;
};
