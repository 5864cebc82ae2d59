/*
 * Gives the frame's virtual destructor its single out-of-line definition.
 */
#include "src/model/effectmodel/AudioFrame.h"

AudioFrame::~AudioFrame() = default;
