/*
 * Holds a video stream's picture properties, derives the mean key time distance `gop`, and answers
 * range queries over the key times. The mutex covers `keytimes` and `gop` only; the other fields
 * are accessed without it. A key time set is never modified once stored, so a shared pointer
 * copied under the lock can be read after it is released. Unserialize collects all values in
 * locals, assigns them, and hands the key times to SetKeytimes last.
 */
#include "src/model/effectmodel/VideoStream.h"

#include "src/model/effectmodel/MediaJson.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// Bounds the averaging in SetKeytimes: at most the first 100 gaps count, which takes 101 key
// times.
constexpr int kMaxGopGaps = 100;

}  // namespace

VideoStream::VideoStream() {
    framerate.num = 0;
    framerate.den = 1;
    framerate.value = -1.0;
}

VideoStream::~VideoStream() = default;

PairF VideoStream::GetDisplaySize() const {
    // True for odd multiples of 90, negative ones included: 1920x1080 at 270 or -90 becomes
    // 1080x1920, while 0, 180 and angles such as 45 keep the order.
    if (rotate % 90 == 0 && rotate % 180 != 0) return PairF(height, width);
    return PairF(width, height);
}

bool VideoStream::HasKeytimes() const {
    std::lock_guard<std::mutex> lock(mutex);
    return keytimes != nullptr;
}

void VideoStream::SetKeytimes(const KeytimeSet& times) {
    std::lock_guard<std::mutex> lock(mutex);
    // The first set wins, and later calls change neither the key times nor `gop`.
    if (keytimes) return;
    keytimes = std::make_shared<const KeytimeSet>(times);
    // A gap needs two key times; with fewer, `gop` keeps its value. The check also makes the
    // std::next in the loop header valid.
    if (times.size() < 2) return;
    double mean = 0.0;
    int i = 0;
    for (auto current = times.begin(), next = std::next(current); next != times.end() && i < kMaxGopGaps;
         ++current, ++next, ++i) {
        // Running mean, updated gap by gap: key times 0, 40 and 100 have gaps 40 and 60, so it is
        // 40 first and then (40 * 1 + 60) / 2 = 50.
        mean = (mean * i + static_cast<double>(*next - *current)) / (i + 1);
    }
    gop = mean;
}

// Starts with the first key time at or after `time` and the one following it, then widens by one
// on both sides for each further count. With 0, 100, 200, 300, 400 and time 150, count 1 gives
// {200, 300}, count 2 gives {100, 400}, and count 3 gives {0, 400} because the upper end is
// already reached.
std::pair<int64_t, int64_t> VideoStream::GetKeytimeRange(int64_t time, uint8_t count) const {
    if (count == 0) return {time, time};
    std::lock_guard<std::mutex> lock(mutex);
    if (!keytimes || time < 0) return {-1, -1};
    auto lower = keytimes->lower_bound(time);
    // Covers a time past the last key time and also an empty set, so the std::prev below has an
    // element to go to.
    if (lower == keytimes->end()) return {-1, -1};
    auto upper = std::next(lower);
    // When `time` lands on the last key time there is no following one, and count 1 returns it
    // twice.
    if (upper == keytimes->end()) upper = lower;
    const auto last = std::prev(keytimes->end());
    for (int i = 1; i < count; ++i) {
        if (lower != keytimes->begin()) --lower;
        if (upper != last) ++upper;
    }
    return {*lower, *upper};
}

ValueKey VideoStream::GetGop() const {
    std::lock_guard<std::mutex> lock(mutex);
    return gop;
}

rapidjson::Value VideoStream::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    WriteStreamMembers(object, document);
    object.AddMember("iWidth", width, allocator);
    object.AddMember("iHeight", height, allocator);
    object.AddMember("iRotate", rotate, allocator);
    object.AddMember("rFramerate", SerializeRational(framerate, document), allocator);
    object.AddMember("eFiledOrder", fieldOrder, allocator);
    object.AddMember("bVflip", vflip, allocator);
    object.AddMember("bCoverArt", coverArt, allocator);
    object.AddMember("bStatic", isStatic, allocator);
    object.AddMember("bAlpha", alpha, allocator);
    object.AddMember("bHDR", hdr, allocator);
    object.AddMember("iCodecWidth", codecWidth, allocator);
    object.AddMember("iCodecHeight", codecHeight, allocator);
    if (colorParams) object.AddMember("sColorParams", colorParams->Serialize(document), allocator);
    // Takes the pointer and both gop parts in one locked step so they belong together, then builds
    // the JSON list without holding up other threads.
    std::shared_ptr<const KeytimeSet> times;
    ValueKey currentGop;
    {
        std::lock_guard<std::mutex> lock(mutex);
        times = keytimes;
        currentGop.value = gop.value;
        currentGop.tolerance = gop.tolerance;
    }
    if (times) {
        rapidjson::Value list(rapidjson::kArrayType);
        for (int64_t t : *times) list.PushBack(rapidjson::Value(t), allocator);
        object.AddMember("keytime", list, allocator);
    }
    object.AddMember("gop", SerializeValueKey(currentGop, document), allocator);
    return object;
}

