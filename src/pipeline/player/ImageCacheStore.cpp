/*
 * Remembers decoded sources and finished effect results so that the preview need not compute them
 * again. Results are named by a hash over the source and the effects applied so far, and storing,
 * searching and removing derive that name through the same function, so they meet at the same
 * file. A search first waits for the writer thread, then tries the longest run of effects and
 * shortens it until the held target or a file matches. Storing passes the pixels to the writer and
 * drops the held target, so the next search reads from disk. Mipmap sets are tied to a frame by
 * pointer and found only while that frame is held here.
 */
#include "src/pipeline/player/ImageCacheStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <opencv2/core.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/Resource.h"
#include "src/ai/effects/VideoAIEffect.h"
#include "src/pipeline/player/MipmapLevels.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/Md5.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SettingsAccess.h"
#include "src/foundation/utils/SettingsSchema.h"
#include "src/foundation/utils/StringHelper.h"

namespace fs = std::filesystem;

namespace {

// Five digits, "_", five digits, "_", one digit, "_" make 5+1+5+1+1+1 = 14 bytes. This holds only
// while Writable limits the sides and the channel count.
constexpr int64_t kHeaderBytes = 14;
// Equals 8192 x 8192. StoreSource drops every other source before it keeps a picture with more
// pixels than this.
constexpr int64_t kEvictPixels = 67108864;
// Largest side that five digits can hold. A side of 100000 would make the header 15 bytes long,
// and the 14 bytes written would lose the closing "_".
constexpr int kMaxSide = 99999;
const char* const kExtension = ".modetailtemp";

// The fields are 64 bits wide because the size check multiplies them: 99999 x 99999 x 4 is about
// 40 billion, too much for 32 bits.
struct RawHeader {
    int64_t width = 0;
    int64_t height = 0;
    int64_t channels = 0;
    int64_t end = 0;  // position of the third "_"
};

// Reads the header of an open cache file; false for a foreign or damaged one, or one whose size
// does not match it (checked before anything is allocated).
bool ReadHeader(std::FILE* file, int64_t fileSize, RawHeader& header) {
    if (fileSize < kHeaderBytes) return false;
    char bytes[kHeaderBytes];
    if (std::fread(bytes, 1, kHeaderBytes, file) != static_cast<size_t>(kHeaderBytes)) return false;
    int64_t numbers[3] = {0, 0, 0};
    int part = 0;
    int64_t end = -1;
    for (int64_t i = 0; i < kHeaderBytes; ++i) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9') {
            // Tested before the next digit is added, so a number stops growing at six digits and
            // the product in the size check below cannot overflow.
            if (numbers[part] > kMaxSide) return false;
            numbers[part] = numbers[part] * 10 + (c - '0');
        } else if (c == '_') {
            // The third "_" ends the scan before part could become 3, which keeps the index inside
            // the three numbers.
            if (part == 2) {
                end = i;
                break;
            }
            ++part;
        }
    }
    // Without a third "_" in the first 14 bytes there is no known place where the pixels start.
    if (end < 0) return false;
    header = {numbers[0], numbers[1], numbers[2], end};
    if (header.width <= 0 || header.height <= 0) return false;
    if (header.channels != 3 && header.channels != 4) return false;
    // For 640 x 480 x 3 the third "_" is at position 13 and the file has 14 + 921600 = 921614
    // bytes; 921614 - 13 = 921601, the pixel bytes plus one. A truncated or longer file fails
    // here.
    if (fileSize - header.end != header.width * header.height * header.channels + 1) return false;
    // The pixels start right after the third "_".
    return std::fseek(file, static_cast<long>(header.end + 1), SEEK_SET) == 0;
}

// Gives -1 when the size cannot be read. That is below kHeaderBytes, so ReadRawImage stops on the
// same test that refuses short files.
int64_t FileSize(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? -1 : static_cast<int64_t>(size);
}

