#include "src/ai/effects/SRSScale.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "src/model/effectmodel/PixelBudget.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/Logging.h"

namespace {
const char* const kCategory = "super_resolution";
constexpr int kLargestRatio = 8;

int MaxSide() {
    return GetMaxTextureSize();
}

// A custom side is made on the host like a ratio's output: up to the longest side the writers take,
// whatever the largest texture side (SetInputSize keeps the result within the pixel budget).
int NormaliseSide(const ValueKey& side) {
    int value = side.ToInt();
    if (value % 2 != 0) value = value < INT32_MAX ? value + 1 : value - 1;
    if (value < 32) value = 32;
    if (value > PixelBudget::kMaxSide) value = static_cast<int>(PixelBudget::kMaxSide);
    return value;
}
}  // namespace

std::set<int> GetModelScales(IImageAI& host) {
    std::set<int> scales;
    if (!host.GetModelInfo(kCategory)) return scales;
    const auto models = host.GetCategory(kCategory);
    if (!models) return scales;
    for (const ModelParams& model : *models) scales.insert(model.GetScale());
    return scales;
}

SRSScale::SRSScale() = default;

SRSScale SRSScale::FromRatio(int value) {
    SRSScale scale;
    scale.ratio = value;
    return scale;
}

SRSScale SRSScale::FromResolution(int index) {
    SRSScale scale;
    scale.SetResolution(index);
    return scale;
}

void SRSScale::Clear() {
    inputSize = PairF();
    customSize = PairF();
    resolution = 0;
    ratio = 1;
}

void SRSScale::SetResolution(int index) {
    CHECK_FATAL(index >= 1 && index <= 4, "SRSScale Error: Invalid picture resolution, %d.", index);
    Clear();
    resolution = index;
}

void SRSScale::SetRatio(int value, IImageAI& host) {
    CHECK_FATAL(value > 0 && SupportedRatios(GetModelScales(host)).count(value) > 0,
                "SRSScale Error: Invalid scaling ratio, %d", value);
    Clear();
    ratio = value;
}

void SRSScale::SetCustomSize(const PairF& size) {
    const PairF normal(NormaliseSide(size.x), NormaliseSide(size.y));
    Clear();
    customSize = normal;
}

void SRSScale::SetInputSize(const PairF& size) {
    if (size.x <= 0 || size.y <= 0) {
        Clear();
        return;
    }
    CHECK_FATAL(size.IsInteger() && size.x.IsFinite() && size.y.IsFinite() &&
                    PixelBudget::FitsHost(size.x.ToInt64(), size.y.ToInt64()),
                "SRSSCale: Invalid Input Size.");
    // The enlargement runs on the host: its output may hold the pixel budget (sides within the
    // host's), or, where that is less, the square of the largest texture side as before.
    const double width = static_cast<double>(size.x.ToInt64());
    const double height = static_cast<double>(size.y.ToInt64());
    const double side = MaxSide();
    const double bySquare = side / std::max(width, height);
    const double byBudget = PixelBudget::LargestFactor(size.x.ToInt64(), size.y.ToInt64());
    if (bySquare <= 1.0 && byBudget < 1.0 + 1.0 / std::max(width, height)) {
        // An image that cannot grow by a pixel keeps its size.
        Clear();
        ratio = 1;
    }
    // The factor asked for: the ratio, or the fit of the picture into the custom box.
    double asked = 0;
    if (UsesRatio())
        asked = ratio;
    else if (HasCustomSize())
        asked = std::min(customSize.x.value / width, customSize.y.value / height);
    if (asked > std::max(bySquare, byBudget)) {
        if (bySquare >= byBudget) {
            SetCustomSize(PairF(side, side));
        } else {
            // A box in whole pixels whose longer side decides the fit: the largest output of the
            // picture's shape within the budget, at most a pixel short.
            Clear();
            customSize = width >= height ? PairF(std::floor(width * byBudget), std::ceil(height * byBudget))
                                         : PairF(std::ceil(width * byBudget), std::floor(height * byBudget));
        }
    }
    inputSize = size;
}

bool SRSScale::HasCustomSize() const {
    return customSize.x > 0 && customSize.y > 0;
}

bool SRSScale::UsesResolution() const {
    return !HasCustomSize() && resolution >= 1 && resolution <= 4;
}

bool SRSScale::UsesRatio() const {
    return !HasCustomSize() && !(resolution >= 1 && resolution <= 4);
}

bool SRSScale::IsSet() const {
    return HasCustomSize() || (resolution >= 1 && resolution <= 4) || ratio > 0;
}

PairF SRSScale::GetTargetBox() const {
    if (HasCustomSize()) return customSize;
    if (resolution >= 1 && resolution <= 4) {
        const double side = 1024 << (resolution - 1);
        return PairF(side, side);
    }
    return PairF();
}

