#pragma once

// The scale-filter index for a scale ratio (target over source): 0 (nearest) for an exact copy, the box
// average at or below 1/3, the triangular bicubic at or below 1/2, bilinear below 2, the B-spline
// bicubic for larger enlargements. The scale effect takes this rule over as its ChooseFilter.
int ChooseScaleFilter(float ratio, bool exact);
