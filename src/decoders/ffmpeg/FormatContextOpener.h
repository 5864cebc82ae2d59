#pragma once
// The one way a user's media file is opened with FFmpeg: as that very file (never an image
// sequence), through the local file protocol only, and never as a playlist or concat script that
// would make FFmpeg read other files or fetch URLs.

#include <cstdint>
#include <string>

struct AVFormatContext;

// The stated size of a picture stream above the pixel budget.
struct OversizedPicture {
    int64_t width = 0;
    int64_t height = 0;
};

// An open context with its stream information read, or none (a message on standard error).
// Pixel budget: a file with a picture stream whose size, as the container or the codec's header
// states it, is above PixelBudget is not opened, and nothing of it is decoded: the sizes the
// container declares are checked before the stream information is read, the probing decoders are
// bounded by the budget (FFmpeg's "max_pixels"), and the sizes found while probing (a parser's, a
// still picture's header) are checked after it, as is the first packet's own header (PNG, JPEG) of
// a moving-picture stream no probing decoder gave a frame of (a container that claims a smaller
// size than its frames have). `oversized`, when given, receives the size of such
// a stream (else it is left as it was).
AVFormatContext* OpenFormatContext(const std::string& path, OversizedPicture* oversized = nullptr);
// Closes a context from OpenFormatContext and nulls the pointer; null is ignored.
void CloseFormatContext(AVFormatContext** context);
// Whether seeking in this container goes by byte position.
bool UsesByteSeek(const AVFormatContext* context);
