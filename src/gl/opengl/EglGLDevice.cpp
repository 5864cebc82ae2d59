#include "src/gl/opengl/EglGLDevice.h"

#include <mutex>

#include <QGuiApplication>

#include "src/platform/egl/EglDisplay.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/foundation/utils/Logging.h"

namespace {

// Restores the calling thread's current context when device creation had to make its own current:
// a thread that holds another device while it creates one keeps that device current.
class CurrentContextKeeper {
public:
    CurrentContextKeeper()
        : mContext(eglGetCurrentContext()),
          mDraw(eglGetCurrentSurface(EGL_DRAW)),
          mRead(eglGetCurrentSurface(EGL_READ)) {}
    ~CurrentContextKeeper() {
        EglDisplay& display = EglDisplay::Instance();
        if (mContext != EGL_NO_CONTEXT) {
            eglMakeCurrent(display.Handle(), mDraw, mRead, mContext);
        } else {
            display.DoneCurrent();
        }
    }

private:
    EGLContext mContext;
    EGLSurface mDraw;
    EGLSurface mRead;
};

std::mutex gGladMutex;
bool gGladDone = false;
bool gGladOutcome = false;

}  // namespace

EglGLDevice::EglGLDevice(GlobalOpenGL* owner) : EglGLDevice(owner, true) {}

EglGLDevice::EglGLDevice(GlobalOpenGL* owner, bool createContextNow) : GLDevice(owner) {
    if (createContextNow && !createGLContext()) LOG_ERROR("Opengl inited failed!");
}

EglGLDevice::~EglGLDevice() {
    ReleaseContextObjects();
    EglDisplay& display = EglDisplay::Instance();
    auto context = static_cast<EGLContext>(GetNativeContext());
    if (context != EGL_NO_CONTEXT && eglGetCurrentContext() == context) display.DoneCurrent();
    display.DestroyContext(context);
    display.DestroySurface(mSurface);
}

bool EglGLDevice::CreateSurface(EGLSurface& surface) {
    EglDisplay& display = EglDisplay::Instance();
    surface = display.CreateHiddenSurface();
    return surface != EGL_NO_SURFACE || display.HasExtension("EGL_KHR_surfaceless_context");
}

EGLContext EglGLDevice::GiveContext() {
    auto context = static_cast<EGLContext>(GetNativeContext());
    if (context == EGL_NO_CONTEXT) return EGL_NO_CONTEXT;
    // Nothing was made in it yet (the donor was never used), so nothing of this device lives there.
    SetNativeContext(nullptr);
    EglDisplay::Instance().DestroySurface(mSurface);
    mSurface = EGL_NO_SURFACE;
    return context;
}

bool EglGLDevice::OpenDisplay() {
    // The one display of the process: X11 when Qt shows windows there (the preview needs a window
    // surface on it), else the surfaceless platform. Decided by the first caller.
    static std::once_flag platformChosen;
    std::call_once(platformChosen, [] {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
            QGuiApplication::platformName() == QLatin1String("xcb")) {
            EglDisplay::SelectPlatform(EglDisplay::Platform::X11);
        }
    });
    return EglDisplay::Instance().IsValid();
}

bool EglGLDevice::createGLContext(EglGLDevice* donor) {
    if (GetNativeContext()) return true;
    OpenDisplay();
    EglDisplay& display = EglDisplay::Instance();
    if (!display.IsValid()) {
        LOG_WARN("Load library failed: EGL display (%s)!", display.InitError().c_str());
        return false;
    }
    EGLSurface surface = EGL_NO_SURFACE;
    if (!CreateSurface(surface)) {
        const EGLint code = eglGetError();
        LOG_ERROR("eglCreateSurface Failed: %d, %s", code, EglDisplay::ErrorText(code).c_str());
        return false;
    }
    EGLContext context = EGL_NO_CONTEXT;
    // A donor's context shares with the same main device, made from the display's one config like
    // every surface, so it serves this device's surface as one made here would.
    if (donor && donor != this && donor->GetGlobalOpenGL() == GetGlobalOpenGL())
        context = donor->GiveContext();
    if (context == EGL_NO_CONTEXT) {
        EGLContext share = EGL_NO_CONTEXT;
        if (GlobalOpenGL* owner = GetGlobalOpenGL()) {
            GLDevice* main = owner->GetMainDevice();
            if (main && main != this && main->GetNativeContext())
                share = static_cast<EGLContext>(main->GetNativeContext());
        }
        // Sharing is fixed at creation with EGL, so the main device need not be locked here.
        context = display.CreateContext(share);
    }
    if (context == EGL_NO_CONTEXT) {
        const EGLint code = eglGetError();
        LOG_ERROR("eglCreateContextCall Failed: %d, %s", code, EglDisplay::ErrorText(code).c_str());
        display.DestroySurface(surface);
        return false;
    }
    {
        CurrentContextKeeper keeper;
        if (!display.MakeCurrent(surface, context)) {
            const EGLint code = eglGetError();
            LOG_ERROR("eglMakeCurrentCall Failed: %d, %s", code, EglDisplay::ErrorText(code).c_str());
            display.DestroyContext(context);
            display.DestroySurface(surface);
            return false;
        }
        if (!initGlad()) {
            LOG_ERROR("initGlad Failed");
            display.DoneCurrent();
            display.DestroyContext(context);
            display.DestroySurface(surface);
            return false;
        }
    }
    mSurface = surface;
    SetNativeContext(context);
    return true;
}

