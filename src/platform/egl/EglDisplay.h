#pragma once

#include <string>
#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>

// The process's one EGL display, and the config every GL context of the program is made from. All
// contexts share objects only within one display, so there is exactly one. The platform is chosen
// before the first use: X11 when a preview window must be shown, else Mesa's surfaceless platform.
class EglDisplay {
public:
    enum class Platform { Surfaceless, X11 };

    // Chooses the platform of the display; only effective before the first Instance call.
    static void SelectPlatform(Platform platform);
    // Opens the display on first use. It is never closed: devices destroyed during process exit
    // may still release their contexts through it.
    static EglDisplay& Instance();

    bool IsValid() const { return mDisplay != EGL_NO_DISPLAY; }
    Platform GetPlatform() const { return mPlatform; }
    EGLDisplay Handle() const { return mDisplay; }
    EGLConfig Config() const { return mConfig; }
    bool HasExtension(const char* name) const;
    // The text of the failure that left the display invalid.
    const std::string& InitError() const { return mInitError; }

    // A desktop OpenGL 3.3 core context sharing objects with `share` (may be EGL_NO_CONTEXT);
    // EGL_NO_CONTEXT on failure, with the reason logged.
    EGLContext CreateContext(EGLContext share);
    void DestroyContext(EGLContext context);
    // The surface a context without a window is made current with: none when the display supports
    // surfaceless contexts, else a 1x1 pbuffer.
    EGLSurface CreateHiddenSurface();
    EGLSurface CreateWindowSurface(unsigned long nativeWindow);
    void DestroySurface(EGLSurface surface);

    bool MakeCurrent(EGLSurface surface, EGLContext context);
    bool DoneCurrent();
    bool SwapBuffers(EGLSurface surface);
    bool SwapInterval(int interval);

    static std::string ErrorText(EGLint code);

private:
    EglDisplay();
    EglDisplay(const EglDisplay&) = delete;
    EglDisplay& operator=(const EglDisplay&) = delete;

    Platform mPlatform = Platform::Surfaceless;
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLConfig mConfig = nullptr;
    bool mSurfaceless = false;
    std::string mExtensions;
    std::string mInitError;
};
