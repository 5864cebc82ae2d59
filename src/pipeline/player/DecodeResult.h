#pragma once
// What the decoded-image store found for an item: the held source, and the output of the longest
// cached prefix of its effect chain with the id of that prefix's last effect (empty when none).

#include <memory>
#include <string>

#include "src/pipeline/player/RenderItem.h"

class VideoFrame;

struct DecodeResult {
    RenderItem item;
    std::string cachedEffectId;
    std::shared_ptr<VideoFrame> target;
    std::shared_ptr<VideoFrame> source;
};
