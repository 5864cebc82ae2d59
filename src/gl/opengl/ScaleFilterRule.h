#pragma once
// The rule by which the painter picks a resampling program for a scale ratio (drawn size over
// texture size). It belongs to the GL core, which draws with it; the scaler effect answers it too.

// Nearest for an exact one-to-one draw, the extended linear at a third or less, the triangular
// bicubic at half or less, bilinear below 2, the B-spline bicubic from 2 on and for a ratio that is
// not a number. The answers are GLPainter's scale-filter indices.
int ChooseScaleFilter(float ratio, bool exactAllowed);
