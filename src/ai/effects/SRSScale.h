#pragma once
// How large a super-resolution result must be: a scaling ratio, a predefined resolution ("1k" to
// "8k") or a custom size, completed by the size of the image to scale. A plain value, copied
// freely. What it derives (target size, overall scale, the integral ratio the model passes must
// realise) depends on the models the inference host lists at the time of the call, so those
// queries take the host (the process's by default). Setters refuse bad values with a fatal check
// and leave the value as it was.

#include <set>
#include <string>

#include "src/inference/imageai/ImageAI.h"
#include "src/foundation/utils/PairF.h"

class SRSScale {
public:
    // Cleared: no sizes, no resolution, ratio 1.
    SRSScale();

    // Sizes (0, 0), no resolution, the given ratio (not checked).
    static SRSScale FromRatio(int ratio);
    // Ratio 1, then SetResolution (index).
    static SRSScale FromResolution(int index);

    // Both sizes (0, 0), resolution 0, ratio 1. Every setter but SetInputSize starts with it.
    void Clear();
    // Index 1 to 4 ("1k", "2k", "4k", "8k"); anything else is fatal.
    void SetResolution(int index);
    // A ratio the listed models can realise (GetSupportedRatios); anything else is fatal.
    void SetRatio(int ratio, IImageAI& host = ImageAI::Instance());
    // Each side made integral, rounded up to even, kept within 32 and the longest side the host
    // makes (PixelBudget::kMaxSide); SetInputSize keeps the output within the pixel budget.
    void SetCustomSize(const PairF& size);
    // Completes the value with the image size. A side at most 0 clears everything; a size that is
    // not integral or beyond the host's limits (PixelBudget::FitsHost) is fatal. The output may be
    // as large as the pixel budget allows (PixelBudget::LargestFactor) or, where that is more, fit
    // the square of the largest texture side: a picture that cannot grow switches to ratio 1; a
    // ratio or a custom size whose result would be larger becomes a custom size, the texture
    // side's square or the budget's box of the picture's shape, whichever is larger.
    void SetInputSize(const PairF& size);

    int GetResolution() const { return resolution; }
    int GetRatio() const { return ratio; }
    PairF GetCustomSize() const { return customSize; }
    PairF GetInputSize() const { return inputSize; }
    bool HasCustomSize() const;
    bool UsesResolution() const;
    bool UsesRatio() const;
    bool IsSet() const;
    // The custom size, or the square of the resolution, or (0, 0) in ratio mode.
    PairF GetTargetBox() const;
    // "3000*2000", "4k" or "x2", as log lines show the request.
    std::string GetLabel() const;

    // What the request asks of a picture of `input` size before SetInputSize's limits: the ratio's
    // size, or the picture fitted into the custom box, in whole pixels; (0, 0) for a resolution,
    // without a request or without an input size. Ask the request, not the value SetInputSize
    // completed, which holds the limits' box in its place.
    PairF GetAskedSize(const PairF& input) const;
    // Whether a `planned` output is smaller than `asked` (GetAskedSize) on both sides by more than
    // the rounding of sides to even: the limits capped it. False when nothing was asked.
    static bool IsCapped(const PairF& asked, const PairF& planned);
    // The largest texture side when that limit decided a capped `planned` output (its longer side
    // is that side), else 0: the pixel budget did (PixelBudget::kMaxPixels and kMaxSide).
    static int CappingTextureSide(const PairF& planned);

    // The exact output size (not made integral); (0, 0) without an input size.
    PairF GetTargetSize(IImageAI& host = ImageAI::Instance()) const;
    // Target width over input width.
    ValueKey GetTargetScale(IImageAI& host = ImageAI::Instance()) const;
    // The supported ratio that the model passes realise (the output is then resized when it
    // differs from the target scale).
    ValueKey GetModelScale(IImageAI& host = ImageAI::Instance()) const;
    bool NeedsResize(IImageAI& host = ImageAI::Instance()) const;

    // 1 with every product of model scales above 1 (a scale may repeat) up to 8.
    static std::set<int> SupportedRatios(const std::set<int>& modelScales);

    bool operator==(const SRSScale& other) const;

private:
    PairF inputSize;
    PairF customSize;
    int resolution = 0;
    int ratio = 1;
};

// The scales of the models listed in the category "super_resolution" (1 for a model without a
// scale of 2 or more); empty when the host has no such category.
std::set<int> GetModelScales(IImageAI& host = ImageAI::Instance());
