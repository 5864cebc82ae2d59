#pragma once
// The zoom and pan state of one preview screen: an image of contentSize shown at imageScale in a
// drawing surface of viewSize, scrolled by offset (the surface's top-left corner in scaled-image
// pixels). Thread-safe: every operation holds one recursive mutex, and operations call each other.

#include <functional>
#include <mutex>

#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

class Viewport {
public:
    // With clampOffset the offset is kept inside the scaled image (a screen renderer passes true).
    explicit Viewport(bool clampOffset);

    // Set once, before the screens' threads start; runs under the lock after the view or image size
    // changed the geometry.
    void SetOnChanged(std::function<void()> callback);
    // The factor by which the screen's editing controls scale their handles and hit tolerances.
    void SetDisplayScale(const ValueKey& scale);
    ValueKey GetDisplayScale() const;

    PairF GetImageSize() const;
    PairF GetDisplayedSize() const;
    void GetGeometry(PairF& displayed, PairF& offset, PairF& viewSize) const;
    void GetScaleOffset(ValueKey& scale, PairF& offset) const;
    // 1 when the image is smaller than the view on both axes, else the largest scale (at most 1) at
    // which it fits.
    ValueKey GetFitScale() const;
    // The image centre and the scaled image size as fractions of the view.
    void GetPlacement(ValueKey& scale, PairF& centre, PairF& relativeSize) const;
    // The visible part of the image in image pixels.
    void GetVisibleRegion(int& x, int& y, int& w, int& h, ValueKey& scale, PairF& offset) const;

    void SetViewSize(const PairF& size);
    // A new image: the scale becomes 1 with keepScale, else the fit scale; the image is centred.
    // Nothing happens for the same size or (0, 0) unless force is set.
    void SetImageSize(const PairF& size, bool force, bool keepScale = true);
    // The scale SetViewSize(viewSize) then SetImageSize(size, force, keepScale) would leave; this
    // view is not changed.
    ValueKey ScaleAfter(const PairF& viewSize, const PairF& size, bool force, bool keepScale) const;
    // The visible region (as GetVisibleRegion gives it) those same steps would leave.
    void RegionAfter(const PairF& viewSize, const PairF& size, bool force, bool keepScale, int& x, int& y, int& w,
                     int& h) const;
    void ClampScale();
    void ClampOffset();
    void CenterOffset();
    void SetOffset(const PairF& offset);
    // Sets the scale as given, without holding it in the zoom range, then clamps the offset.
    void SetScale(const ValueKey& scale);
    // Zooms keeping the image point under `point` (view pixels; negative means the view centre).
    void ZoomTo(const ValueKey& scale, const PairF& point);
    void ZoomBy(const ValueKey& step, const PairF& point);
    // Between scale 1 and the scale that fits the view (up to 4).
    void ToggleFit(const PairF& point);

    // Fractions of the view to fractions of the image and back.
    PairF MapViewToImage(const PairF& viewPoint) const;
    PairF MapImageToView(const PairF& imagePoint) const;

private:
    // A copy of this view on `probe`, then the steps of a pass over a picture of `size`.
    void Probe(Viewport& probe, const PairF& newViewSize, const PairF& size, bool force, bool keepScale) const;
    PairF DisplayedSize() const;
    ValueKey ClampedScale(const ValueKey& requested) const;
    PairF Map(const PairF& point, bool toImage) const;

    mutable std::recursive_mutex mutex;
    ValueKey displayZoom = 1.0;
    bool clampOffset;
    PairF contentSize = PairF(1920, 1080);
    PairF viewSize = PairF(0, 0);
    ValueKey imageScale = 1.0;
    PairF offset = PairF(0, 0);
    std::function<void()> onChanged;
};
