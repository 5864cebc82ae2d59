/*
 * Keeps a screen's frames alive between passes through shared references: a pass that gets no
 * match from Reuse hands its new views to Store, and ExchangeOutput then settles which picture is
 * presented.
 */
#include "src/pipeline/player/RenderCache.h"

#include "src/gl/frames/VideoFrame.h"

void RenderCache::Store(const std::shared_ptr<VideoFrame>& newPrimary, const ValueKey& newZoom,
                        const PairF& newOffset, const std::shared_ptr<VideoFrame>& newSourceView,
                        const std::shared_ptr<VideoFrame>& newTargetView) {
    std::lock_guard<std::mutex> lock(mutex);
    // A source view alone is not kept: without a target view the next Reuse finds no match.
    if (newPrimary && newTargetView) {
        primary = newPrimary;
        zoom = newZoom;
        offset = newOffset;
        sourceView = newSourceView;
        targetView = newTargetView;
        return;
    }
    primary.reset();
    zoom = ValueKey(0.0);
    offset = PairF(0.0, 0.0);
    sourceView.reset();
    targetView.reset();
}

bool RenderCache::Reuse(const std::shared_ptr<VideoFrame>& wanted, const ValueKey& wantedZoom,
                        const PairF& wantedOffset, std::shared_ptr<VideoFrame>& cachedSource,
                        std::shared_ptr<VideoFrame>& cachedTarget) {
    std::lock_guard<std::mutex> lock(mutex);
    // Frames are compared by identity, not content; the null test keeps a null frame from matching
    // an emptied cache.
    if (!wanted || wanted != primary || !(wantedZoom == zoom) || !(wantedOffset == offset)) return false;
    if (!sourceView && !targetView) return false;
    cachedSource = sourceView;
    cachedTarget = targetView;
    return true;
}

void RenderCache::ExchangeOutput(std::shared_ptr<VideoFrame>& output) {
    std::lock_guard<std::mutex> lock(mutex);
    if (output) {
        lastOutput = output;
    } else {
        // Stays null when no output has been kept.
        output = lastOutput;
    }
}

void RenderCache::DropLastOutput() {
    std::lock_guard<std::mutex> lock(mutex);
    lastOutput.reset();
}

void RenderCache::Clear() {
    // Zoom and offset may keep their old values, since Reuse matches nothing while primary is
    // null.
    std::lock_guard<std::mutex> lock(mutex);
    primary.reset();
    sourceView.reset();
    targetView.reset();
    lastOutput.reset();
}
