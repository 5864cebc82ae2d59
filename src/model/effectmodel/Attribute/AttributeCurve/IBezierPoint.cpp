/*
 * Gives the point interface its defaulted virtual destructor, out of line.
 */
#include "src/model/effectmodel/Attribute/AttributeCurve/IBezierPoint.h"

IBezierPoint::~IBezierPoint() = default;
