#include "Decoder/FFmpegDecoder/FFmpegDemuxer.h"

FFmpegDemuxer::~FFmpegDemuxer() {
    Shutdown();
}
