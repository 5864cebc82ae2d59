#pragma once
// Horizontal layouts: lines stacked top down, aligned and spaced along x. The three directions
// differ only in fragment order: left-to-right and the automatic choice keep the logical order,
// right-to-left reverses the fragments of every line.

#include "text/TextLayoutBase.h"

namespace brevanti {

class TextLayoutHorizontal : public TextLayoutBase {
public:
    using TextLayoutBase::TextLayoutBase;
    void Layout(ShapedRuns& runs) override;
    void Arrange() override;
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

// Mixed directions: runs stay in logical order (no bidirectional reordering).
class TextLayoutDefault : public TextLayoutHorizontal {
public:
    using TextLayoutHorizontal::TextLayoutHorizontal;
};

}  // namespace brevanti
