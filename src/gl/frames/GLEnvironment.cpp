/*
 * Holds a device lock for the life of a scope and keeps the scope's frames alive until just before
 * the device is unlocked.
 */
#include "src/gl/frames/GLEnvironment.h"

#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/foundation/utils/Logging.h"

GLEnvironment::GLEnvironment(GLDevice* device) : mDevice(device) {
    CHECK_FATAL(device != nullptr, "Create GLEnvironment with none gl device.");
    mDevice->Lock(this);
    if (GLPainter* painter = mDevice->GetPainter()) painter->PurgeFrameBuffers();
}

GLEnvironment::~GLEnvironment() {
    // Cleared by hand because members are destroyed only after this body, when the device would
    // already be unlocked.
    mFrames.clear();
    mPool.reset();
    if (GLPainter* painter = mDevice->GetPainter()) painter->PurgeFrameBuffers();
    mDevice->Unlock(this);
}

void GLEnvironment::Keep(const std::shared_ptr<VideoFrame>& frame) {
    if (frame) mFrames.push_back(frame);
}

std::shared_ptr<VideoFrame> GLEnvironment::CreateFrame(const PairF& size) {
    // The pool is made on the first request, so a scope that creates no frames has none.
    if (!mPool) mPool = std::make_shared<TempFramePool>(mDevice);
    std::shared_ptr<VideoFrame> frame = mPool->CreateFrame(size);
    Keep(frame);
    return frame;
}
