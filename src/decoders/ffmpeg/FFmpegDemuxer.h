#pragma once
// The demuxer of files opened through libavformat (FFmpegFileHandle): the base's reading as is.

#include "src/decoders/ffmpeg/AVDemuxer.h"

class FFmpegDemuxer : public AVDemuxer {
public:
    ~FFmpegDemuxer() override;
};
