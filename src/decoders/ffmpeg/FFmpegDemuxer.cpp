/*
 * Shuts the demuxer down while its own class still exists.
 */
#include "src/decoders/ffmpeg/FFmpegDemuxer.h"

FFmpegDemuxer::~FFmpegDemuxer() {
    Shutdown();
}
