/*
 * Opens one EGL display for the process and makes contexts and surfaces from a single config.
 * SelectPlatform has to come before the first Instance call, because the constructor reads the
 * choice once. A failed step there leaves no display and a text in mInitError; the methods that
 * use the display check IsValid first and then do nothing or return a failure value. EGL keeps its
 * last error per thread, so ErrorText gets eglGetError right after the failing call.
 */
#include "src/platform/egl/EglDisplay.h"

#include <atomic>
#include <cstring>

#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// A store made after the constructor has run has no effect on the existing display.
std::atomic<EglDisplay::Platform> gSelectedPlatform{EglDisplay::Platform::Surfaceless};

// Matches whole names in a space-separated list: a plain strstr would find EGL_KHR_image inside
// EGL_KHR_image_base. A hit counts only between spaces or the list's ends; otherwise the search
// resumes one character further. A null list holds nothing.
bool HasToken(const char* list, const char* name) {
    if (!list) return false;
    const size_t len = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[len] == '\0' || p[len] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

}  // namespace

void EglDisplay::SelectPlatform(Platform platform) {
    gSelectedPlatform = platform;
}

// The local static is built once, even when several threads make the first call together.
EglDisplay& EglDisplay::Instance() {
    // Deliberately leaked: see the header.
    static EglDisplay* instance = new EglDisplay();
    return *instance;
}

EglDisplay::EglDisplay() : mPlatform(gSelectedPlatform.load()) {
    // Client extensions can be queried before a display exists. EGL may answer null here, which
    // HasToken takes as an empty list.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (mPlatform == Platform::X11) {
        if (HasToken(clientExtensions, "EGL_KHR_platform_x11") ||
            HasToken(clientExtensions, "EGL_EXT_platform_x11")) {
            // The default X display (DISPLAY): windows are server objects, so Qt's own connection
            // and this one name the same windows.
            mDisplay = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, EGL_DEFAULT_DISPLAY, nullptr);
        }
    } else if (HasToken(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        mDisplay = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (mDisplay == EGL_NO_DISPLAY) {
        mInitError = mPlatform == Platform::X11 ? "no EGL display for the X11 platform"
                                                : "no EGL display for the surfaceless platform";
        LOG_ERROR("[EGL]%s", mInitError.c_str());
        return;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(mDisplay, &major, &minor)) {
        mInitError = FormatString("eglInitialize failed: %s", ErrorText(eglGetError()).c_str());
        LOG_ERROR("[EGL]%s", mInitError.c_str());
        mDisplay = EGL_NO_DISPLAY;
        return;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        mInitError = "desktop OpenGL is not available through EGL";
        LOG_ERROR("[EGL]%s", mInitError.c_str());
        // The display is initialised by now, so a failure from here on terminates it before
        // dropping the handle.
        eglTerminate(mDisplay);
        mDisplay = EGL_NO_DISPLAY;
        return;
    }
    const char* ext = eglQueryString(mDisplay, EGL_EXTENSIONS);
    mExtensions = ext ? ext : "";
    // Needs mExtensions filled first, since HasExtension searches that string.
    mSurfaceless = HasExtension("EGL_KHR_surfaceless_context");

    // On X11 one config must serve both windows and pbuffers, so that a context made from it can
    // be used with either kind of surface.
    const EGLint surfaceType =
        mPlatform == Platform::X11 ? (EGL_WINDOW_BIT | EGL_PBUFFER_BIT) : EGL_PBUFFER_BIT;
    // The sizes are minimums, so a config with more depth bits can match too.
    const EGLint attribs[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                              EGL_RED_SIZE,     8,           EGL_GREEN_SIZE,      8,
                              EGL_BLUE_SIZE,    8,           EGL_DEPTH_SIZE,      24,
                              EGL_NONE};
    EGLint count = 0;
    // EGL reports success even when nothing matches, with count 0, so both results are checked.
    if (!eglChooseConfig(mDisplay, attribs, &mConfig, 1, &count) || count < 1) {
        mInitError = "no EGL config for OpenGL rendering";
        LOG_ERROR("[EGL]%s", mInitError.c_str());
        eglTerminate(mDisplay);
        mDisplay = EGL_NO_DISPLAY;
        return;
    }
    LOG_INFO("[EGL]display %d.%d on the %s platform, surfaceless contexts: %s", major, minor,
             mPlatform == Platform::X11 ? "X11" : "surfaceless", mSurfaceless ? "yes" : "no");
}

bool EglDisplay::HasExtension(const char* name) const {
    return HasToken(mExtensions.c_str(), name);
}

// Asks for an OpenGL 3.3 core context, sharing objects with share unless that is EGL_NO_CONTEXT.
// The new context isn't current yet; MakeCurrent does that. A failure is logged and returned as
// EGL_NO_CONTEXT, and the caller ends a good one with DestroyContext.
EGLContext EglDisplay::CreateContext(EGLContext share) {
    if (!IsValid()) return EGL_NO_CONTEXT;
    eglBindAPI(EGL_OPENGL_API);  // the bound API is per thread
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                              3,
                              EGL_CONTEXT_MINOR_VERSION,
                              3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK,
                              EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    EGLContext context = eglCreateContext(mDisplay, mConfig, share, attribs);
    if (context == EGL_NO_CONTEXT) {
        LOG_ERROR("[EGL]eglCreateContext failed: %s", ErrorText(eglGetError()).c_str());
    }
    return context;
}

void EglDisplay::DestroyContext(EGLContext context) {
    if (IsValid() && context != EGL_NO_CONTEXT) eglDestroyContext(mDisplay, context);
}

// Gives a 1x1 pbuffer to contexts that can't be current without a surface. With surfaceless
// support EGL_NO_SURFACE is the normal answer and goes to MakeCurrent as it is, so that value
// alone doesn't mean failure.
EGLSurface EglDisplay::CreateHiddenSurface() {
    if (!IsValid() || mSurfaceless) return EGL_NO_SURFACE;
    const EGLint attribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(mDisplay, mConfig, attribs);
    if (surface == EGL_NO_SURFACE) {
        LOG_ERROR("[EGL]eglCreatePbufferSurface failed: %s", ErrorText(eglGetError()).c_str());
    }
    return surface;
}

// The X window's visual has to fit mConfig, or EGL refuses with EGL_BAD_MATCH. The surface doesn't
// own the window; release it with DestroySurface.
EGLSurface EglDisplay::CreateWindowSurface(unsigned long nativeWindow) {
    if (!IsValid() || mPlatform != Platform::X11) {
        LOG_ERROR("[EGL]a window surface needs the X11 platform");
        return EGL_NO_SURFACE;
    }
    EGLSurface surface =
        eglCreateWindowSurface(mDisplay, mConfig, static_cast<EGLNativeWindowType>(nativeWindow), nullptr);
    if (surface == EGL_NO_SURFACE) {
        LOG_ERROR("[EGL]eglCreateWindowSurface failed: %s", ErrorText(eglGetError()).c_str());
    }
    return surface;
}

void EglDisplay::DestroySurface(EGLSurface surface) {
    if (IsValid() && surface != EGL_NO_SURFACE) eglDestroySurface(mDisplay, surface);
}

// Uses one surface for drawing and reading. A context is current per thread, so call this on the
// thread that renders; one still current on another thread fails with EGL_BAD_ACCESS.
bool EglDisplay::MakeCurrent(EGLSurface surface, EGLContext context) {
    if (!IsValid()) return false;
    eglBindAPI(EGL_OPENGL_API);
    if (!eglMakeCurrent(mDisplay, surface, surface, context)) {
        LOG_ERROR("[EGL]eglMakeCurrent failed: %s", ErrorText(eglGetError()).c_str());
        return false;
    }
    return true;
}

// Releases the calling thread's context, which must happen before another thread can make it
// current.
bool EglDisplay::DoneCurrent() {
    if (!IsValid()) return false;
    if (!eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT)) {
        LOG_ERROR("[EGL]eglMakeCurrent (none) failed: %s", ErrorText(eglGetError()).c_str());
        return false;
    }
    return true;
}

