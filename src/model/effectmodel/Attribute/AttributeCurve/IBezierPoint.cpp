#include "Decoder/Attribute/AttributeCurve/IBezierPoint.h"

IBezierPoint::~IBezierPoint() = default;
