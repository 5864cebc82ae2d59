#pragma once
// The render information of one picture render pass: the GL device and frame pool of the pass,
// the canvas and output sizes, the output mode and the progress callback. A copy shares the device
// and the pool and owns a copy of the callback.

#include <functional>
#include <memory>
#include <utility>

#include "player/UniversalInfo.h"

class GLDevice;
class TempFramePool;

class VideoUniversalInfo : public UniversalInfo {
public:
    VideoUniversalInfo() = default;
    VideoUniversalInfo(GLDevice* device, std::shared_ptr<TempFramePool> pool)
        : device(device), framePool(std::move(pool)) {}
    VideoUniversalInfo(const VideoUniversalInfo&) = default;
    VideoUniversalInfo& operator=(const VideoUniversalInfo&) = default;
    ~VideoUniversalInfo() override = default;

    GLDevice* device = nullptr;
    std::shared_ptr<TempFramePool> framePool;
    std::pair<int, int> canvasSize{1920, 1080};
    std::pair<int, int> renderSize{1920, 1080};
    std::pair<int, int> outputSize{1920, 1080};
    // 1 makes the image renderer produce an 8-bit RGBA texture.
    int outputMode = 0;
    // Receives the progress of the render, 0 to 1; may be empty.
    std::function<void(double)> progress;
};
