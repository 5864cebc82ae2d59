#pragma once
// The demuxer of MP4 files read through the ISO media reader (MP4FileHandle): packets are built
// from the video track's samples, which carry their own sync flags.

#include <cstdint>

#include "Decoder/FFmpegDecoder/AVDemuxer.h"

class MP4Demuxer : public AVDemuxer {
public:
    ~MP4Demuxer() override;
    bool setFileInfo(const std::shared_ptr<FFmpegDecoderSettings>& settings, const std::shared_ptr<Resource>& resource,
                     const std::shared_ptr<FileHandle>& handle) override;
    bool seek(const TimeKey& time) override;
    int demux(AVPacket* packet) override;

private:
    std::atomic<uint32_t> sampleIndex{0};
    int64_t ptsOffset = 0;
    int64_t leadingSamples = 0;
};