std::string CacheFile(const std::string& folder, const std::string& key) {
    return JoinPath(folder, key) + kExtension;
}

// Makes each missing folder of `path` with mode 0700, then accepts it only when it is a folder of
// this user that nobody else may write to.
bool MakePrivateFolder(const std::string& path) {
    fs::path made;
    for (const auto& part : fs::path(path)) {
        made /= part;
        // EEXIST is accepted because parents are usually there already. It also comes back for a
        // plain file of that name, which the S_ISDIR test below refuses for the last part.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Serializes the whole chain once, so that a caller building a key for every prefix does not
// serialize the effects again each time. As the texts go into the key, a changed parameter leads
// to another file name.
std::vector<std::string> EffectTexts(const MediaAttribute::EffectList& chain) {
    std::vector<std::string> texts;
    texts.reserve(chain.size());
    for (const auto& effect : chain) {
        rapidjson::Document document;
        texts.push_back(JsonToString(effect->Serialize(document)));
    }
    return texts;
}

// Empty when there is no resource, no path or no readable time. The key is then still built, with
// nothing between its two "_".
std::string SourceStamp(const std::shared_ptr<Resource>& resource) {
    if (!resource || resource->GetPath().empty()) return {};
    std::error_code error;
    const auto time = fs::last_write_time(resource->GetPath(), error);
    if (error) return {};
    return std::to_string(time.time_since_epoch().count());
}

}  // namespace

// Empties the memory side only: cache files stay on disk, and files already handed to the writer
// are still written.
void ImageCacheStore::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    sources.clear();
    target = TargetEntry();
    sourceMipmapOwner.reset();
    sourceMipmaps.reset();
    targetMipmapOwner.reset();
    targetMipmaps.reset();
}

// Asks for the setting on every call and checks the folder again each time. Callers take an empty
// answer as "no disk cache" and carry on without it.
std::string ImageCacheStore::GetStoragePath() {
    void* answer = nullptr;
    if (InvokeMediaHostService("GetConfiguration", &answer) < 0 || answer == nullptr) return {};
    const std::string folder =
        SettingsAccess::GetString(static_cast<CConfigurations*>(answer), SettingsSchema::StoragedImagePath());
    if (folder.empty()) return {};
    if (!MakePrivateFolder(folder)) {
        LOG_WARN("image cache folder %s is not private to this user; running without the disk cache",
                 folder.c_str());
        return {};
    }
    return folder;
}

// Hashes uuid, "_", time stamp, "_" and the effects' texts in chain order. For a chain A, B, C and
// upTo = B the text ends with A's and B's JSON; with a null upTo nothing matches and all three are
// included.
std::string ImageCacheStore::MakeCacheKey(const RenderItem& item, const std::vector<std::string>* jsonTexts,
                                          const Effect* upTo) {
    if (!item.attribute) return {};
    const auto chain = item.attribute->GetRenderEffects();
    std::vector<std::string> own;
    // The texts are matched to the effects by index, so a list of another length is unusable and
    // is built anew.
    if (!jsonTexts || jsonTexts->size() != chain.size()) {
        own = EffectTexts(chain);
        jsonTexts = &own;
    }
    std::string text = item.resource ? item.resource->GetUuid() : std::string();
    text += "_";
    text += SourceStamp(item.resource);
    text += "_";
    for (size_t i = 0; i < chain.size(); ++i) {
        text += (*jsonTexts)[i];
        // Tested after the append, so that the text of `upTo` itself is part of the key.
        if (chain[i].get() == upTo) break;
    }
    return Md5HexUpper(text.data(), text.size());
}

// The first entry with this uuid decides. The frame is tested for its picture again here, since
// the test in StoreSource only spoke for the moment of storing.
std::shared_ptr<VideoFrame> ImageCacheStore::FindSource(const std::string& uuid) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& entry : sources) {
        if (entry.uuid != uuid) continue;
        auto frame = std::dynamic_pointer_cast<CVFrame>(entry.frame);
        return frame && frame->HasMat() ? entry.frame : nullptr;
    }
    return nullptr;
}

