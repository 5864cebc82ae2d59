#pragma once
// Makes half-float (linear scRGB) the process's default texture format for the life of the scope,
// which sends the effects that draw their own output down their HDR paths; RGBA again after.

#include "src/gl/opengl/ImagePixelFormat.h"

class HdrOutputScope {
public:
    HdrOutputScope() { SetDefaultTextureFormat(ImagePixelFormat::RGBA16F); }
    ~HdrOutputScope() { SetDefaultTextureFormat(ImagePixelFormat::RGBA); }
    HdrOutputScope(const HdrOutputScope&) = delete;
    HdrOutputScope& operator=(const HdrOutputScope&) = delete;
};
