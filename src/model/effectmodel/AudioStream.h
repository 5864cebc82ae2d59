#pragma once
// A stream of sound: codec and format names, sample rate, channels, sample size and bit rate.

#include <cstdint>
#include <string>

#include "src/model/effectmodel/Stream.h"

class AudioStream : public Stream {
public:
    AudioStream();
    ~AudioStream() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // All twelve members are required (three keys end in a blank); a malformed object throws
    // SerializationException and leaves the stream as it was.
    bool Unserialize(const rapidjson::Value& value) override;

    int32_t GetSampleRate() const { return sampleRate; }
    int32_t GetChannels() const { return channels; }
    int32_t GetSampleBits() const { return sampleBits; }
    int32_t GetBitRate() const { return bitRate; }
    const std::string& GetCodecLongName() const { return codeLongName; }

    std::string codeName;
    std::string codeLongName;
    std::string formatName;
    std::string formatLongName;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t sampleBits = 0;
    int32_t bitRateMode = 0;
    int32_t bitRate = 0;
    int32_t format = 0;
    int32_t channelLayout = 0;
    std::string channelLayoutName;
};
