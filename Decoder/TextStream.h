#pragma once
// A subtitle stream of a resource.

#include "Decoder/Stream.h"

class TextStream : public Stream {
public:
    TextStream() = default;
    ~TextStream() override;

    bool IsDecoderStream() override { return false; }
};
