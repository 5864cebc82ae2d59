/*
 * Defines TextStream's destructor, which has nothing of its own to release.
 */
#include "Decoder/TextStream.h"

TextStream::~TextStream() = default;
