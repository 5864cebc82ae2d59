#pragma once
// A colour curve laid through its nodes as smooth Bezier segments, its y given in the range
// [mMinValue, mMaxValue] that the sample table maps onto 0..255. Extrema get flat handles and no
// segment leaves the y span of its two nodes, so curves with nodes inside the range stay inside it.
// Copies share their (immutable) segments.

#include <map>
#include <memory>

#include "src/effects/color/ColorEditor/ColorCurve.h"

class BezierCurve;

class SmoothBezierCurve : public ColorCurve {
public:
    // Range 0, 1 without loop and without nodes: what a setting reader starts from.
    SmoothBezierCurve();
    SmoothBezierCurve(const ValueKey& minimum, const ValueKey& maximum, bool loop);
    SmoothBezierCurve(const SmoothBezierCurve&) = default;
    SmoothBezierCurve& operator=(const SmoothBezierCurve&) = default;
    ~SmoothBezierCurve() override;

    // The nodes only; range, loop flag and derived data take no part.
    bool operator==(const SmoothBezierCurve& other) const;
    bool operator!=(const SmoothBezierCurve& other) const { return !(*this == other); }

    // {"mMinValue", "mMaxValue", "ColorCurve": the node object}.
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // The range, then the node object; a bare node array keeps the range. A range that is not two
    // finite, distinct numbers is refused and nothing changes. Never throws.
    bool Unserialize(const rapidjson::Value& value) override;

    // Refuses (WARN, nothing changed) a node with a coordinate that is not finite.
    bool SetNodes(const NodeMap& newNodes) override;
    ValueKey Evaluate(const ValueKey& x) const override;

    ValueKey GetMinValue() const { return mMinValue; }
    ValueKey GetMaxValue() const { return mMaxValue; }
    size_t SegmentCount() const { return mSegments.size(); }

private:
    void BuildSegments();
    void BuildSamples();
    ValueKey ClampToRange(const ValueKey& v) const;

    std::map<ValueKey, std::shared_ptr<BezierCurve>> mSegments;
    ValueKey mMinValue;
    ValueKey mMaxValue;
};
