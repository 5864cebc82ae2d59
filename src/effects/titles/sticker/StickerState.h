#pragma once
// What a sticker knows of its animation and of the last render: the animation's frame rate,
// duration (seconds) and size, and the target, preview and canvas sizes of the last frame (-1 until
// the first one).

#include <memory>

namespace rlottie {
class Animation;
}

struct StickerState {
    double frameRate = 0.0;
    double duration = 0.0;
    float width = -1.0f, height = -1.0f;
    float targetWidth = -1.0f, targetHeight = -1.0f;
    float previewWidth = -1.0f, previewHeight = -1.0f;
    float canvasWidth = -1.0f, canvasHeight = -1.0f;
    std::shared_ptr<rlottie::Animation> animation;

    // Everything but the animation.
    void CopySizesFrom(const StickerState& other) {
        std::shared_ptr<rlottie::Animation> keep = animation;
        *this = other;
        animation = keep;
    }
};
