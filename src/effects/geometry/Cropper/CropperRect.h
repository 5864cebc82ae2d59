#pragma once
// The crop rectangle: converts between four margins and a rectangle, runs one interactive edit at a
// time (a ratio-keeping or free resize from a handle, a move from inside, a rotation of the image
// from outside) and gives the scale and matrices that draw the turned source under it. The rectangle
// itself never turns; the rotation (`rotate`, degrees, the negation of the crop's rotation value)
// turns the image. Positions are canvas fractions with y up. No lock: one owner at a time.

#include <memory>

#include "src/foundation/utils/MouseShape.h"
#include "src/foundation/utils/MvpMatrices.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/Rect2D.h"
#include "src/foundation/utils/TimeKey.h"

class CropperRect : public Rect2D {
public:
    // The geometry at the start of an edit and what the edit settled at its press.
    struct StartedInfo {
        Rect2DInfo startGeometry;
        ValueKey startRotate;
        PairF startPoint;
        int modifiers = 0;
        MouseShape mouseShape;
        PairF pivot;
        PairF size;
        std::shared_ptr<RectPoint> handle;  // the grabbed handle; empty for a move or a rotation
        PairF opposite;
        std::shared_ptr<ValueKey> startAngle;  // degrees in [0, 360) for a rotation, else empty
        ValueKey startRotation;
        bool changed = false;
    };

    struct Margins {
        ValueKey left;
        ValueKey right;
        ValueKey top;
        ValueKey bottom;
    };

    CropperRect();
    ~CropperRect();

    void Set(const TimeKey& time, const PairF& frameCentre, const PairF& frameSize,
             const ValueKey& frameRotation);
    TimeKey Time() const { return time; }

    // Fills the rectangle from margins (ignored while an edit runs). `rotation` has the sign of the
    // crop's rotation value; `ratio` <= 0 is free.
    void UpdateFromMargins(const ValueKey& left, const ValueKey& right, const ValueKey& top,
                           const ValueKey& bottom, const ValueKey& ratio, const ValueKey& rotation,
                           const CanvasInfo& canvasInfo);
    // Centre and size of the margins; an overlapping pair collapses onto its first edge.
    static void MarginsToRect(const ValueKey& left, const ValueKey& right, const ValueKey& top,
                              const ValueKey& bottom, PairF& centre, PairF& size);
    static Margins CropMarginsFromRect(const PairF& centre, const PairF& size);
    // The rotation with the crop setting's sign.
    ValueKey RotationValue() const { return -rotate; }

    // The corner or edge handle under the point (type 12 when none) and the cursor for it: a resize
    // shape over a handle, 15 (move) inside, 14 (rotate) outside.
    RectPoint HitTest(const PairF& point, MouseShape& mouseShape, bool modifiers) const;

    // Starts an edit at the press point; always true. A second start logs a warning and restarts.
    bool StartFix(const PairF& point, int modifiers, MouseShape& mouseShape);
    // One step of the running edit; false without one.
    bool Fix(const PairF& point, MouseShape& mouseShape, int modifierMask = 0);
    // Ends the edit: hands back the geometry and (when asked) the rotation value, with the crop
    // setting's sign, from the start, and answers whether the edit changed anything. False, outputs
    // untouched, without an edit.
    bool EndFix(const PairF& point, MouseShape& mouseShape, std::shared_ptr<Rect2DInfo>& startGeometry,
                ValueKey* startRotationValue = nullptr);
    bool IsFixing() const { return started != nullptr; }
    const std::shared_ptr<StartedInfo>& Started() const { return started; }

    // The uniform scale (k, k) at which the canvas-sized image, turned by `rotate`, covers the canvas.
    PairF CoverSize() const;
    // The matrices that draw the source centred at CoverSize, turned by `rotate`.
    MvpMatrices SourceMvp() const;

    ValueKey ratio{0.0};
    ValueKey rotate{0.0};
    std::shared_ptr<StartedInfo> started;
    TimeKey time{-1.0};
    PairF frameCentre{0.5, 0.5};
    PairF frameSize{1.0, 1.0};
    ValueKey frameRotation{0.0};

private:
    void FixKeepingRatio(const PairF& point);
    void FixFree(const PairF& point);
    void FixRotation(const PairF& point);
    void FixMove(const PairF& point);
    // Pixels within which a pointer counts as not moved.
    int DeadZone() const;
    void StoreRect(const PairF& centre, const PairF& size);
};
