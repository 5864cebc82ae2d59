#pragma once
// A subtitle stream of a file FFmpeg reads; its sections are read whole while probing, so it is
// never decoded packet by packet. Format codes: 1 SubRip, 2 ASS, 3 plain text, 4 WebVTT, 0 other.

#include "src/model/effectmodel/TextStream.h"

class FFmpegTextStream : public TextStream {
public:
    enum Format : int32_t { Other = 0, SubRip = 1, Ass = 2, PlainText = 3, WebVtt = 4 };
    FFmpegTextStream() = default;
    ~FFmpegTextStream() override = default;
};
