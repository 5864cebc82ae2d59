/*
 * Gives a position curve its duration and its centred default value.
 */
#include "src/model/effectmodel/Attribute/IPositionCurve.h"

IPositionCurve::IPositionCurve(const TimeKey& duration) : AttributeCurve(duration, PairF(0.5, 0.5)) {}

IPositionCurve::~IPositionCurve() = default;
