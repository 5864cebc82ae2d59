/*
 * Keeps the scale and scroll offset of an image consistent while the view size, the image or the
 * zoom changes. Changes that should hold a point still first map it to a fraction of the image,
 * then set the new scale or size, and finally derive the offset that puts the fraction back in
 * place. Offsets are in scaled-image pixels, so they have to be recomputed or clamped after the
 * scale. Public operations nest freely because the mutex is recursive, while the private helpers
 * DisplayedSize and ClampedScale rely on the caller's lock.
 */
#include "src/foundation/utils/Viewport.h"

#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/MvpMatrices.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Tolerant minimum and maximum; the first operand wins ties.
ValueKey Min(const ValueKey& a, const ValueKey& b) {
    return ValueKey::Select(a < b, a, b);
}
ValueKey Max(const ValueKey& a, const ValueKey& b) {
    return ValueKey::Select(a > b, a, b);
}

constexpr double kMaxScale = 4.0;

}  // namespace

Viewport::Viewport(bool clampOffset) : clampOffset(clampOffset) {}

void Viewport::SetOnChanged(std::function<void()> callback) {
    Lock lock(mutex);
    onChanged = std::move(callback);
}

void Viewport::SetDisplayScale(const ValueKey& scale) {
    Lock lock(mutex);
    displayZoom = scale;
}

ValueKey Viewport::GetDisplayScale() const {
    Lock lock(mutex);
    return displayZoom;
}

PairF Viewport::GetImageSize() const {
    Lock lock(mutex);
    return contentSize;
}

PairF Viewport::DisplayedSize() const {
    return PairF(contentSize.x * imageScale, contentSize.y * imageScale);
}

PairF Viewport::GetDisplayedSize() const {
    Lock lock(mutex);
    return DisplayedSize();
}

// All three values are read under one lock, so they belong to the same state; separate getters
// could straddle a change.
void Viewport::GetGeometry(PairF& displayed, PairF& offsetOut, PairF& viewSizeOut) const {
    Lock lock(mutex);
    displayed = DisplayedSize();
    offsetOut = offset;
    viewSizeOut = viewSize;
}

void Viewport::GetScaleOffset(ValueKey& scale, PairF& offsetOut) const {
    Lock lock(mutex);
    scale = imageScale;
    offsetOut = offset;
}

ValueKey Viewport::GetFitScale() const {
    Lock lock(mutex);
    // This also covers a 0 by 0 image in a non-empty view, which would otherwise be a divisor
    // below.
    if (contentSize.x < viewSize.x && contentSize.y < viewSize.y) return ValueKey(1.0);
    return Min(Min(viewSize.x / contentSize.x, viewSize.y / contentSize.y), ValueKey(1.0));
}

// The results are fractions of the view, so a non-zero view size has to be set first. For a 1600
// wide image at scale 1 in an 800 wide view with offset 200, the relative width is 2 and the
// centre is (800 - 200) / 800 = 0.75.
void Viewport::GetPlacement(ValueKey& scale, PairF& centre, PairF& relativeSize) const {
    Lock lock(mutex);
    const PairF d = DisplayedSize();
    scale = imageScale;
    relativeSize = PairF(d.x / viewSize.x, d.y / viewSize.y);
    centre = PairF((d.x / 2.0 - offset.x) / viewSize.x, (d.y / 2.0 - offset.y) / viewSize.y);
}

void Viewport::GetVisibleRegion(int& x, int& y, int& w, int& h, ValueKey& scale, PairF& offsetOut) const {
    Lock lock(mutex);
    PairF c, r;
    GetPlacement(scale, c, r);
    offsetOut = offset;
    const ValueKey one(1.0);
    // Both axes must fit for the whole image to be reported; if only one does, the Min calls below
    // limit that axis to the full image extent.
    if (r.x <= one && r.y <= one) {
        x = 0;
        y = 0;
        w = contentSize.x.ToInt();
        h = contentSize.y.ToInt();
        return;
    }
    const ValueKey vw = viewSize.x / imageScale;
    const ValueKey vh = viewSize.y / imageScale;
    const ValueKey visW = vw * Min(r.x, one);
    const ValueKey visH = vh * Min(r.y, one);
    // For a 1600 wide image at scale 2 in an 800 wide view with offset 400, c.x is 1.5 and vw is
    // 400, so x = 800 - 600 + 0 = 200, which is the offset divided by the scale. On an axis where
    // the image is centred and narrower than the view, the last term brings the result to 0.
    x = (contentSize.x / 2.0 - vw * c.x + (vw - visW) / 2.0).ToInt();
    y = (contentSize.y / 2.0 - vh * c.y + (vh - visH) / 2.0).ToInt();
    w = visW.ToInt();
    h = visH.ToInt();
}

