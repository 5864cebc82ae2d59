#pragma once
// A stream of pictures (moving or still): size, rotation, frame rate, flags, the colour description
// and the key-frame times that seeking uses. The key-frame times are installed once and then only
// read; they and the mean key-frame distance are guarded by the stream's mutex.

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "src/model/effectmodel/ColorParameter.h"
#include "src/model/effectmodel/Stream.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

class VideoStream : public Stream {
public:
    using KeytimeSet = std::set<int64_t>;

    VideoStream();
    ~VideoStream() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Malformed members throw SerializationException and leave the stream as it was.
    bool Unserialize(const rapidjson::Value& value) override;
    // Channels of the decoded picture; -1 when the stream does not know.
    virtual int32_t GetChannelCount() { return -1; }

    // (width, height), exchanged when the stream is turned by a quarter or three quarters.
    PairF GetDisplaySize() const;
    int32_t GetCodecHeight() const { return codecHeight; }

    bool HasKeytimes() const;
    // Installs a copy of the times unless the stream has key times already (they are never merged
    // or replaced), and then sets the gop to the mean gap over at most the first 100 gaps.
    void SetKeytimes(const KeytimeSet& times);
    // The key times around `time`: the first at or after it and the one after that, each widened
    // by count - 1 further key times outwards. (time, time) for count 0; (-1, -1) when there are
    // no key times, the time is negative or no key time is at or after it.
    std::pair<int64_t, int64_t> GetKeytimeRange(int64_t time, uint8_t count) const;
    ValueKey GetGop() const;

    int32_t width = -1;
    int32_t height = -1;
    int32_t rotate = 0;
    Rational framerate;
    int32_t fieldOrder = 0;
    bool vflip = false;
    bool coverArt = false;
    bool isStatic = false;
    bool alpha = false;
    bool hdr = false;
    std::unique_ptr<ColorParameter> colorParams;
    int32_t codecWidth = -1;
    int32_t codecHeight = -1;

private:
    mutable std::mutex mutex;
    std::shared_ptr<const KeytimeSet> keytimes;
    ValueKey gop{-1.0};
};
