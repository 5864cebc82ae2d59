#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log/CLog.h"

class FrameBufferObject;
class Texture2D;

// True when an X display is available (the preview widget tests need one).
bool HasDisplay();

// Reads a plane of a texture through a frame buffer object, rows bottom-up, tightly packed.
std::vector<uint8_t> ReadPlane(FrameBufferObject& fbo, Texture2D* texture, int plane, size_t bytes);

// Collects the logger's lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    bool Contains(const std::string& text) const;
    int Count(const std::string& text) const;
    std::vector<CLogRecord> Records() const;

private:
    mutable std::mutex mMutex;
    std::vector<CLogRecord> mRecords;
};
