/*
 * Converts rationals, times and tolerant pairs to RapidJSON values and back. Writers build their
 * arrays with the document's allocator, so a result must not outlive that document. Readers check
 * the whole shape before they take a number out and throw when it does not match.
 */
#include "src/model/effectmodel/MediaJson.h"

#include "src/foundation/utils/SerializationException.h"

rapidjson::Value SerializeRational(const Rational& rational, rapidjson::Document& document) {
    // {30000, 1001} is written as [30000, 1001]; {0, 0, 23.976} has no usable fraction and is
    // written as 23.976.
    if (rational.num > 0 && rational.den > 0) {
        rapidjson::Value pair(rapidjson::kArrayType);
        pair.PushBack(rational.num, document.GetAllocator());
        pair.PushBack(rational.den, document.GetAllocator());
        return pair;
    }
    return rapidjson::Value(rational.value.value);
}

Rational UnserializeRational(const rapidjson::Value& value) {
    if (value.IsDouble()) return MakeRationalOverride(value.GetDouble());
    // The size is tested before the elements because RapidJSON asserts on an index past the end.
    if (value.IsArray() && value.Size() == 2 && value[0].IsInt() && value[1].IsInt()) {
        Rational rational;
        rational.num = value[0].GetInt();
        rational.den = value[1].GetInt();
        rational.value = -1.0;
        return rational;
    }
    throw SerializationException("unserializ rational error", BV_ORIGIN("UnserializeRational"));
}

TimeKey UnserializeTimeKey(const rapidjson::Value& value) {
    if (!value.IsDouble()) {
        throw SerializationException("unserializ timekey error", BV_ORIGIN("UnserializeTimeKey"));
    }
    return TimeKey(value.GetDouble());
}

rapidjson::Value SerializeValueKey(const ValueKey& key, rapidjson::Document& document) {
    rapidjson::Value pair(rapidjson::kArrayType);
    pair.PushBack(key.value, document.GetAllocator());
    pair.PushBack(key.tolerance, document.GetAllocator());
    return pair;
}

ValueKey UnserializeValueKey(const rapidjson::Value& value) {
    // IsNumber also accepts integers, unlike the IsDouble tests above: [1, 0] reads as 1.0 and
    // 0.0.
    if (!value.IsArray() || value.Size() != 2 || !value[0].IsNumber() || !value[1].IsNumber()) {
        throw SerializationException("unserializ valuekey error", BV_ORIGIN("UnserializeValueKey"));
    }
    return ValueKey(value[0].GetDouble(), value[1].GetDouble());
}

Rational MakeRationalOverride(double value) {
    Rational rational;
    rational.num = 0;
    rational.den = 0;
    rational.value = value;
    return rational;
}
