/*
 * Converts between pts and milliseconds, and reads and writes the JSON members that the stream
 * kinds share. Reading takes two steps: ReadStreamMembers checks and collects everything in a
 * Fields value, then CommitStreamMembers assigns it. TextStream and VideoStream put their own
 * checks between the two, so a throw from any check comes before the first assignment.
 */
#include "src/model/effectmodel/Stream.h"

#include "src/model/effectmodel/MediaJson.h"
#include "src/model/effectmodel/Resource.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// The factor from pts to seconds: the fraction when it has one, else the override (0 without one).
double SecondsPerTick(const Rational& base) {
    if (base.num != 0 && base.den != 0) return static_cast<double>(base.num) / base.den;
    return RationalToValueKey(base).value;
}

// Replaces the whole record, not single parts: one of 0/1 with value -1 takes all of the stream's
// time base, while 0/1 with a value of 0.04 counts as an override and stays.
void FillFromStream(Rational& base, const Rational& own) {
    if ((base.num == 0 || base.den == 0) && !(base.value > ValueKey(0.0))) base = own;
}

void AddOptional(rapidjson::Value& object, const char* key, const std::shared_ptr<int64_t>& value,
                 rapidjson::Document& document) {
    // StringRef stores the key's pointer without copying the text, so keys must outlive the
    // document; the callers pass literals.
    if (value) object.AddMember(rapidjson::StringRef(key), rapidjson::Value(*value), document.GetAllocator());
}

}  // namespace

Stream::Stream() {
    timebase.num = -1;
    timebase.den = -1;
    timebase.value = -1.0;
}

Stream::~Stream() = default;

TimeKey Stream::PtsToTime(int64_t pts, Rational& base) const {
    FillFromStream(base, timebase);
    // Seconds per tick times pts gives seconds, and 1000 makes them milliseconds: with 1/50, pts
    // 100 is 2 s, or 2000.
    return TimeKey(SecondsPerTick(base) * static_cast<double>(pts) * 1000.0);
}

int64_t Stream::TimeToPts(const TimeKey& time, Rational& base) const {
    FillFromStream(base, timebase);
    if (base.num != 0 && base.den != 0) {
        // Multiplies by den/num directly instead of dividing by a rounded num/den: with 1/90000,
        // 2000 ms gives 90000 * 2000 / 1000 = 180000.
        return ValueKey(static_cast<double>(base.den) / base.num * time.value / 1000.0).ToInt64();
    }
    const double perTick = SecondsPerTick(base);
    if (perTick == 0.0) return 0;
    return ValueKey(time.value / 1000.0 / perTick).ToInt64();
}

std::shared_ptr<Resource> Stream::GetResource() const {
    if (!resource) return {};
    // Only null is checked, so the link has to be reset through SetResource before the resource it
    // points to is gone.
    return resource->shared_from_this();
}

rapidjson::Value Stream::Serialize(rapidjson::Document& document) {
    rapidjson::Value object(rapidjson::kObjectType);
    WriteStreamMembers(object, document);
    return object;
}

bool Stream::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    CommitStreamMembers(ReadStreamMembers(value));
    return true;
}

void Stream::WriteStreamMembers(rapidjson::Value& object, rapidjson::Document& document) const {
    auto& allocator = document.GetAllocator();
    // Written unsigned because reading demands IsUint: an unset index of -1 is stored as
    // 4294967295, and the cast back to int32_t turns it into -1 again.
    object.AddMember("index", static_cast<uint32_t>(index), allocator);
    object.AddMember("duration", duration.value, allocator);
    object.AddMember("timebase", SerializeRational(timebase, document), allocator);
    object.AddMember("lang",
                     rapidjson::Value(lang.c_str(), static_cast<rapidjson::SizeType>(lang.size()), allocator),
                     allocator);
    AddOptional(object, "first_packet", firstPacket, document);
    AddOptional(object, "start_packet", startPacket, document);
    AddOptional(object, "start_frame", startFrame, document);
}

Stream::Fields Stream::ReadStreamMembers(const rapidjson::Value& object) const {
    // Throws, so the checks below never go on to use an iterator that equals end.
    const auto fail = [] {
        throw SerializationException("error unserialize stream object", BV_ORIGIN("Stream::Unserialize"));
    };
    const auto indexIt = object.FindMember("index");
    const auto durationIt = object.FindMember("duration");
    const auto timebaseIt = object.FindMember("timebase");
    const auto langIt = object.FindMember("lang");
    const auto end = object.MemberEnd();
    if (indexIt == end || !indexIt->value.IsUint()) fail();
    // A number without a fraction part does not pass IsDouble: 5000.0 is accepted, 5000 is
    // rejected. WriteStreamMembers writes a double, which keeps the two sides matched.
    if (durationIt == end || !durationIt->value.IsDouble()) fail();
    // A time base stored as one number (an override) reads back as well as the pair form.
    if (timebaseIt == end || !(timebaseIt->value.IsArray() || timebaseIt->value.IsDouble())) fail();
    if (langIt == end || !langIt->value.IsString()) fail();

    Fields fields;
    fields.index = static_cast<int32_t>(indexIt->value.GetUint());
    fields.duration = durationIt->value.GetDouble();
    fields.timebase = UnserializeRational(timebaseIt->value);
    fields.lang.assign(langIt->value.GetString(), langIt->value.GetStringLength());
    // The optional positions start from the current ones, so a member that is absent or not an
    // integer keeps what the stream has.
    fields.firstPacket = firstPacket;
    fields.startPacket = startPacket;
    fields.startFrame = startFrame;
    const auto optional = [&](const char* key, std::shared_ptr<int64_t>& target) {
        const auto it = object.FindMember(key);
        // Allocates a new number instead of writing through the pointer, which the stream still
        // shares at this point; writing through would change the stream before the commit.
        if (it != end && it->value.IsInt64()) target = std::make_shared<int64_t>(it->value.GetInt64());
    };
    optional("first_packet", fields.firstPacket);
    optional("start_packet", fields.startPacket);
    optional("start_frame", fields.startFrame);
    return fields;
}

void Stream::CommitStreamMembers(Fields&& fields) {
    index = fields.index;
    duration = fields.duration;
    timebase = fields.timebase;
    lang = std::move(fields.lang);
    firstPacket = std::move(fields.firstPacket);
    startPacket = std::move(fields.startPacket);
    startFrame = std::move(fields.startFrame);
}
