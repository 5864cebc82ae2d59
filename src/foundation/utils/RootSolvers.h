#pragma once
// Real roots of polynomials up to degree three (Bezier inversion, speed curves). A leading
// coefficient or discriminant within 1e-6 of zero counts as zero; roots come in a fixed order.

#include <vector>

std::vector<double> SolveLinear(double a, double b);
std::vector<double> SolveQuadratic(double a, double b, double c);
std::vector<double> SolveCubic(double a, double b, double c, double d);
// The real cube root, sign kept.
double SignedCbrt(double x);