bool EglGLDevice::CheckContext(const GLContextCheck::Lookup& lookup) {
    const std::vector<std::string> missing = GLContextCheck::Missing(lookup);
    if (missing.empty()) return true;
    LOG_WARN("gladLoadGL faield!");
    for (const std::string& item : missing) LOG_WARN("the GL context lacks %s", item.c_str());
    return false;
}

bool EglGLDevice::initGlad() {
    std::lock_guard<std::mutex> lock(gGladMutex);
    if (gGladDone) return gGladOutcome;
    gGladDone = true;
    // A context without what the layer calls would fail later in obscure ways: it is refused here.
    const bool contextOk = CheckContext(GLContextCheck::CurrentContext());
    bool eglOk = true;
    for (const char* name :
         {"eglSwapInterval", "eglSwapBuffers", "eglCreateWindowSurface", "eglGetPlatformDisplay"}) {
        if (!eglGetProcAddress(name)) eglOk = false;
    }
    if (!eglOk) LOG_WARN("gladLoadWGL faield!");
    gGladOutcome = contextOk && eglOk;
    if (!gGladOutcome) {
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        auto text = [](GLenum name) {
            const GLubyte* s = glGetString(name);
            return s ? reinterpret_cast<const char*>(s) : "";
        };
        LOG_INFO("GL vendor:%s", text(GL_VENDOR));
        LOG_INFO("GL renderer:%s", text(GL_RENDERER));
        LOG_INFO("GL version(s):%s", text(GL_VERSION));
        LOG_INFO("GL version(d):%d,%d", major, minor);
        LOG_INFO("GLSL version:%s", text(GL_SHADING_LANGUAGE_VERSION));
    }
    return gGladOutcome;
}

void EglGLDevice::swapBuffer() {
    if (mSurface == EGL_NO_SURFACE) return;
    EglDisplay& display = EglDisplay::Instance();
    if (!display.SwapBuffers(mSurface)) {
        LOG_WARN("[EglGLDevice]swapBuffer() error, code: %d", eglGetError());
    }
    // Mesa's software driver on X11 takes the window's size for a frame when it begins the first
    // frame after a swap (the first of all: when the surface is first made current), and asks the
    // X server for it on its own connection, which also answers this query after the swap. A frame
    // is only sure to have had the window's size when the size stood the same from the swap before
    // it to this one; the first swap has nothing to compare with.
    EGLint width = 0, height = 0;
    const bool known = eglQuerySurface(display.Handle(), mSurface, EGL_WIDTH, &width) == EGL_TRUE &&
                       eglQuerySurface(display.Handle(), mSurface, EGL_HEIGHT, &height) == EGL_TRUE;
    mSwapMayBeStale = !known || width <= 0 || height <= 0 || width != mSwapWidth || height != mSwapHeight;
    mSwapWidth = known ? width : 0;
    mSwapHeight = known ? height : 0;
}

void EglGLDevice::setVSync(bool on) {
    if (mSurface != EGL_NO_SURFACE) EglDisplay::Instance().SwapInterval(on ? 1 : 0);
}

void EglGLDevice::makeCurrent() {
    auto context = static_cast<EGLContext>(GetNativeContext());
    if (context == EGL_NO_CONTEXT) return;
    mPreviousContext = eglGetCurrentContext();
    mPreviousDraw = eglGetCurrentSurface(EGL_DRAW);
    mPreviousRead = eglGetCurrentSurface(EGL_READ);
    if (mPreviousContext == context) mPreviousContext = EGL_NO_CONTEXT;
    EglDisplay::Instance().MakeCurrent(mSurface, context);
}

void EglGLDevice::doneCurrent() {
    if (!GetNativeContext()) return;
    EglDisplay& display = EglDisplay::Instance();
    if (mPreviousContext != EGL_NO_CONTEXT) {
        if (!eglMakeCurrent(display.Handle(), mPreviousDraw, mPreviousRead, mPreviousContext)) {
            LOG_ERROR("[EGL]restoring the previous context failed: %s",
                      EglDisplay::ErrorText(eglGetError()).c_str());
        }
        mPreviousContext = EGL_NO_CONTEXT;
    } else {
        display.DoneCurrent();
    }
}

void EglGLDevice::GetHdrLuminance(float& peak, float& fullFrame) {
    // No HDR output is known on this platform: the recorded pair stays at its start value (-1, -1).
    constexpr float kReferenceWhiteNits = 80.0f;
    peak = -1.0f / kReferenceWhiteNits;
    fullFrame = -1.0f / kReferenceWhiteNits;
}