std::string SRSScale::GetLabel() const {
    if (HasCustomSize())
        return std::to_string(customSize.x.ToInt()) + "*" + std::to_string(customSize.y.ToInt());
    if (UsesResolution()) return std::to_string(1 << (resolution - 1)) + "k";
    std::string label = "x";  // appended, not "x" + text: g++ 12 warns falsely about the latter
    label += std::to_string(ratio);
    return label;
}

PairF SRSScale::GetAskedSize(const PairF& input) const {
    if (!(input.x > 0 && input.y > 0)) return PairF();
    const double width = static_cast<double>(input.x);
    const double height = static_cast<double>(input.y);
    if (HasCustomSize()) {
        const double fit = std::min(customSize.x.value / width, customSize.y.value / height);
        return PairF(static_cast<double>(std::llround(width * fit)),
                     static_cast<double>(std::llround(height * fit)));
    }
    // A resolution's box lies far inside the limits: nothing of it is ever capped.
    if (UsesResolution() || ratio < 1) return PairF();
    return PairF(width * ratio, height * ratio);
}

bool SRSScale::IsCapped(const PairF& asked, const PairF& planned) {
    // Sides are made even and fitted boxes rounded, so a pixel or two short is no cap.
    const long long width = std::llround(planned.x.value);
    const long long height = std::llround(planned.y.value);
    return asked.x > 0 && asked.y > 0 && width > 0 && height > 0 &&
           static_cast<double>(width + 2) < asked.x.value && static_cast<double>(height + 2) < asked.y.value;
}

int SRSScale::CappingTextureSide(const PairF& planned) {
    const int side = MaxSide();
    const long long longest = std::llround(std::max(planned.x.value, planned.y.value));
    return longest == side ? side : 0;
}

PairF SRSScale::GetTargetSize(IImageAI& host) const {
    if (inputSize.x <= 0 && inputSize.y <= 0) return PairF();
    CHECK_FATAL(inputSize.x > 0 && inputSize.y > 0 && inputSize.IsInteger(),
                "Invalid input for GetTargetSize");
    const PairF box = GetTargetBox();
    if (box.x > 0 && box.y > 0) {
        PairF fitted = inputSize;
        ScaleToFit(fitted, box);
        if (UsesResolution()) {
            const ValueKey factor = fitted.x == box.x ? fitted.x / inputSize.x : fitted.y / inputSize.y;
            const std::set<int> scales = GetModelScales(host);
            const int smallest = scales.empty() ? 1 : *scales.begin();
            // A resolution never asks for less than the smallest model pass gives.
            if (factor < ValueKey(smallest)) return inputSize * ValueKey(smallest);
        }
        return fitted;
    }
    CHECK_FATAL(ratio >= 1, "Invalid SRSScale");
    return inputSize * ValueKey(ratio);
}

ValueKey SRSScale::GetTargetScale(IImageAI& host) const {
    CHECK_FATAL(inputSize.x > 0 && inputSize.y > 0 && inputSize.IsInteger(),
                "Invalid input for GetTargetSize");
    return GetTargetSize(host).x / inputSize.x;
}

ValueKey SRSScale::GetModelScale(IImageAI& host) const {
    if (UsesRatio()) return ValueKey(ratio);
    const ValueKey t = GetTargetScale(host);
    const std::set<int> ratios = SupportedRatios(GetModelScales(host));
    const ValueKey smallest(*ratios.begin());
    const ValueKey largest(*ratios.rbegin());
    if (t <= smallest) return smallest;
    if (t >= largest) return largest;
    ValueKey below = smallest;
    for (int r : ratios) {
        const ValueKey value(r);
        if (t == value) return value;
        if (value < t) {
            below = value;
            continue;
        }
        // `value` is the smallest ratio above t.
        if (HasCustomSize()) return value;
        return (t - below) / (value - below) < ValueKey(0.5) ? below : value;
    }
    return largest;
}

bool SRSScale::NeedsResize(IImageAI& host) const {
    return !(GetTargetScale(host) / GetModelScale(host) == ValueKey(1.0));
}

std::set<int> SRSScale::SupportedRatios(const std::set<int>& modelScales) {
    std::set<int> ratios{1};
    // Products of the scales above 1, each scale usable any number of times.
    std::function<void(int)> grow = [&](int product) {
        for (int scale : modelScales) {
            if (scale < 2 || product * scale > kLargestRatio) continue;
            if (ratios.insert(product * scale).second) grow(product * scale);
        }
    };
    grow(1);
    return ratios;
}

bool SRSScale::operator==(const SRSScale& other) const {
    return inputSize == other.inputSize && customSize == other.customSize && resolution == other.resolution &&
           ratio == other.ratio;
}