void ImageCacheStore::StoreSource(const std::string& uuid, const std::shared_ptr<VideoFrame>& frame) {
    auto image = std::dynamic_pointer_cast<CVFrame>(frame);
    if (!image || !image->HasMat()) return;
    const auto mat = image->GetMat();
    std::lock_guard<std::mutex> lock(mutex);
    // The product is taken in 64 bits. A picture of 10000 x 8000 has 80000000 pixels, which is
    // over the limit, so it ends up as the only source held. Otherwise the line below removes the
    // oldest entries until one is left, which makes two with the new one.
    if (static_cast<int64_t>(mat->cols) * mat->rows > kEvictPixels) sources.clear();
    while (sources.size() > 1) sources.erase(sources.begin());
    sources.push_back({uuid, frame});
}

// Compares the picture with the size noted when it was stored, so a frame whose picture was since
// replaced by one of another size no longer counts. Takes no lock itself, because SearchTarget
// calls it with the non-recursive mutex already held.
bool ImageCacheStore::TargetHeld() const {
    if (target.key.empty() || !target.frame) return false;
    auto image = std::dynamic_pointer_cast<CVFrame>(target.frame);
    if (!image || !image->HasMat()) return false;
    const auto mat = image->GetMat();
    return mat->cols == target.width && mat->rows == target.height;
}

DecodeResult ImageCacheStore::SearchTarget(const RenderItem& item, bool keepInMemory) {
    // A result handed over just before may still be on its way to disk; without the wait the
    // search would miss it.
    writer.Wait();
    DecodeResult result;
    result.item = item;
    // FindSource locks the mutex itself, so it has to run before the lock is taken below, or the
    // thread would block on itself.
    if (item.resource) result.source = FindSource(item.resource->GetUuid());
    const std::string folder = GetStoragePath();
    if (folder.empty() || !item.attribute) return result;
    const auto chain = item.attribute->GetRenderEffects();
    const auto texts = EffectTexts(chain);

    std::lock_guard<std::mutex> lock(mutex);
    bool hit = false;
    // Goes from the last effect to the first: for three effects n is 2, 1, 0, and an empty chain
    // skips the loop. The first hit therefore covers the longest run of effects and leaves the
    // fewest to be rendered.
    for (size_t n = chain.size(); n-- > 0 && !hit;) {
        const std::string key = MakeCacheKey(item, &texts, chain[n].get());
        hit = TargetHeld() && target.key == key;
        if (!hit) {
            const std::string path = CacheFile(folder, key);
            std::error_code error;
            if (fs::exists(path, error)) {
                if (auto image = ReadRawImage(path)) {
                    // The picture read from disk replaces the held target and must then pass the
                    // same test as one that was held before, so an empty picture does not count as
                    // a hit.
                    target = {key, CVFrame::Create(image), image->cols, image->rows};
                    hit = TargetHeld() && target.key == key;
                }
            }
        }
        if (hit) {
            // Names the last effect already contained in the target, so the caller can tell where
            // in the chain to go on.
            result.cachedEffectId = chain[n]->GetId();
            result.target = target.frame;
        }
    }
    // The result keeps its own reference to the frame, so dropping the held target here does not
    // take the picture away from the caller.
    if (!hit || !keepInMemory) target = TargetEntry();
    return result;
}

// Removes the file of every prefix of the chain as it is now. Files written under other parameters
// or another source time have different names and stay. The decoded source is kept and returned.
DecodeResult ImageCacheStore::ClearResourceCache(const RenderItem& item) {
    // A file still on its way would come back after the removal.
    writer.Wait();
    DecodeResult result;
    result.item = item;
    if (item.resource) result.source = FindSource(item.resource->GetUuid());
    const std::string folder = GetStoragePath();
    if (!folder.empty() && item.attribute) {
        const auto chain = item.attribute->GetRenderEffects();
        const auto texts = EffectTexts(chain);
        for (size_t n = chain.size(); n-- > 0;) {
            std::error_code error;
            // The error is ignored on purpose: a prefix that was never stored simply has no file
            // to remove.
            fs::remove(CacheFile(folder, MakeCacheKey(item, &texts, chain[n].get())), error);
        }
    }
    target = TargetEntry();
    return result;
}

