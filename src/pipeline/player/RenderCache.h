#pragma once
// What one screen keeps between its render passes: the views it cut for a frame at a zoom and
// offset (reused while those stay the same) and the last picture it presented (shown again by a
// pass that produces none). One mutex guards it all.

#include <memory>
#include <mutex>

#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

class VideoFrame;

class RenderCache {
public:
    RenderCache() = default;
    RenderCache(const RenderCache&) = delete;
    RenderCache& operator=(const RenderCache&) = delete;

    // Keeps all five when primary and targetView exist; otherwise forgets the views.
    void Store(const std::shared_ptr<VideoFrame>& primary, const ValueKey& zoom, const PairF& offset,
               const std::shared_ptr<VideoFrame>& sourceView, const std::shared_ptr<VideoFrame>& targetView);
    // The cached views when they were cut from `primary` at this zoom and offset.
    bool Reuse(const std::shared_ptr<VideoFrame>& primary, const ValueKey& zoom, const PairF& offset,
               std::shared_ptr<VideoFrame>& sourceView, std::shared_ptr<VideoFrame>& targetView);
    // Keeps a produced output as the last one, or gives the last one back for a pass without output.
    void ExchangeOutput(std::shared_ptr<VideoFrame>& output);
    void DropLastOutput();
    void Clear();

private:
    std::mutex mutex;
    std::shared_ptr<VideoFrame> primary;
    ValueKey zoom{0.0};
    PairF offset{0.0, 0.0};
    std::shared_ptr<VideoFrame> sourceView;
    std::shared_ptr<VideoFrame> targetView;
    std::shared_ptr<VideoFrame> lastOutput;
};
