#pragma once
// A decoded block of sound samples on its way through the media pipeline; the media decoders' audio
// frames derive from it.

#include "src/model/effectmodel/MediaFrame.h"

class AudioFrame : public MediaFrame {
public:
    AudioFrame() = default;
    ~AudioFrame() override;
};
