#pragma once
// One stream of a resource (a picture, sound or subtitle track), as the media attributes see it:
// its index in the file. Streams are owned by their resource through shared pointers.

#include <cstdint>

#include "utils/Serialization.h"

class Stream : public SerializationBase {
public:
    Stream() = default;
    ~Stream() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;
    bool Unserialize(const rapidjson::Value& value) override;

    // True for the streams a media decoder reads packets from.
    virtual bool IsDecoderStream() = 0;

    // The stream's index in its file; -1 means none.
    int32_t index = -1;
};