ValueKey Viewport::ClampedScale(const ValueKey& requested) const {
    const ValueKey fit = GetFitScale();
    const ValueKey limit(kMaxScale);
    if (fit < limit) return Min(limit, Max(fit, requested));
    return Min(fit, Max(limit, requested));
}

void Viewport::ClampScale() {
    Lock lock(mutex);
    imageScale = ClampedScale(imageScale);
}

void Viewport::ClampOffset() {
    Lock lock(mutex);
    if (!clampOffset) return;
    const PairF d = DisplayedSize();
    const ValueKey zero(0.0);
    // A 1600 wide displayed image in an 800 wide view allows offsets from 0 to 800. For a smaller
    // image the upper bound is negative, and the centring below replaces the result.
    offset.x = Min(d.x - viewSize.x, Max(zero, offset.x));
    offset.y = Min(d.y - viewSize.y, Max(zero, offset.y));
    // An image smaller than the view is centred on that axis; its offset is negative.
    if (d.x < viewSize.x) offset.x = (d.x - viewSize.x) / 2.0;
    if (d.y < viewSize.y) offset.y = (d.y - viewSize.y) / 2.0;
}

// This needs no clamping: the result is half of the displayed size minus the view size, the middle
// of the allowed range or the negative centring offset.
void Viewport::CenterOffset() {
    Lock lock(mutex);
    const PairF d = DisplayedSize();
    offset = PairF(d.x / 2.0 - viewSize.x / 2.0, d.y / 2.0 - viewSize.y / 2.0);
}

void Viewport::SetOffset(const PairF& newOffset) {
    Lock lock(mutex);
    offset = newOffset;
    ClampOffset();
}

void Viewport::SetScale(const ValueKey& scale) {
    Lock lock(mutex);
    imageScale = scale;
    ClampOffset();
}

void Viewport::ZoomTo(const ValueKey& scale, const PairF& point) {
    Lock lock(mutex);
    PairF p = point;
    // One negative coordinate is enough to replace both with the view centre.
    if (p.x < ValueKey(0.0) || p.y < ValueKey(0.0)) p = PairF(viewSize.x * 0.5, viewSize.y * 0.5);
    const PairF n(p.x / viewSize.x, p.y / viewSize.y);
    // The mapping depends on the current scale and offset, so it has to be done before either is
    // changed.
    const PairF u = MapViewToImage(n);
    imageScale = ClampedScale(scale);
    const PairF d = DisplayedSize();
    // With an 800 wide view, a point at 200 gives n.x = 0.25; if u.x is 0.375 and the new
    // displayed width is 3200, the offset is 1200 - 200 = 1000. The clamp that follows may still
    // shift the point near an image edge.
    offset = PairF(u.x * d.x - n.x * viewSize.x, u.y * d.y - n.y * viewSize.y);
    ClampOffset();
}

void Viewport::ZoomBy(const ValueKey& step, const PairF& point) {
    Lock lock(mutex);
    ZoomTo(imageScale + step, point);
}

// The point matters only on the way back to scale 1; switching to the fitted scale centres the
// image instead.
void Viewport::ToggleFit(const PairF& point) {
    Lock lock(mutex);
    if (imageScale != ValueKey(1.0)) {
        ZoomTo(ValueKey(1.0), point);
        return;
    }
    PairF fitted = contentSize;
    ScaleToFit(fitted, viewSize);
    imageScale = Min(fitted.x / contentSize.x, ValueKey(kMaxScale));
    CenterOffset();
}

