#pragma once
// The settings of one media decoding request, shared (as a copy) by all tasks of that request.

#include <cstdint>

#include "src/decoders/ffmpeg/DecoderSettings.h"

class FFmpegDecoderSettings : public DecoderSettings {
public:
    bool reverse = false;
    bool option1 = true;
    // 0: a task ends as soon as the processing stage accepted one frame.
    int32_t frameMode = 2;
    // 0 CUDA, 1 DXVA, 2 Quick Sync, anything else software (4 is what every fallback writes).
    int32_t hwDec = 4;
    // Largest output size; negative means no limit.
    int32_t maxWidth = -1;
    int32_t maxHeight = -1;
    bool maxDecodeResRefProject = true;
    bool forceDeint = false;
    bool graphicsMMP = true;
    int32_t outputPixelFormat = -1;
    // Below 1 means 6.
    int32_t threads = 6;
    int32_t decodeSeekFrameDelay = -1;
    int32_t trackVidCount = 2;
    int64_t audioParam1 = 0;
    int32_t audioParam2 = 3;
    int32_t audioParam3 = 2;
    int32_t audioSampleRate = 44100;
    int32_t audioParam4 = 3;
};
