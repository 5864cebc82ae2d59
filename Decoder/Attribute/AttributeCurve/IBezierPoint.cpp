/*
 * Compiles the interface's defaulted destructor here, once, instead of inline.
 */
#include "pluginbase/Attribute/AttributeCurve/IBezierPoint.h"

IBezierPoint::~IBezierPoint() = default;
