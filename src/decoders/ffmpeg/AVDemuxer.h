#pragma once
// The first thread of media decoding: reads the packets of a file handle's primary stream, rebases
// their time stamps, starts every run on a key frame and hands the packets to the decoder thread
// through a 30-packet queue. The base reads through libavformat; MP4Demuxer reads MP4 samples.

#include <atomic>
#include <cstdint>
#include <memory>

#include "src/decoders/ffmpeg/AVFramePool.h"
#include "src/foundation/utils/BlockingQueue.h"
#include "src/foundation/utils/SecureThread.h"
#include "src/foundation/utils/TimeKey.h"

struct AVPacket;
class FileHandle;
class FFmpegResource;
class Resource;
class FFmpegDecoderSettings;

// Packets the queue refuses or throws away are freed through the allocation registry.
struct FreePacketOnDrop {
    void operator()(AVPacket*& packet) const noexcept { FreePacket(&packet); }
};
using PacketQueue = BlockingQueue<AVPacket*, FreePacketOnDrop>;

class AVDemuxer : public SecureThread {
public:
    static constexpr uint64_t kQueueCapacity = 30;

    AVDemuxer();
    ~AVDemuxer() override;

    // False, with nothing changed, for a resource that is not an FFmpegResource.
    virtual bool setFileInfo(const std::shared_ptr<FFmpegDecoderSettings>& settings,
                             const std::shared_ptr<Resource>& resource, const std::shared_ptr<FileHandle>& handle);
    virtual bool seek(const TimeKey& time);
    // 0 a packet; -1 nothing this time (read on); -3 end of file; -5 failure.
    virtual int demux(AVPacket* packet);

    bool SeekAndStart(const TimeKey& time);
    // The front packet, still owned by the queue; null at the end or when stopped.
    AVPacket* Peek();
    // The front packet, now owned by the caller; null at the end or when stopped.
    AVPacket* Pop();
    bool CanReachWithoutSeek(int64_t targetPts);
    void Stop();
    void Reset();
    void DropSavedPacket();
    bool HasSavedPacket() const { return imagePacket != nullptr; }
    int64_t LastPoppedPts() const { return lastPoppedPts; }
    size_t QueuedPackets() { return packets.Size(); }
    size_t WaitingProducers() { return packets.WaitingPushers(); }

protected:
    void Run() override;
    bool HasWork() override;
    bool FetchWork() override;
    // Closes the queue, then quits and joins the thread; every destructor in the line calls it
    // before its own members go.
    void Shutdown();

    std::shared_ptr<FFmpegDecoderSettings> settings;
    std::shared_ptr<FFmpegResource> resource;
    std::shared_ptr<FileHandle> fileHandle;
    PacketQueue packets;
    AVPacket* pending = nullptr;
    AVPacket* imagePacket = nullptr;
    std::atomic<int64_t> lastPoppedPts{-1};
    std::atomic<bool> waitForKey{true};
    std::atomic<int64_t> firstKeyPts{0};

private:
    void EndOfStream();
};
