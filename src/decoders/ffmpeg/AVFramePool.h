#pragma once
// Every FFmpeg frame and packet of the media engine is allocated and freed here, with a short text
// naming the code that made it, so that a process-wide registry knows what is alive and who made it.

#include <cstdint>

struct AVFrame;
struct AVPacket;

AVFrame* AllocFrame(const char* tag);
AVPacket* AllocPacket(const char* tag);
// Nothing for a null address or pointer; otherwise unregisters and frees, nulling the pointer.
void FreeFrame(AVFrame** frame);
void FreePacket(AVPacket** packet);
// An existing frame is emptied for reuse; a null pointer receives a new frame.
void EnsureFrame(AVFrame** frame, const char* tag);
void EnsurePacket(AVPacket** packet, const char* tag);
// When both are set, the destination becomes a new reference to the source's buffers.
void RefFrame(AVFrame* destination, const AVFrame* source);
void RefPacket(AVPacket* destination, const AVPacket* source);
// False for FFmpeg's missing-timestamp value.
bool HasTimestamp(int64_t timestamp);

// What the registry holds, for diagnostics and tests.
struct AVFramePoolCounts {
    int64_t liveFrames = 0;
    int64_t livePackets = 0;
    int64_t frameEntries = 0;
    int64_t packetEntries = 0;
};
AVFramePoolCounts GetAVFramePoolCounts();
// The tag registered for a live frame, or null.
const char* GetFrameTag(const AVFrame* frame);
