#pragma once

#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "src/foundation/utils/PairF.h"

class GLDevice;
class Texture2D;

// The textures of one device: at most `limit` in use at once, the rest kept free with their GL storage
// for the next request. Acquire never fails; at the limit it waits until a texture comes back.
class TexturePool {
public:
    TexturePool(GLDevice* device, int limit);
    // Destroys the free textures still listed (their GL names only go through DestroyFreeTextures,
    // which needs the device's context current) and detaches the ones in use, whose holders outlive
    // the pool.
    ~TexturePool();
    TexturePool(const TexturePool&) = delete;
    TexturePool& operator=(const TexturePool&) = delete;

    Texture2D* Acquire(const PairF& size, const std::string& name);
    // Hands over the free textures beyond what `keep` allows (keep - in use); -1 hands over all.
    std::list<Texture2D*> TakeSurplus(int keep);
    // Destroys every free texture; with `deleteGLObjects` the caller holds the owning context.
    void DestroyFreeTextures(bool deleteGLObjects);
    int InUseCount();
    size_t FreeCount();
    GLDevice* GetDevice() const { return mDevice; }
    int GetLimit() const { return mLimit; }

    // Called by Texture2D::Release and Texture2D::Discard.
    void TextureReleased(Texture2D* texture, bool keepFree);
    void TextureDiscarded(Texture2D* texture);

private:
    GLDevice* mDevice;
    int mLimit;
    std::mutex mMutex;
    std::condition_variable mCondition;
    std::set<Texture2D*> mFree;
    std::map<Texture2D*, std::string> mInUse;
};
