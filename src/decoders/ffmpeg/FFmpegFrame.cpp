/*
 * Frees the held AVFrame together with the frame object around it.
 */
#include "src/decoders/ffmpeg/FFmpegFrame.h"

#include "src/decoders/ffmpeg/AVFramePool.h"

FFmpegFrame::~FFmpegFrame() {
    FreeFrame(&avFrame);
}
