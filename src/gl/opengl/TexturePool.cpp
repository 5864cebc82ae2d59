/*
 * Tracks each texture it lends in a map and each idle one in a free set, both guarded by one
 * mutex. Acquire tries the global large store for oversized requests, then the free set, then the
 * global spare list, and creates a texture last. At the limit it sleeps on the condition variable,
 * which TextureReleased and TextureDiscarded signal.
 */
#include "src/gl/opengl/TexturePool.h"

#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"

TexturePool::TexturePool(GLDevice* device, int limit) : mDevice(device), mLimit(limit) {}

TexturePool::~TexturePool() {
    DestroyFreeTextures(false);
    std::lock_guard<std::mutex> lock(mMutex);
    // Holders then see a null pool instead of a pointer to this destroyed one.
    for (auto& entry : mInUse) entry.first->SetPool(nullptr);
    mInUse.clear();
}

void TexturePool::DestroyFreeTextures(bool deleteGLObjects) {
    std::set<Texture2D*> doomed;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Swapping the set out under the lock lets the textures be destroyed without holding the
        // mutex.
        doomed.swap(mFree);
    }
    for (Texture2D* texture : doomed) Texture2D::Destroy(texture, deleteGLObjects);
}

Texture2D* TexturePool::Acquire(const PairF& size, const std::string& name) {
    GlobalOpenGL* global = mDevice ? mDevice->GetGlobalOpenGL() : nullptr;
    // The product is taken in double so that large sides cannot overflow. Exactly 7680 x 4320 is
    // not large; 8192 x 4320 is.
    if (global && static_cast<double>(size.x) * static_cast<double>(size.y) >
                      static_cast<double>(Texture2D::kLargeTextureArea)) {
        if (Texture2D* texture = global->TakeLargeTexture(size)) {
            texture->SetPool(this);
            return texture;
        }
    }
    std::unique_lock<std::mutex> lock(mMutex);
    Texture2D* texture = nullptr;
    for (;;) {
        if (!mFree.empty()) {
            texture = *mFree.begin();
            mFree.erase(mFree.begin());
            break;
        }
        if (static_cast<int>(mInUse.size()) < mLimit) {
            // The spare list is only tried: the global mutex comes before this one in the lock order.
            texture = global ? global->TakeSpareTexture() : nullptr;
            if (texture) {
                texture->SetPool(this);
            } else {
                texture = new Texture2D(this);
            }
            break;
        }
        // Waiting gives up the mutex; the loop then checks again, since another thread may have
        // taken the returned texture first.
        mCondition.wait(lock);
    }
    mInUse.try_emplace(texture, name);
    return texture;
}

std::list<Texture2D*> TexturePool::TakeSurplus(int keep) {
    std::lock_guard<std::mutex> lock(mMutex);
    std::list<Texture2D*> surplus;
    const int inUse = static_cast<int>(mInUse.size());
    // With keep 5, 3 in use and 6 free, 2 may stay and 4 are handed over.
    const int allowed = keep - inUse > 0 ? keep - inUse : 0;
    const int freeCount = static_cast<int>(mFree.size());
    int n = freeCount > allowed ? freeCount - allowed : 0;
    while (n-- > 0) {
        Texture2D* texture = *mFree.begin();
        mFree.erase(mFree.begin());
        texture->SetPool(nullptr);
        surplus.push_back(texture);
    }
    return surplus;
}

int TexturePool::InUseCount() {
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<int>(mInUse.size());
}

size_t TexturePool::FreeCount() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFree.size();
}

void TexturePool::TextureReleased(Texture2D* texture, bool keepFree) {
    std::lock_guard<std::mutex> lock(mMutex);
    mInUse.erase(texture);
    if (keepFree) mFree.insert(texture);
    // Signalled even when the texture is not kept, because the lower in-use count may let a waiter
    // create one.
    mCondition.notify_all();
}

void TexturePool::TextureDiscarded(Texture2D* texture) {
    std::lock_guard<std::mutex> lock(mMutex);
    mInUse.erase(texture);
    mFree.erase(texture);
    Texture2D::Destroy(texture, true);
    mCondition.notify_all();
}
