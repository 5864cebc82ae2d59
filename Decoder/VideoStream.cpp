/*
 * Defines VideoStream's destructor, which has nothing of its own to release.
 */
#include "Decoder/VideoStream.h"

VideoStream::~VideoStream() = default;
