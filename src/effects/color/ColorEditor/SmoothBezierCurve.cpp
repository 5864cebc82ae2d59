/*
 * Turns a sorted map of nodes into smooth Bezier segments and then into 256 samples, as bytes and
 * as floats. SetNodes drives the path: it stores the nodes, BuildSegments derives handles and
 * segments from them, and BuildSamples calls Evaluate across 0..1 and scales the result by the
 * value range. The steps depend on each other in that order, since Evaluate looks up the segments.
 * Nodes, segments and samples must always be rebuilt together.
 */
#include "src/effects/color/ColorEditor/SmoothBezierCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "src/model/effectmodel/Attribute/AttributeCurve/BezierCurve.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierPoint.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/SettingValueJson.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/TimeKey.h"

SmoothBezierCurve::SmoothBezierCurve() : SmoothBezierCurve(ValueKey(0.0), ValueKey(1.0), false) {}

SmoothBezierCurve::SmoothBezierCurve(const ValueKey& minimum, const ValueKey& maximum, bool loop)
    : mMinValue(minimum.value), mMaxValue(maximum.value) {
    // No nodes exist yet, so BuildSamples fills in the level of y = 0: byte 0 for a range of 0..1,
    // but 128 for -1..1.
    keyLoop = loop;
    BuildSamples();
}

SmoothBezierCurve::~SmoothBezierCurve() = default;

// Only the nodes count; the value range and keyLoop take no part. The size check lets both maps be
// walked in step.
bool SmoothBezierCurve::operator==(const SmoothBezierCurve& other) const {
    if (nodes.size() != other.nodes.size()) return false;
    for (auto a = nodes.begin(), b = other.nodes.begin(); a != nodes.end(); ++a, ++b) {
        if (!(a->first == b->first) || !(a->second == b->second)) return false;
    }
    return true;
}

rapidjson::Value SmoothBezierCurve::ToJson(rapidjson::Document& document) const {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("mMinValue", mMinValue.value, allocator);
    object.AddMember("mMaxValue", mMaxValue.value, allocator);
    object.AddMember("ColorCurve", ColorCurve::ToJson(document), allocator);
    return object;
}

bool SmoothBezierCurve::Unserialize(const rapidjson::Value& value) {
    // A value that is not an object, such as a bare array, goes to the base class and the present
    // range is kept.
    if (!value.IsObject()) return ColorCurve::Unserialize(value);
    const rapidjson::Value* minimum = settingjson::Find(value, "mMinValue");
    const rapidjson::Value* maximum = settingjson::Find(value, "mMaxValue");
    const rapidjson::Value* curve = settingjson::Find(value, "ColorCurve");
    if (!minimum || !maximum || !curve || !minimum->IsNumber() || !maximum->IsNumber()) return false;
    if (!curve->IsObject() && !curve->IsArray()) return false;
    const double low = minimum->GetDouble();
    const double high = maximum->GetDouble();
    // A range without width maps every y onto no byte at all; such a curve cannot be rendered.
    if (!std::isfinite(low) || !std::isfinite(high) || ValueKey(low) == ValueKey(high)) return false;
    // The range goes in before the nodes are read, because BuildSamples scales by it. A high below
    // the low is allowed and gives a descending range.
    mMinValue = low;
    mMaxValue = high;
    return ColorCurve::Unserialize(*curve);
}

bool SmoothBezierCurve::SetNodes(const NodeMap& newNodes) {
    // Checked before anything is altered, so a refusal leaves nodes, segments and samples matching
    // each other.
    for (const auto& [key, val] : newNodes) {
        if (!key.IsFinite() || !val.IsFinite()) {
            LOG_WARN("SmoothBezierCurve: node (%g, %g) is not finite, nodes kept", key.value, val.value);
            return false;
        }
    }
    // Passing the curve's own node map is allowed and simply rebuilds the derived data.
    if (&newNodes != &nodes) nodes = newNodes;
    samples.clear();
    levels.clear();
    // Old segments have to go first: BuildSegments returns early below two nodes and otherwise
    // only adds or replaces by start x.
    mSegments.clear();
    BuildSegments();
    BuildSamples();
    return true;
}