void ImageCacheStore::StoreTarget(const RenderItem& item, const std::shared_ptr<Effect>& effect,
                                  const std::shared_ptr<VideoFrame>& frame) {
    // Outputs of other effects are not stored, so a search finds files only for prefixes that end
    // in an AI effect.
    if (!std::dynamic_pointer_cast<VideoAIEffect>(effect)) return;
    auto image = std::dynamic_pointer_cast<CVFrame>(frame);
    if (!image || !image->HasMat()) return;
    const std::string key = MakeCacheKey(item, nullptr, effect.get());
    std::lock_guard<std::mutex> lock(mutex);
    // The folder as the settings name it now; the bytes go to disk on the writer's thread, so the
    // picture is shown without waiting for them (the picture is not changed afterwards).
    if (Writable(key, image->GetMat())) {
        const std::string folder = GetStoragePath();
        if (!folder.empty()) writer.Write(folder, key, image->GetMat());
    }
    target = TargetEntry();
}

void ImageCacheStore::WaitForWrites() {
    writer.Wait();
}

// Levels count only while their owner is still a held source or the valid target. After an
// eviction the owner pointer may remain, but the lookup gives null.
std::shared_ptr<MipmapLevels> ImageCacheStore::FindMipmaps(const std::shared_ptr<VideoFrame>& frame) {
    if (!frame) return nullptr;
    bool isSource = false;
    for (const auto& entry : sources) isSource = isSource || entry.frame == frame;
    std::shared_ptr<MipmapLevels> levels;
    if (isSource && sourceMipmapOwner == frame) {
        levels = sourceMipmaps;
    } else if (TargetHeld() && target.frame == frame && targetMipmapOwner == frame) {
        levels = targetMipmaps;
    }
    return levels && !levels->Empty() ? levels : nullptr;
}

// There is one set for all sources together, so storing levels for the second source replaces
// those of the first. A frame that is neither a source nor the target is ignored.
void ImageCacheStore::StoreMipmaps(const std::shared_ptr<VideoFrame>& frame,
                                   const std::shared_ptr<MipmapLevels>& levels) {
    if (!frame) return;
    for (const auto& entry : sources) {
        if (entry.frame != frame) continue;
        sourceMipmapOwner = frame;
        sourceMipmaps = levels;
    }
    if (target.frame == frame) {
        targetMipmapOwner = frame;
        targetMipmaps = levels;
    }
}

// Mirrors what ReadHeader accepts, so that a file is not written which could not be read back.
bool ImageCacheStore::Writable(const std::string& key, const std::shared_ptr<cv::Mat>& image) {
    if (key.empty() || !image || image->empty()) return false;
    if (image->depth() != CV_8U || (image->channels() != 3 && image->channels() != 4)) return false;
    return image->cols <= kMaxSide && image->rows <= kMaxSide;
}

std::string ImageCacheStore::WriteRawImage(const std::string& key, const std::shared_ptr<cv::Mat>& image) {
    // Tested before the folder is asked for, so an unsuitable picture causes no folder to be made.
    if (!Writable(key, image)) return {};
    return WriteRawImageTo(GetStoragePath(), key, image);
}

