#pragma once
// The video chain: the video filter unless the decoder hands over memory-mapped GPU frames, then the
// reverse stage when frames are wanted newest first, then the sink. Both stages are made on first
// need and reused across requests.

#include <memory>

#include "src/decoders/ffmpeg/MediaProcessor.h"

class FFmpegVideoFilter;
class VideoReverse;

class VideoProcessor : public MediaProcessor {
public:
    VideoProcessor();
    ~VideoProcessor() override;

    bool Start(void* owner, const std::shared_ptr<FFmpegDecoderSettings>& settings,
               const std::shared_ptr<FileHandle>& handle, int64_t startPts, int64_t endPts,
               int64_t durationPts, AVDecoder* decoder, const std::shared_ptr<SourceFrameQueue>& sink,
               bool fast) override;
    int Process(std::shared_ptr<MediaFrame> frame) override;

    FFmpegVideoFilter* GetFilter() const { return filter.get(); }
    VideoReverse* GetReverseStage() const { return reverseStage.get(); }

private:
    std::unique_ptr<FFmpegVideoFilter> filter;
    std::unique_ptr<VideoReverse> reverseStage;
};
