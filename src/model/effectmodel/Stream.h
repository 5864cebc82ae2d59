#pragma once
// One stream of a resource's file (pictures, sound or subtitles): its index, length, time base and
// the packet positions the decoders found. Owned by shared pointers; the owning resource is a plain
// back link that owns nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "src/foundation/utils/Rational.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/TimeKey.h"

class Resource;

class Stream : public SerializationBase {
public:
    Stream();
    ~Stream() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // A value that is not an object is ignored (false). Malformed members throw
    // SerializationException and leave the stream as it was.
    bool Unserialize(const rapidjson::Value& value) override;
    // True for the streams the media engine decodes packet by packet.
    virtual bool IsDecoderStream() = 0;

    Rational GetTimebase() const { return timebase; }
    // The time in milliseconds of a pts. A caller record without a usable fraction or override is
    // first filled with the stream's own time base; the caller sees the filled record.
    TimeKey PtsToTime(int64_t pts, Rational& base) const;
    // The pts of a time in milliseconds, rounded toward zero unless within tolerance of the next
    // whole pts. A time base of value 0 gives 0.
    int64_t TimeToPts(const TimeKey& time, Rational& base) const;

    // The owner, shared through its own shared-from-this link; empty without one. Throws
    // std::bad_weak_ptr when the owner is not owned by a shared pointer any more.
    std::shared_ptr<Resource> GetResource() const;
    void SetResource(Resource* owner) { resource = owner; }

    int32_t index = -1;
    TimeKey duration;
    Rational timebase;
    std::string lang;
    std::shared_ptr<int64_t> firstPacket;
    std::shared_ptr<int64_t> startPacket;
    std::shared_ptr<int64_t> startFrame;

protected:
    // The members every stream kind writes first and reads first.
    struct Fields {
        int32_t index = -1;
        TimeKey duration;
        Rational timebase;
        std::string lang;
        std::shared_ptr<int64_t> firstPacket;
        std::shared_ptr<int64_t> startPacket;
        std::shared_ptr<int64_t> startFrame;
    };
    void WriteStreamMembers(rapidjson::Value& object, rapidjson::Document& document) const;
    // Checks and reads the shared members of an object without changing the stream; throws
    // SerializationException "error unserialize stream object".
    Fields ReadStreamMembers(const rapidjson::Value& object) const;
    void CommitStreamMembers(Fields&& fields);

private:
    Resource* resource = nullptr;
};
