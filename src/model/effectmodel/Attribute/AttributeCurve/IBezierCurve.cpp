/*
 * Defines the interface's only non-pure virtual member, its destructor.
 */
#include "src/model/effectmodel/Attribute/AttributeCurve/IBezierCurve.h"

IBezierCurve::~IBezierCurve() = default;
