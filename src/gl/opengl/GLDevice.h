#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "src/foundation/utils/MouseShape.h"
#include "src/foundation/utils/PairF.h"

class GLEnvironment;
class GLPainter;
class GlobalOpenGL;
class Texture2D;
class TexturePool;

// The owner of one GL context and what belongs to it: the device lock that decides which thread may
// issue GL calls, the texture pool, named textures, the painter, the widget's input callbacks and the
// point mappers. Every context shares its GL objects with the main device of GlobalOpenGL.
class GLDevice {
public:
    using PaintCallback = std::function<void()>;
    using PointerCallback = std::function<MouseShape(PairF, int, int)>;
    using KeyCallback = std::function<MouseShape(PairF, int, int)>;
    using StringCallback = std::function<bool(const std::u16string&)>;
    using FocusCallback = std::function<bool()>;
    using DragCallback = std::function<bool(MouseShape&)>;
    using DragMoveCallback = std::function<bool(PairF, MouseShape&)>;
    using WheelCallback = std::function<bool(PairF, int, int)>;
    using PointMapper = std::function<PairF(PairF)>;

    explicit GLDevice(GlobalOpenGL* owner);
    virtual ~GLDevice();
    GLDevice(const GLDevice&) = delete;
    GLDevice& operator=(const GLDevice&) = delete;

    virtual bool isHdr() const { return false; }
    virtual bool usesSwapChain() const { return false; }
    virtual bool isValid() const { return true; }
    virtual void swapBuffer() {}
    // Whether the frame the last swapBuffer() showed may have been drawn at a size the window did
    // not have: a driver that takes the window's size for a frame only after the swap before it
    // (Mesa's software one on X11) draws the first frame, and the first after a resize it had not
    // seen, at the size before. The same frame drawn and swapped once more then fills the window.
    virtual bool lastSwapMayBeStale() const { return false; }
    virtual void setVSync(bool) {}
    virtual void enableInputMethod() = 0;
    virtual void disableInputMethod() = 0;
    // The size of what the device draws into, in its own pixels (a window surface's device pixels).
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Device pixels per logical pixel of the window system (Qt's device pixel ratio); 1 off screen.
    // The on-canvas controls grow by it, so they keep their size to the eye on a dense screen.
    virtual double pixelRatio() const { return 1.0; }
    virtual unsigned defaultFramebuffer() const = 0;
    virtual unsigned framebuffer() const { return defaultFramebuffer(); }
    virtual void present() {}
    virtual void setFocus() {}
    virtual void setCursorShape(const MouseShape&) {}
    virtual PairF cursorPos() const = 0;
    virtual void showWarning() {}
    virtual void makeCurrent() = 0;
    virtual void doneCurrent() = 0;

    // The holding protocol: the first Lock of a thread makes the context current, nested ones only
    // count; the matching outermost Unlock calls doneCurrent and frees the device. A null scope is
    // allowed for owners that lock without a GLEnvironment.
    void Lock(GLEnvironment* scope);
    void Unlock(GLEnvironment* scope);
    GLEnvironment* GetHolder() const { return mHolder; }

    GLPainter* GetPainter();
    void ReleasePainter();
    unsigned GetNamedTexture(const std::string& name);
    Texture2D* AcquireTexture(const PairF& size, const std::string& name);
    TexturePool& GetTexturePool() { return *mTexturePool; }
    PairF GetSize() const;

    void SetName(const std::string& name) { mName = name; }
    const std::string& GetName() const { return mName; }
    void SetGlobalOpenGL(GlobalOpenGL* owner);
    GlobalOpenGL* GetGlobalOpenGL() const;
    void Recycle();

    void SetPaintCallback(PaintCallback callback) { mPaintCallback = std::move(callback); }
    void SetEventCallbacks(PointerCallback mousePress, PointerCallback mouseMove,
                           PointerCallback mouseRelease, PointerCallback mouseDoubleClick,
                           KeyCallback keyPress, KeyCallback keyRelease, StringCallback stringInsert,
                           FocusCallback focusOut, DragCallback dragEnter, DragMoveCallback dragMove,
                           DragCallback dragLeave, DragCallback drop, WheelCallback wheel);
    void SetPointMappers(PointMapper first, PointMapper second);
    const PointMapper& GetSecondPointMapper() const { return mSecondMapper; }
    PairF MapPoint(const PairF& point) const;

    // Entry points of the widget's events: each calls its callback when one is set.
    void OnPaint();
    MouseShape OnMousePress(const PairF& pos, int button, int modifiers);
    MouseShape OnMouseMove(const PairF& pos, int button, int modifiers);
    MouseShape OnMouseRelease(const PairF& pos, int button, int modifiers);
    MouseShape OnMouseDoubleClick(const PairF& pos, int button, int modifiers);
    MouseShape OnKeyPress(const PairF& pos, int key, int modifiers);
    MouseShape OnKeyRelease(const PairF& pos, int key, int modifiers);
    void OnStringInsert(const std::u16string& text);
    void OnFocusOut();
    bool OnDragEnter(MouseShape& shape);
    bool OnDragMove(const PairF& pos, MouseShape& shape);
    bool OnDragLeave(MouseShape& shape);
    bool OnDrop(MouseShape& shape);
    bool OnWheel(const PairF& pos, int direction, int modifiers);

protected:
    void SetNativeContext(void* context) { mNativeContext = context; }
    // Deletes what lives in this device's context (the painter, the pool's free textures, the named
    // textures) with that context current. A device calls it from its destructor while the context
    // still exists; the base destructor cannot, since making the context current is the subclass's.
    void ReleaseContextObjects();

public:
    void* GetNativeContext() const { return mNativeContext; }

private:
    std::recursive_mutex mDeviceMutex;
    void* mNativeContext = nullptr;
    GlobalOpenGL* mGlobalOpenGL = nullptr;
    mutable std::mutex mOwnerMutex;
    std::unique_ptr<TexturePool> mTexturePool;
    PaintCallback mPaintCallback;
    PointerCallback mMousePress, mMouseMove, mMouseRelease, mMouseDoubleClick;
    KeyCallback mKeyPress, mKeyRelease;
    StringCallback mStringInsert;
    FocusCallback mFocusOut;
    DragCallback mDragEnter;
    DragMoveCallback mDragMove;
    DragCallback mDragLeave, mDrop;
    WheelCallback mWheel;
    PointMapper mFirstMapper, mSecondMapper;
    GLPainter* mPainter = nullptr;
    std::map<std::string, unsigned> mNamedTextures;
    std::string mName;
    GLEnvironment* mHolder = nullptr;
    // Nesting depth of the holding thread's locks; only touched while mDeviceMutex is owned.
    int mHoldDepth = 0;
};
