#pragma once
// A picture stream of a resource: moving pictures, a still picture or the cover art of a file.

#include "Decoder/Stream.h"

class VideoStream : public Stream {
public:
    VideoStream() = default;
    ~VideoStream() override;

    // The channel count of the decoded picture; -1 when the stream does not know it.
    virtual int32_t GetChannelCount() { return -1; }

    // A picture attached to the file (an album cover), not part of its video.
    bool coverArt = false;
};
