/*
 * Stores a subtitle stream as JSON and reads it back, with each section's bytes in Base64.
 * Unserialize treats errors on two levels: a fault in the stream object throws before anything is
 * assigned, while a fault in one section costs only that section. New sections collect in a local
 * vector and replace the old ones at the end, together with the shared members from Stream.
 */
#include "src/model/effectmodel/TextStream.h"

#include <cmath>
#include <limits>

#include "src/model/effectmodel/MediaJson.h"
#include "src/foundation/utils/Base64.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// Section times are kept in whole milliseconds: truncated toward zero, within the 32-bit range.
double WholeMilliseconds(const TimeKey& time) {
    // Truncates first, then clamps: 1500.9 becomes 1500, -1500.9 becomes -1500, and 3000000000
    // becomes 2147483647.
    const double truncated = std::trunc(time.value);
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    if (truncated < kLow) return kLow;
    if (truncated > kHigh) return kHigh;
    return truncated;
}

TextStream::Section ReadSection(const rapidjson::Value& value) {
    const auto fail = [] {
        throw SerializationException("error unserialize subtitle->section object",
                                     BV_ORIGIN("TextStream::Unserialize"));
    };
    // Has to come first, since FindMember may only be called on an object.
    if (!value.IsObject()) fail();
    const auto start = value.FindMember("start");
    const auto duration = value.FindMember("duration");
    const auto content = value.FindMember("content");
    const auto end = value.MemberEnd();
    // The end tests stand before the value access, so short-circuiting keeps a missing member from
    // being dereferenced.
    if (start == end || duration == end || content == end || !content->value.IsString()) fail();
    // Times must be stored as doubles: 1500.0 passes, 1500 makes the section fail. Serialize
    // writes them from double values.
    if (!start->value.IsDouble() || !duration->value.IsDouble()) fail();
    TextStream::Section section;
    section.start = WholeMilliseconds(UnserializeTimeKey(start->value));
    section.duration = WholeMilliseconds(UnserializeTimeKey(duration->value));
    // Built with the explicit length, so the string does not depend on a terminator.
    section.content = Base64Decode(std::string(content->value.GetString(), content->value.GetStringLength()));
    return section;
}

}  // namespace

TextStream::TextStream() = default;
TextStream::~TextStream() = default;

rapidjson::Value TextStream::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    WriteStreamMembers(object, document);
    object.AddMember(
        "encoding",
        rapidjson::Value(encoding.c_str(), static_cast<rapidjson::SizeType>(encoding.size()), allocator),
        allocator);
    object.AddMember("format", format, allocator);
    rapidjson::Value list(rapidjson::kArrayType);
    for (const Section& section : sections) {
        rapidjson::Value item(rapidjson::kObjectType);
        item.AddMember("start", section.start.value, allocator);
        item.AddMember("duration", section.duration.value, allocator);
        // The content is raw bytes in whatever encoding the stream names, which need not be valid
        // JSON text, so it travels as Base64.
        const std::string text = Base64Encode(section.content.data(), section.content.size());
        item.AddMember(
            "content",
            rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator),
            allocator);
        // PushBack moves the value and leaves `item` null, so each section needs a fresh one.
        list.PushBack(item, allocator);
    }
    object.AddMember("subtitle", list, allocator);
    return object;
}

bool TextStream::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    // Throws on bad shared members before the subtitle members are looked at; the result waits in
    // a local until the commit below.
    Fields streamFields = ReadStreamMembers(value);
    const auto encodingIt = value.FindMember("encoding");
    const auto formatIt = value.FindMember("format");
    const auto subtitleIt = value.FindMember("subtitle");
    const auto end = value.MemberEnd();
    // All three members are required, even for a stream without sections: Serialize then writes an
    // empty array, which passes.
    if (encodingIt == end || !encodingIt->value.IsString() || formatIt == end || !formatIt->value.IsInt() ||
        subtitleIt == end || !subtitleIt->value.IsArray()) {
        throw SerializationException("error unserialize subtitle stream object",
                                     BV_ORIGIN("TextStream::Unserialize"));
    }

    std::vector<Section> read;
    for (const rapidjson::Value& item : subtitleIt->value.GetArray()) {
        // The try surrounds one item, so of three sections with a malformed second, the first and
        // third are kept in order.
        try {
            read.push_back(ReadSection(item));
        } catch (const SerializationException& e) {
            LOG_WARN("%s", e.what());
        }
    }

    // From here on members are assigned, so any check that can reject the object belongs above.
    CommitStreamMembers(std::move(streamFields));
    encoding.assign(encodingIt->value.GetString(), encodingIt->value.GetStringLength());
    format = formatIt->value.GetInt();
    // Reading replaces the sections: a stream read twice does not hold them twice.
    sections = std::move(read);
    return true;
}
