/*
 * Converts an angle to and from a bare JSON number, throwing on other types before `degrees`
 * changes.
 */
#include "src/model/effectmodel/Attribute/Angle.h"

#include "src/foundation/utils/SerializationException.h"

Angle::~Angle() = default;

rapidjson::Value Angle::ToJson(rapidjson::Document&) const {
    return rapidjson::Value(static_cast<double>(degrees));
}

bool Angle::Unserialize(const rapidjson::Value& value) {
    // Integers pass too: 90 and 90.0 load alike.
    if (!value.IsNumber()) {
        throw SerializationException("value is not number", BV_ORIGIN("Angle::Unserialize"));
    }
    degrees = static_cast<float>(value.GetDouble());
    return true;
}
