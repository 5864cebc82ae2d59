#include "src/decoders/ffmpeg/Audio/AudioProcessor.h"

#include "src/decoders/ffmpeg/Audio/AudioDecoder.h"
#include "src/decoders/ffmpeg/Audio/AudioReverseProcessor.h"
#include "src/decoders/ffmpeg/FFmpegDecoderSettings.h"

AudioProcessor::AudioProcessor() = default;

AudioProcessor::~AudioProcessor() {
    Stop(false);
    reverseStage.reset();
}

bool AudioProcessor::Start(void* newOwner, const std::shared_ptr<FFmpegDecoderSettings>& newSettings,
                           const std::shared_ptr<FileHandle>& handle, int64_t start, int64_t end,
                           int64_t duration, AVDecoder* newDecoder,
                           const std::shared_ptr<SourceFrameQueue>& sink, bool /*fast*/) {
    if (!dynamic_cast<AudioDecoder*>(newDecoder)) return false;
    // A chain still running from the previous request ends first.
    if (!stages.empty()) Stop(false);
    Remember(newOwner, newSettings, handle, start, end, duration, newDecoder, sink);
    // The previous chain's stage goes (its thread joined by its destructor); a new one starts with
    // no limit.
    stages.clear();
    reverseStage.reset();
    if (settings && settings->reverse) {
        reverseStage = std::make_unique<AudioReverseProcessor>();
        reverseStage->SetOwner(owner);
        reverseStage->Start(fileHandle, startPts, endPts, durationPts, &output);
        stages.push_back(reverseStage.get());
    }
    LinkHead();
    return true;
}
