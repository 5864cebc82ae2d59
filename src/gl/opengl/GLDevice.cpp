/*
 * Serialises the GL work on one context and relays the widget's events. Lock takes a recursive
 * mutex and, at the outermost level, makes the context current; Unlock undoes this, and GL work
 * such as that behind GetPainter and GetNamedTexture belongs between the two. The painter is built
 * on first request and lives until it is released or the device goes. The event methods pass their
 * arguments to the stored callback, or give a neutral answer when none is set. The owner pointer
 * has a mutex of its own, apart from the device lock.
 */
#include "src/gl/opengl/GLDevice.h"

#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/TexturePool.h"

namespace {
constexpr int kTexturesInUseLimit = 100;
}

GLDevice::GLDevice(GlobalOpenGL* owner)
    : mGlobalOpenGL(owner), mTexturePool(std::make_unique<TexturePool>(this, kTexturesInUseLimit)) {}

// A device whose subclass released nothing (it never had a context) still frees the painter's memory;
// with no context current its GL calls do nothing.
GLDevice::~GLDevice() {
    delete mPainter;
    mPainter = nullptr;
}

// Takes the device lock so that the context is current for the deletes. Without a context the
// bookkeeping is still emptied, but the named textures get no GL call and the pool is told so
// through its argument.
void GLDevice::ReleaseContextObjects() {
    const bool hasContext = isValid() && GetNativeContext() != nullptr;
    if (hasContext) Lock(nullptr);
    ReleasePainter();
    mTexturePool->DestroyFreeTextures(hasContext);
    if (hasContext) {
        for (auto& entry : mNamedTextures) glDeleteTextures(1, &entry.second);
    }
    mNamedTextures.clear();
    if (hasContext) Unlock(nullptr);
}

void GLDevice::Lock(GLEnvironment* scope) {
    mDeviceMutex.lock();
    // Depth counts every nested lock of the holding thread, whatever its scope, so that the context
    // stays current until the outermost lock is undone (also for nested null scopes).
    if (mHoldDepth++ == 0) {
        mHolder = scope;
        makeCurrent();
        // Framebuffers marked for release wait for this moment, because their GL names can only be
        // deleted with the context current.
        if (mPainter) mPainter->PurgeFrameBuffers();
    }
}

void GLDevice::Unlock(GLEnvironment* scope) {
    (void)scope;
    if (mHoldDepth > 0 && --mHoldDepth == 0) {
        mHolder = nullptr;
        // The context is let go before the mutex, since it can be current on one thread at a time:
        // the next thread to get the lock must find it free.
        doneCurrent();
    }
    mDeviceMutex.unlock();
}

// Returns null while the device has no owner, and tries again on the next call. The painter's
// constructor makes GL calls, so hold the device lock here.
GLPainter* GLDevice::GetPainter() {
    if (!mPainter) {
        GlobalOpenGL* owner = GetGlobalOpenGL();
        if (owner) mPainter = new GLPainter(owner);
    }
    return mPainter;
}

void GLDevice::ReleasePainter() {
    delete mPainter;
    mPainter = nullptr;
}

// The same name gives the same texture until ReleaseContextObjects. A new one is only a reserved
// GL name: it has no storage until the caller binds and fills it.
unsigned GLDevice::GetNamedTexture(const std::string& name) {
    auto it = mNamedTextures.find(name);
    if (it != mNamedTextures.end()) return it->second;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    mNamedTextures.emplace(name, texture);
    return texture;
}

Texture2D* GLDevice::AcquireTexture(const PairF& size, const std::string& name) {
    return mTexturePool->Acquire(size, name);
}

PairF GLDevice::GetSize() const {
    return PairF(ValueKey(width()), ValueKey(height()));
}

void GLDevice::SetGlobalOpenGL(GlobalOpenGL* owner) {
    std::lock_guard<std::mutex> lock(mOwnerMutex);
    mGlobalOpenGL = owner;
}

GlobalOpenGL* GLDevice::GetGlobalOpenGL() const {
    std::lock_guard<std::mutex> lock(mOwnerMutex);
    return mGlobalOpenGL;
}

