/*
 * Allocates a default frame on the heap with shared ownership.
 */
#include "src/pipeline/player/ImageAIFrame.h"

std::shared_ptr<ImageAIFrame> MakeImageAIFrame() {
    return std::make_shared<ImageAIFrame>();
}
