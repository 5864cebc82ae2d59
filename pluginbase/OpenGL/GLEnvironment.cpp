/*
 * Locks the device for the scope's lifetime and has its painter, if any, purge frame buffers at
 * both ends.
 */
#include "pluginbase/OpenGL/GLEnvironment.h"

#include "pluginbase/OpenGL/GLDevice.h"
#include "pluginbase/OpenGL/GLPainter.h"
#include "utils/Logging.h"

GLEnvironment::GLEnvironment(GLDevice* device) : mDevice(device) {
    CHECK_FATAL(device != nullptr, "Create GLEnvironment with none gl device.");
    mDevice->Lock(this);
    if (GLPainter* painter = mDevice->GetPainter()) painter->PurgeFrameBuffers();
}

GLEnvironment::~GLEnvironment() {
    // Purged before Unlock, while this scope still holds the device.
    if (GLPainter* painter = mDevice->GetPainter()) painter->PurgeFrameBuffers();
    mDevice->Unlock(this);
}
