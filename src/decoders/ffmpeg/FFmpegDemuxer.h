#pragma once
// The demuxer of files opened through libavformat (FFmpegFileHandle): the base's reading as is.

#include "Decoder/FFmpegDecoder/AVDemuxer.h"

class FFmpegDemuxer : public AVDemuxer {
public:
    ~FFmpegDemuxer() override;
};
