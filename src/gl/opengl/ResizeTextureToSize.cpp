/*
 * Sizes a texture from a pair by converting both sides to integers.
 */
#include "src/gl/opengl/ResizeTextureToSize.h"

#include "src/gl/opengl/Texture2D.h"

void ResizeTextureToSize(Texture2D* texture, const PairF& size, int samples) {
    if (!texture) return;
    texture->ResizeMultisample(size.x.ToInt(), size.y.ToInt(), samples);
}
