#include "frames/GLEnvironment.h"

#include "pluginbase/OpenGL/GLDevice.h"
#include "pluginbase/OpenGL/GLPainter.h"
#include "frames/TempFramePool.h"
#include "utils/Logging.h"

GLEnvironment::GLEnvironment(GLDevice* device) : mDevice(device) {
    CHECK_FATAL(device != nullptr, "Create GLEnvironment with none gl device.");
    mDevice->Lock(this);
    if (GLPainter* painter = mDevice->GetPainter()) painter->PurgeFrameBuffers();
}

GLEnvironment::~GLEnvironment() {
    mFrames.clear();
    mPool.reset();
    if (GLPainter* painter = mDevice->GetPainter()) painter->PurgeFrameBuffers();
    mDevice->Unlock(this);
}

void GLEnvironment::Keep(const std::shared_ptr<VideoFrame>& frame) {
    if (frame) mFrames.push_back(frame);
}

std::shared_ptr<VideoFrame> GLEnvironment::CreateFrame(const PairF& size) {
    if (!mPool) mPool = std::make_shared<TempFramePool>(mDevice);
    std::shared_ptr<VideoFrame> frame = mPool->CreateFrame(size);
    Keep(frame);
    return frame;
}
