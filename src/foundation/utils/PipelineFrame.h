#pragma once
// A frame travelling between pipeline stages. Payload frames are subclasses made with end false;
// a plain Frame with end true is the mark a stage receives when its task has no more frames.

#include <cstdint>

namespace Pipeline {

class Frame {
public:
    explicit Frame(bool end = false) : end(end) {}
    virtual ~Frame() = default;

    virtual bool IsEnd() const { return end; }

    // The index of the task the frame belongs to; set when the frame is queued.
    uint64_t index = 0;
    bool end = false;
};

}  // namespace Pipeline
