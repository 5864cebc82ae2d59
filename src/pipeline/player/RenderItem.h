#pragma once
// One image as the pipeline carries it: the resource, its effect settings (the chain) and the text
// layers drawn over it.

#include <memory>
#include <vector>

class BlockAttribute;
class MediaAttribute;
class Resource;

struct RenderItem {
    std::shared_ptr<Resource> resource;
    std::shared_ptr<MediaAttribute> attribute;
    std::shared_ptr<std::vector<std::shared_ptr<BlockAttribute>>> blocks;
};