// The owner is read under mOwnerMutex but called after that mutex is free, so the owner may use
// SetGlobalOpenGL on this device without a deadlock.
void GLDevice::Recycle() {
    GlobalOpenGL* owner = GetGlobalOpenGL();
    if (owner) owner->RecycleDevice(this);
}

// Replaces the whole set at once; an empty function switches its event off.
void GLDevice::SetEventCallbacks(PointerCallback mousePress, PointerCallback mouseMove,
                                 PointerCallback mouseRelease, PointerCallback mouseDoubleClick,
                                 KeyCallback keyPress, KeyCallback keyRelease, StringCallback stringInsert,
                                 FocusCallback focusOut, DragCallback dragEnter, DragMoveCallback dragMove,
                                 DragCallback dragLeave, DragCallback drop, WheelCallback wheel) {
    mMousePress = std::move(mousePress);
    mMouseMove = std::move(mouseMove);
    mMouseRelease = std::move(mouseRelease);
    mMouseDoubleClick = std::move(mouseDoubleClick);
    mKeyPress = std::move(keyPress);
    mKeyRelease = std::move(keyRelease);
    mStringInsert = std::move(stringInsert);
    mFocusOut = std::move(focusOut);
    mDragEnter = std::move(dragEnter);
    mDragMove = std::move(dragMove);
    mDragLeave = std::move(dragLeave);
    mDrop = std::move(drop);
    mWheel = std::move(wheel);
}

void GLDevice::SetPointMappers(PointMapper first, PointMapper second) {
    mFirstMapper = std::move(first);
    mSecondMapper = std::move(second);
}

// Applies the first mapper only; the second is merely stored for GetSecondPointMapper. Without a
// first mapper the point comes back unchanged.
PairF GLDevice::MapPoint(const PairF& point) const {
    return mFirstMapper ? mFirstMapper(point) : point;
}

void GLDevice::OnPaint() {
    if (mPaintCallback) mPaintCallback();
}

MouseShape GLDevice::OnMousePress(const PairF& pos, int button, int modifiers) {
    return mMousePress ? mMousePress(pos, button, modifiers) : MouseShape{};
}
MouseShape GLDevice::OnMouseMove(const PairF& pos, int button, int modifiers) {
    return mMouseMove ? mMouseMove(pos, button, modifiers) : MouseShape{};
}
MouseShape GLDevice::OnMouseRelease(const PairF& pos, int button, int modifiers) {
    return mMouseRelease ? mMouseRelease(pos, button, modifiers) : MouseShape{};
}
MouseShape GLDevice::OnMouseDoubleClick(const PairF& pos, int button, int modifiers) {
    return mMouseDoubleClick ? mMouseDoubleClick(pos, button, modifiers) : MouseShape{};
}
MouseShape GLDevice::OnKeyPress(const PairF& pos, int key, int modifiers) {
    return mKeyPress ? mKeyPress(pos, key, modifiers) : MouseShape{};
}
MouseShape GLDevice::OnKeyRelease(const PairF& pos, int key, int modifiers) {
    return mKeyRelease ? mKeyRelease(pos, key, modifiers) : MouseShape{};
}
// The callback's bool result is dropped here, as it is in OnFocusOut.
void GLDevice::OnStringInsert(const std::u16string& text) {
    if (mStringInsert) mStringInsert(text);
}
void GLDevice::OnFocusOut() {
    if (mFocusOut) mFocusOut();
}
// Without a callback the drag is answered with false and shape is left as the caller set it.
bool GLDevice::OnDragEnter(MouseShape& shape) {
    return mDragEnter ? mDragEnter(shape) : false;
}
bool GLDevice::OnDragMove(const PairF& pos, MouseShape& shape) {
    return mDragMove ? mDragMove(pos, shape) : false;
}
bool GLDevice::OnDragLeave(MouseShape& shape) {
    return mDragLeave ? mDragLeave(shape) : false;
}
bool GLDevice::OnDrop(MouseShape& shape) {
    return mDrop ? mDrop(shape) : false;
}
bool GLDevice::OnWheel(const PairF& pos, int direction, int modifiers) {
    return mWheel ? mWheel(pos, direction, modifiers) : false;
}
