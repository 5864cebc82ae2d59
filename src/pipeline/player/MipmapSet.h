#pragma once
// Downscaled copies of one frame by ratio; ratio 1 is the full-size frame itself.

#include <map>
#include <memory>

#include "src/foundation/utils/ValueKey.h"

class VideoFrame;

using MipmapSet = std::map<ValueKey, std::shared_ptr<VideoFrame>>;
