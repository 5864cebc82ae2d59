#pragma once
// Vertical layouts: columns placed right to left (the first line rightmost), aligned and spaced
// along y. Top-to-bottom with sideways runs turns horizontally shaped runs a quarter turn and reads
// them in the visual order of their embedding levels, as the line would read turned back;
// bottom-to-top reverses the fragments of every column.

#include "src/base/text/TextLayoutBase.h"

namespace brevanti {

class TextLayoutVertical : public TextLayoutBase {
public:
    using TextLayoutBase::TextLayoutBase;
    void Layout(ShapedRuns& runs) override;
    void Arrange() override;

private:
    void TurnSideways();
    // Each column's centre line or baseline and its ink either side of it.
    void MeasureColumns();
    // Each column's advance to the one on its right from the faces' line spacing.
    void SetColumnAdvances();
};

class TextLayoutT2B : public TextLayoutVertical {
public:
    using TextLayoutVertical::TextLayoutVertical;
    bool SidewaysRuns() const override { return true; }

protected:
    void ReorderFragments() override;
};

class TextLayoutB2T : public TextLayoutVertical {
public:
    using TextLayoutVertical::TextLayoutVertical;

protected:
    void ReorderFragments() override;
};

}  // namespace brevanti
