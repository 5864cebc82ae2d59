#pragma once

class GlobalOpenGL;

// The drawing front of one device. This form carries only what the device protocol calls; the
// programs and drawing operations are added with the painter itself.
class GLPainter {
public:
    explicit GLPainter(GlobalOpenGL* global) : mGlobal(global) {}
    virtual ~GLPainter() = default;
    GLPainter(const GLPainter&) = delete;
    GLPainter& operator=(const GLPainter&) = delete;

    // Drops frame buffers left over from another holder of the device.
    void PurgeFrameBuffers() {}
    GlobalOpenGL* GetGlobalOpenGL() const { return mGlobal; }

private:
    GlobalOpenGL* mGlobal;
};