void SmoothBezierCurve::BuildSegments() {
    if (nodes.size() < 2) return;
    // Works on a copy so that the wrapped points added for a loop never become real nodes.
    NodeMap points = nodes;
    if (keyLoop) {
        // Nodes at 0.1, 0.5 and 0.9 gain copies at 1.1, 1.5 and -0.9. The real end nodes then have
        // neighbours on both sides, and the segment from 0.9 to 1.1 closes the loop. emplace keeps
        // a node that already sits at such a key.
        auto first = nodes.begin();
        auto second = std::next(first);
        points.emplace(first->first + ValueKey(1.0), first->second);
        points.emplace(second->first + ValueKey(1.0), second->second);
        points.emplace(first->first - ValueKey(1.0), first->second);
    }
    std::vector<BezierPoint::Ptr> keys;
    keys.reserve(points.size());
    const double pi = std::numbers::pi;
    for (auto it = points.begin(); it != points.end(); ++it) {
        const PairF c(it->first, it->second);
        auto key = std::make_shared<BezierPoint>(it->first, it->second, TimeKey(-1.0));
        key->SetCurveType(1);
        const bool hasPrev = it != points.begin();
        const bool hasNext = std::next(it) != points.end();
        if (hasPrev && hasNext) {
            const PairF a(std::prev(it)->first, std::prev(it)->second);
            const PairF b(std::next(it)->first, std::next(it)->second);
            const ValueKey maxY = a.y > b.y ? a.y : b.y;
            const ValueKey minY = a.y < b.y ? a.y : b.y;
            auto prev = key->GetPrevControl();
            auto next = key->GetNextControl();
            // Equality counts as an extremum, so a node level with one neighbour is flat as well.
            // Handles reach half way to each neighbour: for x at 0.2, 0.4 and 0.8 they sit at 0.3
            // and 0.6.
            if (c.y >= maxY || c.y <= minY) {
                // An extremum gets flat handles, so the curve turns there instead of overshooting.
                prev->SetPos(PairF(c.x - (c.x - a.x) / ValueKey(2.0), c.y));
                next->SetPos(PairF(c.x + (b.x - c.x) / ValueKey(2.0), c.y));
            } else {
                // The angle comes from the two neighbours, and the previous handle is turned by pi
                // against the next. Both lie on one line through the node, which avoids a corner
                // there unless a limit below moves one.
                const ValueKey theta = VectorAngle(a, b, PairF(1.0, 1.0));
                prev->SetPos(PointAtAngle(c, theta + ValueKey(pi), (c.x - a.x) / ValueKey(2.0)));
                next->SetPos(PointAtAngle(c, theta, (b.x - c.x) / ValueKey(2.0)));
                // A handle past its neighbour's y would let the segment overshoot that node.
                const ValueKey py = prev->GetPosY();
                // Only y is limited: with the node at 0.5 and its neighbour at 0.4, a handle at
                // 0.3 is raised to 0.4.
                if ((a.y >= c.y && py > a.y) || (a.y <= c.y && py < a.y)) prev->SetPosY(a.y);
                const ValueKey ny = next->GetPosY();
                if ((b.y >= c.y && ny > b.y) || (b.y <= c.y && ny < b.y)) next->SetPosY(b.y);
            }
        } else {
            // The first and last points lack a neighbour on one side, so no handles are derived
            // for them.
            key->SetCurveType(0);
        }
        keys.push_back(key);
    }
    // Keyed by the x where the segment starts, which is what Evaluate searches for. Adjacent
    // segments share the point between them.
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        mSegments[keys[i]->GetPosX()] = std::make_shared<BezierCurve>(keys[i], keys[i + 1]);
}

void SmoothBezierCurve::BuildSamples() {
    samples.clear();
    samples.reserve(256);
    levels.clear();
    levels.reserve(256);
    // The width keeps its sign, so a descending range works: for 1..0, y = 0.25 gives (0.25 - 1) /
    // -1 = 0.75.
    const double width = (mMaxValue - mMinValue).value;
    // Equal bounds would mean dividing by zero; such a curve still gets its 256 entries, all 0.
    const bool usable =
        std::isfinite(mMinValue.value) && std::isfinite(mMaxValue.value) && !(mMaxValue == mMinValue);
    for (int i = 0; i < 256; ++i) {
        if (!usable) {
            samples.push_back(0);
            levels.push_back(0.0f);
            continue;
        }
        // Dividing by 255 makes the first sample fall on x = 0 and the last exactly on x = 1.
        const ValueKey y = Evaluate(ValueKey(i / 255.0));
        // Kept inside 0..1: a node outside the range must saturate, not wrap.
        double level = (y.value - mMinValue.value) / width;
        // Finiteness is tested first because std::clamp would let NaN through to the rounding.
        level = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
        // Rounded, not truncated: an identity curve evaluated a hair below i/255 is still i, and the
        // middle of a signed range is 128 rather than 127.
        samples.push_back(static_cast<uint8_t>(std::lround(level * 255.0)));
        levels.push_back(static_cast<float>(level));
    }
}

ValueKey SmoothBezierCurve::ClampToRange(const ValueKey& v) const {
    // The bounds are sorted first, since a range may descend: for 1..0, a value of 1.2 still
    // becomes 1.
    const bool ascending = mMinValue < mMaxValue;
    const ValueKey lo = ascending ? mMinValue : mMaxValue;
    const ValueKey hi = ascending ? mMaxValue : mMinValue;
    const ValueKey t = lo > v ? lo : v;
    return hi < t ? hi : t;
}

ValueKey SmoothBezierCurve::Evaluate(const ValueKey& x) const {
    if (nodes.empty()) return ValueKey(0.0);
    // A single node is a constant curve. Its y is returned unclamped; BuildSamples limits the
    // level afterwards.
    if (nodes.size() == 1) return nodes.begin()->second;
    ValueKey at(x.value);
    if (!keyLoop) {
        // Outside the nodes the curve holds the y of the nearest end node, limited to the value
        // range.
        if (at < nodes.begin()->first) return ClampToRange(nodes.begin()->second);
        if (at > nodes.rbegin()->first) return ClampToRange(nodes.rbegin()->second);
    } else if (at < nodes.begin()->first) {
        // With nodes from 0.1 to 0.9, x = 0.05 is looked up at 1.05, inside the closing segment.
        at = at + ValueKey(1.0);
    }
    if (mSegments.empty()) {
        LOG_ERROR("SmoothBezierCurve error");
        return ValueKey(0.0);
    }
    // Finds the first segment starting after x; the step back below gives the one containing it.
    // With starts 0 and 0.4, x = 0.4 belongs to the second.
    auto segment = mSegments.upper_bound(at);
    if (segment == mSegments.begin()) {
        LOG_ERROR("SmoothBezierCurve error1");
        return segment->second->GetStart()->GetPosY();
    }
    --segment;
    // Not clamped to the range here, unlike the held ends, so a direct caller can receive a y
    // outside it.
    return ValueKey(segment->second->PointAtTime(TimeKey(at.value)).y.value);
}

// The curve settings of the colour editor are kept at the simple level: a curve never blends
// between keyframes.
template class EffectSetting<SmoothBezierCurve>;
template class SimpleDynamicSetting<SmoothBezierCurve>;
