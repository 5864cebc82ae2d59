#pragma once
// The rotatable rectangle that the crop and transform controls edit: its geometry, its canvas, the
// handles it offers (positions, hit order) and whether a point lies inside it. Positions are canvas
// fractions; stored angles are degrees, angles passed to handle operations radians. Dragging rules
// belong to the owners.

#include <functional>
#include <vector>

#include "src/foundation/utils/CanvasInfo.h"
#include "src/foundation/utils/HandleOptions.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/Rect2DInfo.h"
#include "src/foundation/utils/RectPoint.h"
#include "src/foundation/utils/ValueKey.h"

class Rect2D {
public:
    using MapFunction = PairF (*)(const PairF& canvasPoint);
    using MapCallback = std::function<PairF(const PairF& canvasPoint)>;

    // anchorHandles non-zero offers handles 8 and 10; rotationHandleMode 0 offers the rotation
    // handle, 1 offers it kept inside the view, 2 does not offer it.
    Rect2D(int anchorHandles, int rotationHandleMode);

    // Anchor = centre, no offset, the given rotation (degrees) and size; the canvas is copied.
    void Set(const PairF& centre, const PairF& size, const ValueKey& rotation, const CanvasInfo& canvas);
    Rect2DInfo GetInfo() const;
    // The middle of the rectangle: anchor + offset turned about the anchor by `angle`.
    PairF PivotPoint() const;

    RectPoint ComputeAnchor(const PairF& anchor, const PairF& middle, const PairF& size,
                            const ValueKey& rotation, int type) const;
    RectPoint Anchor(int type) const;
    RectPoint AnchorFrom(const PairF& middle, const PairF& size, const ValueKey& rotation, int type) const;
    // The handle opposite an edge or corner; type 12 at (0, 0) for any other type.
    RectPoint OppositeAnchor(int type) const;
    // The offered corner and edge handles in hit order.
    std::vector<RectPoint> GetHandles(bool mirrorX, bool mirrorY) const;
    // Strictly inside the turned rectangle.
    bool Contains(const PairF& point) const;

    // Maps a canvas point to view fractions (0..1 visible), used to keep the rotation handle in view.
    // The plain function wins when both are set.
    void SetMapFunction(MapFunction function) { mapFunction = function; }
    void SetMapCallback(MapCallback callback) { mapCallback = std::move(callback); }

    Rect2DInfo geometry;
    CanvasInfo canvas = CanvasInfo(1920, 1080, ValueKey(1.0));
    int anchorHandles;
    int rotationHandleMode;
    HandleOptions options;

private:
    MapFunction mapFunction = nullptr;
    MapCallback mapCallback;
};
