/*
 * Builds a new settings object on each call, so changing a field for one caller does not affect
 * the settings another caller holds.
 */
#include "src/pipeline/player/MakeFFmpegDecoderSettings.h"

std::shared_ptr<FFmpegDecoderSettings> MakeFFmpegDecoderSettings() {
    // Fields not assigned below keep the values that FFmpegDecoderSettings itself starts with.
    auto settings = std::make_shared<FFmpegDecoderSettings>();
    settings->option1 = true;
    settings->frameMode = 2;
    settings->hwDec = 4;
    settings->maxWidth = -1;
    settings->maxHeight = -1;
    settings->maxDecodeResRefProject = true;
    settings->forceDeint = false;
    settings->graphicsMMP = true;
    settings->outputPixelFormat = -1;
    // Below 1: the decoder's own default.
    settings->threads = -1;
    settings->decodeSeekFrameDelay = -1;
    settings->trackVidCount = 2;
    settings->audioParam1 = 0;
    settings->audioParam2 = 3;
    settings->audioParam3 = 2;
    settings->audioSampleRate = 44100;
    settings->audioParam4 = 3;
    return settings;
}