bool VideoStream::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    Fields streamFields = ReadStreamMembers(value);

    const auto end = value.MemberEnd();
    const auto fail = [] {
        throw SerializationException("error Unserialize video stream object",
                                     BV_ORIGIN("VideoStream::Unserialize"));
    };
    // Returns a reference into `value`, valid while the caller's JSON lives; a missing member or
    // wrong kind throws through `fail`, so the end iterator is not dereferenced.
    const auto need = [&](const char* key, auto&& isKind) -> const rapidjson::Value& {
        const auto it = value.FindMember(key);
        if (it == end || !isKind(it->value)) fail();
        return it->value;
    };
    const auto isInt = [](const rapidjson::Value& v) { return v.IsInt(); };
    const auto isBool = [](const rapidjson::Value& v) { return v.IsBool(); };
    // A frame rate stored as one number (an override) reads back as well as the pair form.
    const auto isRational = [](const rapidjson::Value& v) { return v.IsArray() || v.IsDouble(); };
    const auto isArray = [](const rapidjson::Value& v) { return v.IsArray(); };

    const int32_t newWidth = need("iWidth", isInt).GetInt();
    const int32_t newHeight = need("iHeight", isInt).GetInt();
    const int32_t newRotate = need("iRotate", isInt).GetInt();
    const rapidjson::Value& framerateMember = need("rFramerate", isRational);
    const int32_t newFieldOrder = need("eFiledOrder", isInt).GetInt();
    const bool newVflip = need("bVflip", isBool).GetBool();
    const bool newCoverArt = need("bCoverArt", isBool).GetBool();
    const bool newStatic = need("bStatic", isBool).GetBool();
    const bool newAlpha = need("bAlpha", isBool).GetBool();
    const bool newHdr = need("bHDR", isBool).GetBool();
    const int32_t newCodecWidth = need("iCodecWidth", isInt).GetInt();
    const int32_t newCodecHeight = need("iCodecHeight", isInt).GetInt();
    const rapidjson::Value& gopMember = need("gop", isArray);
    const Rational newFramerate = UnserializeRational(framerateMember);
    const ValueKey newGop = UnserializeValueKey(gopMember);

    std::unique_ptr<ColorParameter> newColor;
    const auto colorIt = value.FindMember("sColorParams");
    if (colorIt != end && colorIt->value.IsObject()) {
        // Reads into a copy, so the present parameters stay untouched until the commit. Without
        // the member `newColor` stays null, and the commit then clears `colorParams`.
        newColor =
            colorParams ? std::make_unique<ColorParameter>(*colorParams) : std::make_unique<ColorParameter>();
        newColor->Unserialize(colorIt->value);
    }
    KeytimeSet times;
    const auto keytimeIt = value.FindMember("keytime");
    if (keytimeIt != end && keytimeIt->value.IsArray()) {
        for (const rapidjson::Value& t : keytimeIt->value.GetArray()) {
            // An entry that is not a 64-bit integer is skipped rather than failing the whole
            // stream.
            if (t.IsInt64()) times.insert(t.GetInt64());
        }
    }

    CommitStreamMembers(std::move(streamFields));
    width = newWidth;
    height = newHeight;
    rotate = newRotate;
    framerate = newFramerate;
    fieldOrder = newFieldOrder;
    vflip = newVflip;
    coverArt = newCoverArt;
    isStatic = newStatic;
    alpha = newAlpha;
    hdr = newHdr;
    codecWidth = newCodecWidth;
    codecHeight = newCodecHeight;
    colorParams = std::move(newColor);
    {
        // The stored gop goes in before SetKeytimes, which replaces it with the computed mean if
        // it accepts two or more key times; when the stream already has key times, the stored one
        // remains. The block ends first because SetKeytimes locks the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(mutex);
        gop.value = newGop.value;
        gop.tolerance = newGop.tolerance;
    }
    SetKeytimes(times);
    return true;
}
