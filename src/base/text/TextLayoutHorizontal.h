#pragma once
// Horizontal layouts: lines stacked top down, aligned and spaced along x. Fragments take their
// visual order from their bidirectional embedding levels; the three classes differ only in the
// paragraph level they assume: right-to-left takes every level as at least 1, so a line of
// right-to-left runs reverses as a whole.

#include "src/base/text/TextLayoutBase.h"

namespace brevanti {

class TextLayoutHorizontal : public TextLayoutBase {
public:
    using TextLayoutBase::TextLayoutBase;
    void Layout(ShapedRuns& runs) override;
    void Arrange() override;

protected:
    void ReorderFragments() override;
    // Each line's advance to the next one from the faces' line spacing.
    void SetLineAdvances();
};

class TextLayoutL2R : public TextLayoutHorizontal {
public:
    using TextLayoutHorizontal::TextLayoutHorizontal;
};

class TextLayoutR2L : public TextLayoutHorizontal {
public:
    using TextLayoutHorizontal::TextLayoutHorizontal;

protected:
    void ReorderFragments() override;
};

// Mixed directions: runs in the visual order of their levels.
class TextLayoutDefault : public TextLayoutHorizontal {
public:
    using TextLayoutHorizontal::TextLayoutHorizontal;
};

}  // namespace brevanti
