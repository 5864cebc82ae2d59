#include "Decoder/FFmpegDecoder/FFmpegFrame.h"

#include "Decoder/FFmpegDecoder/AVFramePool.h"

FFmpegFrame::~FFmpegFrame() {
    FreeFrame(&avFrame);
}
