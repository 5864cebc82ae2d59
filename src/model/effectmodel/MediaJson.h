#pragma once
// JSON forms shared by the media model's persistent objects: rationals (frame rates, time bases,
// chromaticities), times and tolerant pairs. Readers check the JSON kind exactly: where a
// floating-point number is required an integer literal is refused.

#include <rapidjson/document.h>

#include "src/foundation/utils/Rational.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

// [num, den] when both are greater than 0, otherwise the override as one floating-point number.
rapidjson::Value SerializeRational(const Rational& rational, rapidjson::Document& document);
// A floating-point number gives {0, 0, number}; an array of exactly two 32-bit integers gives
// {num, den, -1}. Anything else throws SerializationException "unserializ rational error".
Rational UnserializeRational(const rapidjson::Value& value);
// Only a floating-point number; otherwise SerializationException "unserializ timekey error".
TimeKey UnserializeTimeKey(const rapidjson::Value& value);
// [value, tolerance] as two floating-point numbers.
rapidjson::Value SerializeValueKey(const ValueKey& key, rapidjson::Document& document);
// An array of exactly two numbers; otherwise SerializationException "unserializ valuekey error".
ValueKey UnserializeValueKey(const rapidjson::Value& value);

// A rational with no fraction: {0, 0, override}.
Rational MakeRationalOverride(double value);
