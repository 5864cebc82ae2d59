/*
 * Gives the interface's defaulted destructor its single definition, outside the header.
 */
#include "pluginbase/Attribute/AttributeCurve/IBezierCurve.h"

IBezierCurve::~IBezierCurve() = default;
