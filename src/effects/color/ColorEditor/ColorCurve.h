#pragma once
// A tone or hue curve of the colour editor: control nodes (x -> y), a loop flag and its 256-entry
// tables, in bytes and in unrounded levels (what the renderer uploads). Subclasses decide how the
// curve runs between the nodes and how y maps onto the tables.

#include <cstdint>
#include <map>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"
#include "src/foundation/utils/ValueKey.h"

class ColorCurve : public CustomSettingData {
public:
    // Ordered by the tolerant ValueKey order, so keys within 1e-9 are one node.
    using NodeMap = std::map<ValueKey, ValueKey>;

    ColorCurve() = default;
    ColorCurve(const ColorCurve&) = default;
    ColorCurve& operator=(const ColorCurve&) = default;
    ~ColorCurve() override;

    // {"keyLoop": bool, "nodes": [{"key", "val"}, ...]} in ascending key order.
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Takes that object or a bare node array. A missing member (or one of the wrong kind) changes
    // nothing; an unusable node element keeps the old nodes (the loop flag is still taken).
    // Never throws.
    bool Unserialize(const rapidjson::Value& value) override;

    // Replaces the nodes and rebuilds the derived data; false (nothing changed) when refused.
    virtual bool SetNodes(const NodeMap& newNodes) = 0;
    virtual ValueKey Evaluate(const ValueKey& x) const = 0;

    NodeMap nodes;
    std::vector<uint8_t> samples;  // entry i is the curve at x = i/255, as the nearest byte
    // Entry i is the same value in 0..1 unrounded, so a neutral curve's 0.5 and an identity's i/255
    // stay exact; empty for a curve that has only bytes.
    std::vector<float> levels;
    bool keyLoop = false;
};
