#include "Decoder/AudioFrame.h"

AudioFrame::~AudioFrame() = default;