// Failures aren't logged here; false also covers a missing display or surface.
bool EglDisplay::SwapBuffers(EGLSurface surface) {
    return IsValid() && surface != EGL_NO_SURFACE && eglSwapBuffers(mDisplay, surface) == EGL_TRUE;
}

// Acts on the surface current on the calling thread, so it comes after MakeCurrent. An interval of
// 0 swaps without waiting for a video frame.
bool EglDisplay::SwapInterval(int interval) {
    return IsValid() && eglSwapInterval(mDisplay, interval) == EGL_TRUE;
}

std::string EglDisplay::ErrorText(EGLint code) {
    switch (code) {
        case EGL_SUCCESS:
            return "EGL_SUCCESS";
        case EGL_NOT_INITIALIZED:
            return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS:
            return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC:
            return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE:
            return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONTEXT:
            return "EGL_BAD_CONTEXT";
        case EGL_BAD_CONFIG:
            return "EGL_BAD_CONFIG";
        case EGL_BAD_CURRENT_SURFACE:
            return "EGL_BAD_CURRENT_SURFACE";
        case EGL_BAD_DISPLAY:
            return "EGL_BAD_DISPLAY";
        case EGL_BAD_SURFACE:
            return "EGL_BAD_SURFACE";
        case EGL_BAD_MATCH:
            return "EGL_BAD_MATCH";
        case EGL_BAD_PARAMETER:
            return "EGL_BAD_PARAMETER";
        case EGL_BAD_NATIVE_PIXMAP:
            return "EGL_BAD_NATIVE_PIXMAP";
        case EGL_BAD_NATIVE_WINDOW:
            return "EGL_BAD_NATIVE_WINDOW";
        case EGL_CONTEXT_LOST:
            return "EGL_CONTEXT_LOST";
        default:
            // Other codes are shown in hex, padded to four digits: 0x2a becomes "EGL error
            // 0x002a".
            return FormatString("EGL error 0x%04x", static_cast<unsigned>(code));
    }
}
