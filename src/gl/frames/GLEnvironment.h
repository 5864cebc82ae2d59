#pragma once

#include <memory>
#include <vector>

#include "src/foundation/utils/PairF.h"

class GLDevice;
class TempFramePool;
class VideoFrame;

// The scope through which all GL work runs: holds a device for the calling thread with its context
// current from construction to destruction. Scopes on one thread nest.
class GLEnvironment {
public:
    explicit GLEnvironment(GLDevice* device);
    ~GLEnvironment();
    GLEnvironment(const GLEnvironment&) = delete;
    GLEnvironment& operator=(const GLEnvironment&) = delete;

    GLDevice* GetDevice() const { return mDevice; }
    // Keeps the frame (and its texture) alive until the scope ends; null is ignored.
    void Keep(const std::shared_ptr<VideoFrame>& frame);
    // A frame with a pooled texture of the device, resized to `size` unless it is (0, 0); it lives
    // until the scope ends.
    std::shared_ptr<VideoFrame> CreateFrame(const PairF& size);

private:
    GLDevice* mDevice;
    // Declared before the kept frames: frames go first, then the pool takes the textures back.
    std::shared_ptr<TempFramePool> mPool;
    std::vector<std::shared_ptr<VideoFrame>> mFrames;
};
