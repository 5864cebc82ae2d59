#pragma once
// The one way a user's media file is opened with FFmpeg: as that very file (never an image
// sequence), through the local file protocol only, and never as a playlist or concat script that
// would make FFmpeg read other files or fetch URLs.

#include <string>

struct AVFormatContext;

// An open context with its stream information read, or none (a message on standard error).
AVFormatContext* OpenFormatContext(const std::string& path);
// Closes a context from OpenFormatContext and nulls the pointer; null is ignored.
void CloseFormatContext(AVFormatContext** context);
// Whether seeking in this container goes by byte position.
bool UsesByteSeek(const AVFormatContext* context);
