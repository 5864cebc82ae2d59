#pragma once

#include <memory>

#include "pluginbase/OpenGL/FrameBufferObject.h"

class GlobalOpenGL;

// The drawing front of one device. This form carries what the device protocol calls and the frame
// buffer object of the device's passes and read-backs; the programs and drawing operations are added
// with the painter itself. Its GL objects go with it, so it is deleted with a context current.
class GLPainter {
public:
    explicit GLPainter(GlobalOpenGL* global) : mGlobal(global) {}
    virtual ~GLPainter() = default;
    GLPainter(const GLPainter&) = delete;
    GLPainter& operator=(const GLPainter&) = delete;

    // Drops frame buffers left over from another holder of the device.
    void PurgeFrameBuffers() {}
    GlobalOpenGL* GetGlobalOpenGL() const { return mGlobal; }
    // The painter's one frame buffer object, made on first use (the device's context is current).
    FrameBufferObject* GetFrameBufferObject() {
        if (!mFrameBuffer) mFrameBuffer = std::make_unique<FrameBufferObject>();
        return mFrameBuffer.get();
    }

private:
    GlobalOpenGL* mGlobal;
    std::unique_ptr<FrameBufferObject> mFrameBuffer;
};
