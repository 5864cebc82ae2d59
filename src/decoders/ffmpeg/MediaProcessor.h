#pragma once
// The processing end of media decoding: takes each decoded frame from the media decoder, passes it
// through the processing stages the request needs and pushes it, under the request's owner tag,
// into the consumer's frame queue. The chain is chosen at every Start.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/decoders/ffmpeg/StageLink.h"

class AVDecoder;
class AVProcessor;
class FFmpegDecoderSettings;
class FileHandle;
class MediaFrame;
class SourceFrameQueue;

class MediaProcessor {
public:
    MediaProcessor() = default;
    virtual ~MediaProcessor();
    MediaProcessor(const MediaProcessor&) = delete;
    MediaProcessor& operator=(const MediaProcessor&) = delete;

    // Stores the request and builds the chain ending at `sink`; false (no chain) for a decoder of
    // the other media kind.
    virtual bool Start(void* owner, const std::shared_ptr<FFmpegDecoderSettings>& settings,
                       const std::shared_ptr<FileHandle>& handle, int64_t startPts, int64_t endPts,
                       int64_t durationPts, AVDecoder* decoder, const std::shared_ptr<SourceFrameQueue>& sink,
                       bool fast) = 0;
    // Stops every stage and joins their threads; without keepQueued the sink is cut off first, so
    // frames still inside the chain never reach it.
    virtual void Stop(bool keepQueued);
    // 0 accepted, -4 hardware failure, -3 or -5 the request has ended. An empty frame is the end
    // mark and travels through the chain.
    virtual int Process(std::shared_ptr<MediaFrame> frame);

    // The chain as built by the last Start, first stage first.
    const std::vector<AVProcessor*>& GetStages() const { return stages; }

protected:
    // Stores the request's values and points the output at the sink.
    void Remember(void* owner, const std::shared_ptr<FFmpegDecoderSettings>& settings,
                  const std::shared_ptr<FileHandle>& handle, int64_t startPts, int64_t endPts,
                  int64_t durationPts, AVDecoder* decoder, const std::shared_ptr<SourceFrameQueue>& sink);
    // head becomes a copy of the first stage's input link, or of the output without stages.
    void LinkHead();

    std::shared_ptr<FFmpegDecoderSettings> settings;
    void* owner = nullptr;
    std::shared_ptr<FileHandle> fileHandle;
    int64_t startPts = 0;
    int64_t endPts = 0;
    int64_t durationPts = 0;
    AVDecoder* decoder = nullptr;
    StageLink head;
    StageLink output;
    std::vector<AVProcessor*> stages;
};
