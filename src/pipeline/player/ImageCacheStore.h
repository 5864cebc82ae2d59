#pragma once
// What the preview has already paid for: at most two decoded sources in memory, the output of every
// AI effect of a chain in a raw disk cache (written on a thread of its own; the store's readers of
// the folder wait for the files handed over before them) ("<MD5>.modetailtemp", a 14-byte "WWWWW_HHHHH_C_"
// header then the bare pixels), the last target read back, and one mipmap set each for the current source and
// target. The raw file functions keep no state and may be called from any thread.
//
// The disk cache folder ("STORAGED_IMAGE_PATH") is made private (0700) and used only while it is
// owned by this user and writable by nobody else: the files hold the user's pictures and are
// trusted as processed results by name. Keys also carry the source file's modification time, so a
// picture rewritten in place never shows an old result.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/pipeline/player/CacheFileWriter.h"
#include "src/pipeline/player/DecodeResult.h"
#include "src/pipeline/player/RenderItem.h"

namespace cv {
class Mat;
}
class Effect;
class HostImage;
class MipmapLevels;
class VideoFrame;

class ImageCacheStore {
public:
    ImageCacheStore() = default;
    ImageCacheStore(const ImageCacheStore&) = delete;
    ImageCacheStore& operator=(const ImageCacheStore&) = delete;

    void Clear();

    // The usable cache folder, created when missing; empty when none is configured, no settings
    // store answers, or the folder is not private to this user (logged).
    static std::string GetStoragePath();
    // Key of the chain up to and including `upTo` (every effect without it); empty without an
    // attribute. `jsonTexts`, when given, holds the effects' JSON texts in chain order.
    static std::string MakeCacheKey(const RenderItem& item, const std::vector<std::string>* jsonTexts,
                                    const Effect* upTo);

    std::shared_ptr<VideoFrame> FindSource(const std::string& uuid);
    void StoreSource(const std::string& uuid, const std::shared_ptr<VideoFrame>& frame);
    DecodeResult SearchTarget(const RenderItem& item, bool keepInMemory);
    DecodeResult ClearResourceCache(const RenderItem& item);
    // Hands an AI effect's output to the cache writer; the file is there after WaitForWrites.
    void StoreTarget(const RenderItem& item, const std::shared_ptr<Effect>& effect,
                     const std::shared_ptr<VideoFrame>& frame);
    // Returns once every cache file handed over so far is written (or failed). For readers of the
    // folder outside the store (OpenCachedTarget).
    void WaitForWrites();
    // The levels kept for a held source or the held target; null for any other frame.
    std::shared_ptr<MipmapLevels> FindMipmaps(const std::shared_ptr<VideoFrame>& frame);
    void StoreMipmaps(const std::shared_ptr<VideoFrame>& frame, const std::shared_ptr<MipmapLevels>& levels);

    // Path of the written file, empty when nothing was written (no folder, key or image, too large,
    // not enough room, unsupported type). A failed write leaves no file behind.
    static std::string WriteRawImage(const std::string& key, const std::shared_ptr<cv::Mat>& image);
    // The same into a folder already found usable (GetStoragePath).
    static std::string WriteRawImageTo(const std::string& folder, const std::string& key,
                                       const std::shared_ptr<cv::Mat>& image);
    // The image of a well-formed cache file, null otherwise; never allocates more than the file holds.
    static std::shared_ptr<cv::Mat> ReadRawImage(const std::string& path);
    // A ready file-backed host image of the whole chain's cache file when it holds exactly
    // width x height pixels; the pixels are not read.
    static std::shared_ptr<HostImage> OpenCachedTarget(const RenderItem& item, int32_t width, int32_t height);

private:
    struct SourceEntry {
        std::string uuid;
        std::shared_ptr<VideoFrame> frame;
    };
    struct TargetEntry {
        std::string key;
        std::shared_ptr<VideoFrame> frame;
        int32_t width = 0;
        int32_t height = 0;
    };

    bool TargetHeld() const;
    // Whether the picture can be a cache file at all (8-bit, 3 or 4 channels, sides in the header).
    static bool Writable(const std::string& key, const std::shared_ptr<cv::Mat>& image);

    std::mutex mutex;
    std::vector<SourceEntry> sources;
    TargetEntry target;
    std::shared_ptr<VideoFrame> sourceMipmapOwner;
    std::shared_ptr<MipmapLevels> sourceMipmaps;
    std::shared_ptr<VideoFrame> targetMipmapOwner;
    std::shared_ptr<MipmapLevels> targetMipmaps;
    // Last member: destroyed first, it finishes its files while the rest is still there.
    CacheFileWriter writer;
};
