#pragma once
// A subtitle stream held whole in memory: its sections (start, duration and the text bytes), the
// text encoding and the subtitle format code.

#include <cstdint>
#include <string>
#include <vector>

#include "src/model/effectmodel/Stream.h"
#include "src/foundation/utils/TimeKey.h"

class TextStream : public Stream {
public:
    struct Section {
        TimeKey start;
        TimeKey duration;
        std::vector<uint8_t> content;
    };

    TextStream();
    ~TextStream() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Replaces the sections with those read. A malformed section is skipped with a WARN line; a
    // malformed stream object throws SerializationException and leaves the stream as it was.
    bool Unserialize(const rapidjson::Value& value) override;
    bool IsDecoderStream() override { return false; }

    std::vector<Section> sections;
    std::string encoding;
    int32_t format = 0;
};
