/*
 * Draws one texture into another through the painter and frame buffer of a device.
 */
#include "src/effects/geometry/Transformer/PlacedFrameDraw.h"

#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/foundation/utils/CanvasInfo.h"

bool DrawPlacedFrame(GLDevice* device, Texture2D* source, Texture2D* target, int width, int height,
                     const PairF& centre, const PairF& size, const ValueKey& degrees, const ValueKey& ratio) {
    // Each lookup gives null when the one before it did, so testing fb also covers device and
    // painter.
    GLPainter* painter = device ? device->GetPainter() : nullptr;
    FrameBufferObject* fb = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fb || !source || !target) return false;
    target->ResizeMultisample(width, height, 0);
    if (!fb->BindClear(target, true)) return false;
    const bool drawn = painter->RenderTextureMatrix(
        source, centre, size, degrees, CanvasInfo(width, height, ValueKey(1.0), ratio), ValueKey(1.0), true);
    // The result is held until after Unbind, so the frame buffer is unbound even when the draw
    // fails.
    fb->Unbind(true);
    return drawn;
}