// Writes under a "_temp" name and renames at the end, so the final name never belongs to a
// half-written file, even if the process stops in between.
std::string ImageCacheStore::WriteRawImageTo(const std::string& folder, const std::string& key,
                                             const std::shared_ptr<cv::Mat>& image) {
    if (folder.empty() || !Writable(key, image)) return {};
    // The cast on the first factor makes the whole product 64 bits wide.
    const int64_t bytes = static_cast<int64_t>(image->channels()) * image->rows * image->cols;
    std::error_code error;
    const auto space = fs::space(folder, error);
    // Asks for twice the pixel bytes: a 4000 x 3000 picture with 3 channels has 36000000 bytes and
    // needs 72000000 free.
    if (error || 2 * bytes > static_cast<int64_t>(space.free)) return {};

    const std::string finalPath = CacheFile(folder, key);
    const std::string tempPath = finalPath + "_temp";
    char header[32];
    // A 1920 x 1080 picture with 3 channels gives "01920_01080_3_". The terminating zero is not
    // written to the file.
    std::snprintf(header, sizeof(header), "%05d_%05d_%d_", image->cols, image->rows, image->channels());
    // A view into a larger picture has gaps between its rows, while the file holds rows without
    // gaps; the clone closes them. A continuous picture is used without a copy.
    const cv::Mat packed = image->isContinuous() ? *image : image->clone();

    std::FILE* file = std::fopen(tempPath.c_str(), "wb");
    if (!file) return {};
    const bool written = std::fwrite(header, 1, kHeaderBytes, file) == static_cast<size_t>(kHeaderBytes) &&
                         std::fwrite(packed.data, 1, static_cast<size_t>(bytes), file) ==
                             static_cast<size_t>(bytes);
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here first.
    // The file is closed even after a failed write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        fs::remove(tempPath, error);
        LOG_WARN("could not write the image cache file %s", tempPath.c_str());
        return {};
    }
    fs::rename(tempPath, finalPath, error);
    if (error) {
        // A second error object keeps the reason of the failed rename for the log line below.
        std::error_code ignored;
        fs::remove(tempPath, ignored);
        LOG_WARN("could not move the image cache file to %s: %s", finalPath.c_str(), error.message().c_str());
        return {};
    }
    return finalPath;
}

std::shared_ptr<cv::Mat> ImageCacheStore::ReadRawImage(const std::string& path) {
    const int64_t size = FileSize(path);
    if (size < kHeaderBytes) return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    std::shared_ptr<cv::Mat> image;
    RawHeader header;
    // After success the file stands at the first pixel and its length matches the header, so the
    // allocation below cannot exceed what the file holds.
    if (ReadHeader(file, size, header)) {
        auto mat = std::make_shared<cv::Mat>(static_cast<int>(header.height), static_cast<int>(header.width),
                                             header.channels == 3 ? CV_8UC3 : CV_8UC4);
        const size_t bytes = static_cast<size_t>(header.width * header.height * header.channels);
        // A short read leaves `image` null, so a partly filled picture is never returned.
        if (std::fread(mat->data, 1, bytes, file) == bytes) image = mat;
    }
    std::fclose(file);
    return image;
}

// The null `upTo` gives the key of the whole chain; a file for a shorter prefix is not considered.
// Being static, it cannot wait for the writer, so a file still being written is not found.
std::shared_ptr<HostImage> ImageCacheStore::OpenCachedTarget(const RenderItem& item, int32_t width,
                                                             int32_t height) {
    const std::string key = MakeCacheKey(item, nullptr, nullptr);
    const std::string folder = GetStoragePath();
    if (key.empty() || folder.empty()) return nullptr;
    const std::string path = CacheFile(folder, key);
    const int64_t size = FileSize(path);
    std::FILE* file = size < 0 ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    RawHeader header;
    const bool valid = ReadHeader(file, size, header) && header.width == width && header.height == height;
    std::fclose(file);
    if (!valid) return nullptr;
    auto image = HostImage::Create(nullptr, "");
    // The rows in the file have no gaps, so the stride is width times channels: 1920 x 4 = 7680
    // bytes.
    image->SetFile(0, path, width, height, static_cast<int>(width * header.channels), 0);
    return image;
}
