#pragma once
// Per-frame device data a hardware decoder attaches to its video frames (a texture of its own pool,
// a mapped surface); released with the frame.

class FFmpegVideoData {
public:
    FFmpegVideoData() = default;
    virtual ~FFmpegVideoData();
    FFmpegVideoData(const FFmpegVideoData&) = delete;
    FFmpegVideoData& operator=(const FFmpegVideoData&) = delete;
};
