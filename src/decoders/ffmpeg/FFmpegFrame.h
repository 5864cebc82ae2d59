#pragma once
// The owner of one decoded FFmpeg frame inside a media frame object: the frame object frees it
// through the allocation registry when it goes, whoever held it last.

struct AVFrame;

class FFmpegFrame {
public:
    FFmpegFrame() = default;
    ~FFmpegFrame();
    FFmpegFrame(const FFmpegFrame&) = delete;
    FFmpegFrame& operator=(const FFmpegFrame&) = delete;

    bool HasFrame() const { return avFrame != nullptr; }
    AVFrame* GetFrame() const { return avFrame; }
    // Stores the pointer; the caller disposes of the frame held before.
    void SetFrame(AVFrame* frame) { avFrame = frame; }

protected:
    AVFrame* avFrame = nullptr;
};
