#pragma once
// A line fragment: the glyphs of one shaped run, measured in their own frame (y down, origin at
// the fragment's top-left). The concrete kinds are a closed family: horizontal and vertical
// glyph fragments, the sideways stand-in of vertical layouts, and the two holders that mark a
// line break or a run without visible outlines.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/base/text/GlyphItem.h"

namespace brevanti {

class ICharFont;

class LineFrag {
public:
    LineFrag(bool startsLine, int direction) : startsLine(startsLine), direction(direction) {}
    virtual ~LineFrag() = default;
    LineFrag(const LineFrag&) = delete;
    LineFrag& operator=(const LineFrag&) = delete;

    virtual void Measure() = 0;
    virtual bool IsHolder() const { return false; }

    bool startsLine;
    int direction;
    // The run's bidirectional embedding level, by which the horizontal layouts order fragments.
    uint8_t level = 0;
    // The face the run was shaped with (null: none, so no advances) and the sum of its glyphs'
    // advances along a horizontal line.
    const ICharFont* font = nullptr;
    float penAdvance = 0;
    // Set by the layout: the fragment goes on from the previous one's pen, as one run would,
    // instead of from its ink edge (both runs of one face and size).
    bool continuesPen = false;
    // Set by the layout: from this fragment's origin to the next one's along the line (the last
    // one's extent along the line).
    float span = 0;
    std::vector<std::unique_ptr<GlyphItem>> glyphs;
    float ascent = 0, descent = 0, width = 0, height = 0;
    float originX = 0, originY = 0;
    // The run's face metrics (see ShapedRun): how far apart the layout sets its lines.
    float faceAscent = 0, faceDescent = 0, faceLineGap = 0;
    // Vertical layouts, across the column from the fragment's left edge: the line its glyphs
    // stand on (the centre line of upright glyphs, the baseline of a sideways run) and how far
    // their ink reaches left and right of it.
    float crossBase = 0, inkLeft = 0, inkRight = 0;
};

class LineFrag_L2R : public LineFrag {
public:
    using LineFrag::LineFrag;
    void Measure() override;
};

class LineFrag_R2L : public LineFrag_L2R {
public:
    using LineFrag_L2R::LineFrag_L2R;
};

class LineFrag_T2B : public LineFrag {
public:
    using LineFrag::LineFrag;
    void Measure() override;
};

class LineFrag_B2T : public LineFrag_T2B {
public:
    using LineFrag_T2B::LineFrag_T2B;
};

// A horizontal run turned sideways inside a vertical layout; already measured.
class LineFrag_VFake : public LineFrag {
public:
    using LineFrag::LineFrag;
    void Measure() override {}
};

class LineBreakFragHolder : public LineFrag {
public:
    LineBreakFragHolder() : LineFrag(true, 0) {}
    void Measure() override {}
    bool IsHolder() const override { return true; }
};

// A run without outlines (spaces): 0.45 x its size per glyph along the line.
class LineEmptyFragHolder : public LineFrag {
public:
    using LineFrag::LineFrag;
    void Measure() override;
    bool IsHolder() const override { return true; }
};

}  // namespace brevanti
