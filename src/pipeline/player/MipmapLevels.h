#pragma once
// The screen levels of one host picture: the picture itself (ratio 1) and its halvings down to a
// longer side of about 180 pixels, each an area (box) downscale of the picture, made on the host
// when first asked for. A preview pays only for the levels its zoom draws from; the others are made
// when a zoom asks. Thread-safe: the preview thread and the screens share one set.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "src/pipeline/player/MipmapSet.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

class VideoFrame;

class MipmapLevels {
public:
    // The levels of a host picture (a CVFrame holding an image); none for anything else.
    explicit MipmapLevels(const std::shared_ptr<VideoFrame>& picture);
    // Exactly the given levels (the largest key is the picture); none is ever made.
    explicit MipmapLevels(MipmapSet given);
    MipmapLevels(const MipmapLevels&) = delete;
    MipmapLevels& operator=(const MipmapLevels&) = delete;

    // The halving ratios below 1 until the longer side would drop to 180 pixels or less; logged.
    static std::vector<ValueKey> Ratios(const PairF& size);
    // The entry scale s draws from: the largest (full-size) entry, or for s < 1 the smallest entry
    // still larger than s. False for an empty set.
    static bool Pick(const MipmapSet& set, const ValueKey& s, ValueKey& key,
                     std::shared_ptr<VideoFrame>& frame);

    bool Empty() const;
    // The full-size picture; null without levels.
    std::shared_ptr<VideoFrame> Picture() const;
    // The ratio of the level scale s draws from, made or not; false without levels.
    bool LevelFor(const ValueKey& s, ValueKey& ratio) const;
    // The level for scale s, made first when missing; false without levels.
    bool Get(const ValueKey& s, ValueKey& key, std::shared_ptr<VideoFrame>& frame);
    // Pixels read to make the missing ones of these ratios.
    double WorkFor(const std::vector<ValueKey>& ratios) const;
    // Makes the missing ones of these ratios; `progress` (optional) hears the share of that work done
    // after each level made.
    void Make(const std::vector<ValueKey>& ratios, const std::function<void(double)>& progress = {});
    // The levels made so far.
    MipmapSet Made() const;

private:
    // The missing ones of these ratios, largest first, each once.
    std::vector<ValueKey> Missing(const std::vector<ValueKey>& ratios) const;
    // What a level is made from: the smallest level above it, among `made`, whose sides are whole
    // multiples of its own (a box of whole pixels, the same as from the picture), else the picture.
    ValueKey SourceFor(const ValueKey& ratio, const std::vector<ValueKey>& made) const;
    std::vector<ValueKey> MadeRatios() const;
    // Makes one level; false when its source holds no picture. Called with the lock held.
    bool MakeLevel(const ValueKey& ratio);
    int Width(const ValueKey& ratio) const;
    int Height(const ValueKey& ratio) const;

    mutable std::mutex mutex;
    PairF size;
    // Every level this set can have, smallest first, with the frames made so far (null until then).
    MipmapSet levels;
};
