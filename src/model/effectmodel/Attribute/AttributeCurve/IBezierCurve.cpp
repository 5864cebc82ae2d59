#include "Decoder/Attribute/AttributeCurve/IBezierCurve.h"

IBezierCurve::~IBezierCurve() = default;