void Viewport::SetViewSize(const PairF& size) {
    Lock lock(mutex);
    if (size == viewSize) return;
    // The first size is only stored: there is no earlier view centre to preserve, and mapping
    // would divide by zero sizes. Scale and offset stay as they are and the callback does not run.
    if (viewSize == PairF(0, 0)) {
        viewSize = size;
        return;
    }
    // The image fraction at the old view centre is taken before viewSize changes, so that it can
    // be put at the new centre.
    const PairF u = MapViewToImage(PairF(0.5, 0.5));
    viewSize = size;
    ClampScale();
    const PairF d = DisplayedSize();
    offset = PairF(u.x * d.x - viewSize.x * 0.5, u.y * d.y - viewSize.y * 0.5);
    ClampOffset();
    if (onChanged) onChanged();
}

void Viewport::SetImageSize(const PairF& size, bool force, bool keepScale) {
    Lock lock(mutex);
    if (!force && (size == contentSize || size == PairF(0, 0))) return;
    // The size is stored first because GetFitScale reads it, and CenterOffset in turn needs the
    // new scale.
    contentSize = size;
    imageScale = keepScale ? ValueKey(1.0) : GetFitScale();
    CenterOffset();
    if (onChanged) onChanged();
}

ValueKey Viewport::ScaleAfter(const PairF& newViewSize, const PairF& size, bool force, bool keepScale) const {
    // The same steps on a copy, so the answer cannot drift from what a pass does.
    Viewport probe(clampOffset);
    Probe(probe, newViewSize, size, force, keepScale);
    return probe.imageScale;
}

void Viewport::RegionAfter(const PairF& newViewSize, const PairF& size, bool force, bool keepScale, int& x, int& y,
                           int& w, int& h) const {
    Viewport probe(clampOffset);
    Probe(probe, newViewSize, size, force, keepScale);
    ValueKey scale;
    PairF at;
    probe.GetVisibleRegion(x, y, w, h, scale, at);
}

// The callback is not copied, so trying out the steps notifies nobody. This view's lock is needed
// only for the copy, as the probe is a local object of the caller.
void Viewport::Probe(Viewport& probe, const PairF& newViewSize, const PairF& size, bool force, bool keepScale) const {
    {
        Lock lock(mutex);
        probe.displayZoom = displayZoom;
        probe.contentSize = contentSize;
        probe.viewSize = viewSize;
        probe.imageScale = imageScale;
        probe.offset = offset;
    }
    probe.SetViewSize(newViewSize);
    probe.SetImageSize(size, force, keepScale);
}

PairF Viewport::Map(const PairF& point, bool toImage) const {
    Lock lock(mutex);
    ValueKey scale;
    PairF centre, relative;
    GetPlacement(scale, centre, relative);
    const CanvasInfo canvas(viewSize.x.ToInt(), viewSize.y.ToInt(), ValueKey(1.0));
    const MvpMatrices matrices = ComputeMvp(canvas, centre, relative, ValueKey(0.0), false);
    const Mat4 transform = matrices.GetTransform();
    // Fractions from 0 to 1 become clip coordinates from -1 to 1, so 0.25 gives -0.5; the return
    // statement reverses this.
    const float qx = static_cast<float>(2.0 * point.x.value - 1.0);
    const float qy = static_cast<float>(2.0 * point.y.value - 1.0);
    // The image plane lies on the near plane, where the fourth component is 1: no division by it.
    const Vec4 r = toImage ? Mat4MulVec4(Mat4Inverse(transform), {qx, qy, -1.0f, 1.0f})
                           : Mat4MulVec4(transform, {qx, qy, 0.0f, 1.0f});
    return PairF((r[0] + 1.0) / 2.0, (r[1] + 1.0) / 2.0);
}

PairF Viewport::MapViewToImage(const PairF& viewPoint) const {
    return Map(viewPoint, true);
}

PairF Viewport::MapImageToView(const PairF& imagePoint) const {
    return Map(imagePoint, false);
}
