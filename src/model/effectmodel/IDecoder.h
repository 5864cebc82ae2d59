#pragma once
// The decoder a resource hands out: callers ask it for the frames of time ranges of the resource's
// file and receive them, tagged with their owner tag, in a frame queue of their own. Slot order is
// fixed (decoders are handed across plug-in boundaries).

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "src/model/effectmodel/DecodeFlags.h"
#include "src/foundation/utils/TimeKey.h"

class CConfigurations;
class DecoderSettings;
class FileHandle;
class Resource;
class SourceFrameQueue;

// {start, end} in milliseconds of the resource's time line; a reverse range runs from the later time
// to the earlier one.
using TimeRange = std::pair<TimeKey, TimeKey>;

// What a consumer gives the decoder: `onFrame` is kept for the consumer and never called; `isReady`
// holds back the later ranges of a request until it answers true; `onAttach` receives the decoding
// thread's condition variable (true on attach, false when the decoder goes away) so the consumer
// can wake the thread when it becomes ready.
struct DecoderCallbacks {
    std::function<void()> onFrame;
    std::function<bool()> isReady;
    std::function<void(void* condition, bool attached)> onAttach;
};

class IDecoder {
public:
    virtual ~IDecoder() = default;
    virtual bool CanDecode(std::shared_ptr<Resource> resource) = 0;
    // Null drops the stored settings.
    virtual void Configure(CConfigurations* configurations) = 0;
    virtual void SetCallbacks(const DecoderCallbacks& callbacks) = 0;
    virtual bool IsIdle() = 0;
    virtual bool HasRequestFor(void* owner) = 0;
    // Queues the request; true in every case (an unusable request drops the queued work). May throw
    // std::runtime_error("CHECK_FATAL") for a reverse request whose first range runs forwards.
    virtual bool Decode(void* owner, std::shared_ptr<Resource> resource, std::shared_ptr<FileHandle> handle,
                        std::shared_ptr<DecoderSettings> settings, std::shared_ptr<SourceFrameQueue> sink,
                        const std::vector<TimeRange>& ranges, DecodeFlags flags) = 0;
    virtual void Stop() = 0;
};
