#pragma once

#include <EGL/egl.h>

#include "src/platform/egl/GLContextCheck.h"
#include "src/gl/opengl/GLDevice.h"

// The GL device of this platform: an OpenGL 3.3 core context of the process's EGL display that shares
// its objects with the main device of its owner. This class is the hidden kind, made current without a
// window (surfaceless, or a 1x1 pbuffer where the display lacks that); EglWidgetDevice adds the window.
class EglGLDevice : public GLDevice {
public:
    explicit EglGLDevice(GlobalOpenGL* owner);
    ~EglGLDevice() override;

    bool isValid() const override { return GetNativeContext() != nullptr; }
    void swapBuffer() override;
    bool lastSwapMayBeStale() const override { return mSwapMayBeStale; }
    void setVSync(bool on) override;
    void enableInputMethod() override {}
    void disableInputMethod() override {}
    int width() const override { return 0; }
    int height() const override { return 0; }
    unsigned defaultFramebuffer() const override { return 0; }
    PairF cursorPos() const override { return MapPoint(PairF()); }
    void makeCurrent() override;
    void doneCurrent() override;

    // Creates the context (once); false leaves the device without context. With a donor (a hidden
    // device of the same owner, never used) the donor's context is taken over instead of making one,
    // which leaves the donor without context.
    bool createGLContext(EglGLDevice* donor = nullptr);
    // Opens the process's EGL display on the platform the first context would choose, which loads the
    // GL driver; whether the display is usable. The first context opens it as well when nobody did.
    static bool OpenDisplay();
    // Checks once per process, on the first context, that it offers what the layer calls (see
    // CheckContext) and that the EGL entry points are resolved.
    static bool initGlad();
    // True when the context described by `lookup` has everything the layer needs; otherwise logs
    // "gladLoadGL faield!" and each missing item.
    static bool CheckContext(const GLContextCheck::Lookup& lookup);
    // Peak and full-frame luminance of an HDR output in units of 80 nits; no output here is HDR, so
    // both are -1/80.
    static void GetHdrLuminance(float& peak, float& fullFrame);

protected:
    // For subclasses that need their own surface before the context is made.
    EglGLDevice(GlobalOpenGL* owner, bool createContextNow);
    // The surface the context is made current with; false when the device cannot have one.
    virtual bool CreateSurface(EGLSurface& surface);

private:
    // Hands this device's context to another device: this one keeps none, and its own surface goes.
    EGLContext GiveContext();

    EGLSurface mSurface = EGL_NO_SURFACE;
    // The surface's size on the X server right after the last swap (0 x 0 before the first), and
    // whether that swap may have shown a frame drawn at another size (see lastSwapMayBeStale).
    EGLint mSwapWidth = 0;
    EGLint mSwapHeight = 0;
    bool mSwapMayBeStale = false;
    // What was current on the holding thread before makeCurrent, restored by doneCurrent, so that a
    // thread holding one device can hold another inside (the global context's main device).
    EGLContext mPreviousContext = EGL_NO_CONTEXT;
    EGLSurface mPreviousDraw = EGL_NO_SURFACE;
    EGLSurface mPreviousRead = EGL_NO_SURFACE;
};
