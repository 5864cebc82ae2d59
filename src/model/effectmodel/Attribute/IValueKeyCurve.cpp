/*
 * Packs the default value into y, with x at zero.
 */
#include "src/model/effectmodel/Attribute/IValueKeyCurve.h"

IValueKeyCurve::IValueKeyCurve(const TimeKey& duration, const ValueKey& defaultValue)
    : AttributeCurve(duration, PairF(0.0, defaultValue)) {}

IValueKeyCurve::~IValueKeyCurve() = default;
