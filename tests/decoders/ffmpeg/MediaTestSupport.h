#pragma once
// Paths of the media files that tools/mediafiles writes at build time, and an FFmpeg context that
// closes itself.

#include <memory>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

inline std::string MediaFixture(const std::string& name) {
    // Appended step by step: g++ 12 wrongly warns of an overflow on the chained operator+.
    std::string path(PM_MEDIA_FIXTURE_DIR);
    path += '/';
    path += name;
    return path;
}

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextCloser>;
