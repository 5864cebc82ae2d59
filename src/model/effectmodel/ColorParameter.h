#pragma once
// The colour description of a video stream: primaries, transfer, matrix and range codes (the media
// engine's numbering) and the mastering-display values, read from the container or, for still
// pictures, from an embedded ICC profile.

#include <array>
#include <cstddef>
#include <cstdint>

#include "src/foundation/utils/Rational.h"
#include "src/foundation/utils/Serialization.h"

class ColorParameter : public SerializationBase {
public:
    ColorParameter();
    ColorParameter(const ColorParameter& other) = default;
    ColorParameter& operator=(const ColorParameter& other) = default;
    ~ColorParameter() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // All twelve members are required; a malformed object is logged at WARN and throws
    // SerializationException "error unserialize color parameter object", changing nothing.
    bool Unserialize(const rapidjson::Value& value) override;

    // True when primaries are present and all eight chromaticities lie strictly inside (0, 1).
    bool HasMasteringPrimaries() const;
    // Takes the white point and the red, green and blue primaries from the XYZ tags of an ICC
    // profile, unless primaries are known already. Never reads outside the `count` bytes and never
    // throws: a profile that lacks a tag or is malformed leaves everything unchanged.
    void ParseIccProfile(const uint8_t* data, size_t count);

    int32_t colorPrimaries = 2;
    int32_t colorTransfer = 2;
    int32_t colorSpace = 2;
    int32_t colorRange = 0;
    uint32_t maxCll = 0;
    uint32_t maxFall = 0;
    // Red x, red y, green x, green y, blue x, blue y.
    std::array<Rational, 6> displayPrimaries;
    // x, y.
    std::array<Rational, 2> whitePoint;
    Rational minLuminance;
    Rational maxLuminance;
    bool hasPrimaries = false;
    bool hasLuminance = false;
};
