/*
 * Wraps FFmpeg's allocation, reuse and release of frames and packets, and records each live object
 * in one process-wide registry. The Alloc functions register an address with its tag and the Free
 * functions remove it, while Ensure and Ref change only the contents of an object that already
 * exists. The counts and maps are read and written under the registry's mutex, so any thread may
 * call in.
 */
#include "src/decoders/ffmpeg/AVFramePool.h"

#include <map>
#include <mutex>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

namespace {

// Leaf lock: nothing else is taken while it is held; FFmpeg's own allocation and release happen
// outside it.
struct Registry {
    std::mutex mutex;
    int64_t liveFrames = 0;
    int64_t livePackets = 0;
    // Tags are stored as pointers, not copied, so the text must outlive its entry; a string
    // literal does.
    std::map<const void*, const char*> frames;
    std::map<const void*, const char*> packets;
};

Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

// The count and map are passed as references into the registry and touched only once the lock is
// held.
void Track(int64_t& count, std::map<const void*, const char*>& entries, const void* address, const char* tag) {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    ++count;
    // A reused address is held once, with the newest tag.
    entries[address] = tag;
}

void Untrack(int64_t& count, std::map<const void*, const char*>& entries, const void* address) {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    --count;
    entries.erase(address);
}

}  // namespace

AVFrame* AllocFrame(const char* tag) {
    AVFrame* frame = av_frame_alloc();
    if (frame) Track(GetRegistry().liveFrames, GetRegistry().frames, frame, tag);
    return frame;
}

AVPacket* AllocPacket(const char* tag) {
    AVPacket* packet = av_packet_alloc();
    if (packet) Track(GetRegistry().livePackets, GetRegistry().packets, packet, tag);
    return packet;
}

void FreeFrame(AVFrame** frame) {
    if (!frame || !*frame) return;
    // Unregistered before the free: afterwards another thread could be given the same address, and
    // a late erase would remove its new entry.
    Untrack(GetRegistry().liveFrames, GetRegistry().frames, *frame);
    av_frame_free(frame);
}

void FreePacket(AVPacket** packet) {
    if (!packet || !*packet) return;
    Untrack(GetRegistry().livePackets, GetRegistry().packets, *packet);
    av_packet_free(packet);
}

// A reused frame keeps the tag of its first allocation; the tag passed here counts only for a new
// one.
void EnsureFrame(AVFrame** frame, const char* tag) {
    if (!frame) return;
    if (*frame) {
        av_frame_unref(*frame);
        return;
    }
    *frame = AllocFrame(tag);
}

void EnsurePacket(AVPacket** packet, const char* tag) {
    if (!packet) return;
    if (*packet) {
        av_packet_unref(*packet);
        return;
    }
    *packet = AllocPacket(tag);
}

void RefFrame(AVFrame* destination, const AVFrame* source) {
    if (!destination || !source) return;
    av_frame_unref(destination);
    av_frame_ref(destination, source);
}

void RefPacket(AVPacket* destination, const AVPacket* source) {
    if (!destination || !source) return;
    // av_packet_ref overwrites the destination without releasing what it holds, so old buffers
    // would leak without this.
    av_packet_unref(destination);
    av_packet_ref(destination, source);
}

bool HasTimestamp(int64_t timestamp) {
    return timestamp != AV_NOPTS_VALUE;
}

// One lock covers all four numbers, so they describe the same moment.
AVFramePoolCounts GetAVFramePoolCounts() {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return {registry.liveFrames, registry.livePackets, static_cast<int64_t>(registry.frames.size()),
            static_cast<int64_t>(registry.packets.size())};
}

const char* GetFrameTag(const AVFrame* frame) {
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto it = registry.frames.find(frame);
    return it == registry.frames.end() ? nullptr : it->second;
}
