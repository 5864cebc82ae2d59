#pragma once
// The audio chain: the reverse stage when blocks are wanted newest first (made anew for every
// request), then the sink.

#include <memory>

#include "src/decoders/ffmpeg/MediaProcessor.h"

class AudioReverseProcessor;

class AudioProcessor : public MediaProcessor {
public:
    AudioProcessor();
    ~AudioProcessor() override;

    bool Start(void* owner, const std::shared_ptr<FFmpegDecoderSettings>& settings,
               const std::shared_ptr<FileHandle>& handle, int64_t startPts, int64_t endPts,
               int64_t durationPts, AVDecoder* decoder, const std::shared_ptr<SourceFrameQueue>& sink,
               bool fast) override;

private:
    std::unique_ptr<AudioReverseProcessor> reverseStage;
};
