/*
 * Turns an audio stream into a JSON object and back. Writing lets the base class add its members
 * first and then adds the audio ones. Reading runs in two phases: base and audio values are
 * checked and gathered in temporaries, and only then stored in the stream, so a bad value found
 * halfway cannot leave old and new fields mixed.
 */
#include "src/model/effectmodel/AudioStream.h"

#include "src/foundation/utils/SerializationException.h"

namespace {

// Stored files carry these keys with a trailing blank; they are kept so that those files still read.
constexpr const char* kChannelsKey = "channels ";
constexpr const char* kSampleBitsKey = "sampleBits ";
constexpr const char* kBitRateModeKey = "bitRateMode ";

// Copies the characters into the document's allocator, so the JSON value does not depend on the
// stream's string staying alive. The explicit length keeps text with an embedded zero byte whole.
rapidjson::Value Text(const std::string& text, rapidjson::Document& document) {
    return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()),
                            document.GetAllocator());
}

}  // namespace

AudioStream::AudioStream() = default;
AudioStream::~AudioStream() = default;

rapidjson::Value AudioStream::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    WriteStreamMembers(object, document);
    object.AddMember("codeName", Text(codeName, document), allocator);
    object.AddMember("codeLongName", Text(codeLongName, document), allocator);
    object.AddMember("formatName", Text(formatName, document), allocator);
    object.AddMember("formatLongName", Text(formatLongName, document), allocator);
    object.AddMember("channelLayoutName", Text(channelLayoutName, document), allocator);
    object.AddMember("sampleRate", sampleRate, allocator);
    // StringRef stores just the pointer; that is enough because the key constants live as long as
    // the program.
    object.AddMember(rapidjson::StringRef(kChannelsKey), channels, allocator);
    object.AddMember(rapidjson::StringRef(kSampleBitsKey), sampleBits, allocator);
    object.AddMember(rapidjson::StringRef(kBitRateModeKey), bitRateMode, allocator);
    object.AddMember("bitRate", bitRate, allocator);
    object.AddMember("format", format, allocator);
    object.AddMember("channelLayout", channelLayout, allocator);
    return object;
}

bool AudioStream::Unserialize(const rapidjson::Value& value) {
    // A value that is no object is reported by false, whereas a missing or mistyped member throws.
    if (!value.IsObject()) return false;
    Fields streamFields = ReadStreamMembers(value);

    // Looks up one member and insists on its type. IsInt refuses numbers stored with a fraction:
    // 48000 passes, 48000.0 throws.
    const auto member = [&](const char* key, bool wantString) -> const rapidjson::Value& {
        const auto it = value.FindMember(key);
        if (it == value.MemberEnd() || (wantString ? !it->value.IsString() : !it->value.IsInt())) {
            throw SerializationException("error unserialize audio stream",
                                         BV_ORIGIN("AudioStream::Unserialize"));
        }
        return it->value;
    };
    const auto text = [&](const char* key) {
        const rapidjson::Value& v = member(key, true);
        return std::string(v.GetString(), v.GetStringLength());
    };
    const auto number = [&](const char* key) { return member(key, false).GetInt(); };

    // Holding area for the audio values; the fields of the stream stay untouched until the last
    // lookup has succeeded.
    struct {
        std::string codeName, codeLongName, formatName, formatLongName, channelLayoutName;
        int32_t sampleRate, channels, sampleBits, bitRateMode, bitRate, format, channelLayout;
    } read;
    read.codeName = text("codeName");
    read.codeLongName = text("codeLongName");
    read.formatName = text("formatName");
    read.formatLongName = text("formatLongName");
    read.channelLayoutName = text("channelLayoutName");
    read.sampleRate = number("sampleRate");
    read.channels = number(kChannelsKey);
    read.sampleBits = number(kSampleBitsKey);
    read.bitRateMode = number(kBitRateModeKey);
    read.bitRate = number("bitRate");
    read.format = number("format");
    read.channelLayout = number("channelLayout");

    // No member lookup follows this point, so storing can begin.
    CommitStreamMembers(std::move(streamFields));
    codeName = std::move(read.codeName);
    codeLongName = std::move(read.codeLongName);
    formatName = std::move(read.formatName);
    formatLongName = std::move(read.formatLongName);
    channelLayoutName = std::move(read.channelLayoutName);
    sampleRate = read.sampleRate;
    channels = read.channels;
    sampleBits = read.sampleBits;
    bitRateMode = read.bitRateMode;
    bitRate = read.bitRate;
    format = read.format;
    channelLayout = read.channelLayout;
    return true;
}
