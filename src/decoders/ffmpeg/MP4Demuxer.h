#pragma once
// The demuxer of MP4 files read through the ISO media reader (MP4FileHandle): packets are built
// from the video track's samples, which carry their own sync flags.

#include <cstdint>

#include "src/decoders/ffmpeg/AVDemuxer.h"
#include "src/foundation/isobmff/IsoMediaFile.h"

class MP4Demuxer : public AVDemuxer {
public:
    ~MP4Demuxer() override;
    bool setFileInfo(const std::shared_ptr<FFmpegDecoderSettings>& settings, const std::shared_ptr<Resource>& resource,
                     const std::shared_ptr<FileHandle>& handle) override;
    bool seek(const TimeKey& time) override;
    int demux(AVPacket* packet) override;

    // What turns a sample's composition time into the pts FFmpeg gives its packet: the first
    // sample's packet has the stream's first packet pts (FFmpeg applies the start delay of the
    // track's edit list; the sample table does not carry it).
    static int64_t PtsOffset(const IsoMediaFile::VideoTrack& track, int64_t firstPacket);

private:
    std::atomic<uint32_t> sampleIndex{0};
    int64_t ptsOffset = 0;
    int64_t leadingSamples = 0;
};
