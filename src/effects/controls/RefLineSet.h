#pragma once

#include <set>

#include "src/effects/geometry/Transformer/RefLine.h"

// Line order: horizontal lines before the others, then by position (equal within 1e-9 is the same
// line, whatever its colour).
struct RefLineOrder {
    bool operator()(const RefLine& a, const RefLine& b) const;
};

// The reference lines of a preview and their display flags, as commands save and restore them.
struct RefLineSet {
    std::set<RefLine, RefLineOrder> lines;
    bool showUserLines = true;
    bool editable = true;
    bool showThirds = false;
    bool showCentre = true;
};
