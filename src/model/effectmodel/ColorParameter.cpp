/*
 * Keeps a video stream's colour description, moves it to and from JSON, and fills in the mastering
 * primaries from an ICC profile. Chromaticities start at -1 as a mark for "not known", which the
 * mastering check refuses. Both ways of filling the object work on local data first and store the
 * result at the end, so a rejected input leaves the earlier values in place. The hasPrimaries flag
 * links them: once it is set, a profile is no longer looked at.
 */
#include "src/model/effectmodel/ColorParameter.h"

#include <cmath>
#include <cstring>

#include "src/model/effectmodel/MediaJson.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// The tag scan starts at this offset, and a profile must be longer than this to be scanned.
constexpr size_t kIccHeaderSize = 84;
// An XYZ tag: "XYZ ", four reserved bytes, then X, Y and Z as signed 32-bit numbers.
constexpr uint64_t kXyzTagSize = 20;

// ICC numbers are stored with the high byte first. The bytes are widened to unsigned before
// shifting, so a high bit in p[0] cannot overflow a signed int. Example: 00 00 F3 51 gives 62289.
uint32_t ReadBigEndian32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// -1 cannot be a real chromaticity, and it fails the "greater than 0" test in
// HasMasteringPrimaries.
Rational Unset() {
    return MakeRationalOverride(-1.0);
}

// An offset of 0 means the tag has not been found yet.
struct IccTag {
    const char* signature;
    uint32_t offset = 0;
    uint32_t size = 0;
};

}  // namespace

ColorParameter::ColorParameter() {
    displayPrimaries.fill(Unset());
    whitePoint.fill(Unset());
    minLuminance = Unset();
    maxLuminance = Unset();
}

ColorParameter::~ColorParameter() = default;

// The key names must stay in step with Unserialize, which requires every one of them.
rapidjson::Value ColorParameter::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("colorprimaries", colorPrimaries, allocator);
    object.AddMember("colortransfercharacteristic", colorTransfer, allocator);
    object.AddMember("colorspace", colorSpace, allocator);
    object.AddMember("colorrange", colorRange, allocator);
    object.AddMember("maxcll", maxCll, allocator);
    object.AddMember("maxfall", maxFall, allocator);
    rapidjson::Value primaries(rapidjson::kArrayType);
    for (const Rational& r : displayPrimaries) primaries.PushBack(SerializeRational(r, document), allocator);
    object.AddMember("displayprimaries", primaries, allocator);
    rapidjson::Value white(rapidjson::kArrayType);
    for (const Rational& r : whitePoint) white.PushBack(SerializeRational(r, document), allocator);
    object.AddMember("whitepoint", white, allocator);
    object.AddMember("minluminance", SerializeRational(minLuminance, document), allocator);
    object.AddMember("maxluminance", SerializeRational(maxLuminance, document), allocator);
    // This key holds the flag; the chromaticities themselves are under "displayprimaries".
    object.AddMember("primaries", hasPrimaries, allocator);
    object.AddMember("luminance", hasLuminance, allocator);
    return object;
}

// Checks the outer types of the members before reading a value. A value that is no object makes
// every lookup return null and so ends in the same exception as a missing member; false is never
// returned.
bool ColorParameter::Unserialize(const rapidjson::Value& value) {
    const auto member = [&](const char* key) -> const rapidjson::Value* {
        if (!value.IsObject()) return nullptr;
        const auto it = value.FindMember(key);
        return it == value.MemberEnd() ? nullptr : &it->value;
    };
    const auto isInt = [](const rapidjson::Value* v) { return v && v->IsInt(); };
    const auto isUint = [](const rapidjson::Value* v) { return v && v->IsUint(); };
    const auto isBool = [](const rapidjson::Value* v) { return v && v->IsBool(); };
    // Longer arrays pass too; the entries beyond the first n are ignored.
    const auto isArrayOf = [](const rapidjson::Value* v, rapidjson::SizeType n) {
        return v && v->IsArray() && v->Size() >= n;
    };
    // A rational is stored as a double or as an array. A plain integer such as 100 is not a double
    // to rapidjson and is refused.
    const auto isRational = [](const rapidjson::Value* v) { return v && (v->IsDouble() || v->IsArray()); };

    const rapidjson::Value* primariesMember = member("colorprimaries");
    const rapidjson::Value* transferMember = member("colortransfercharacteristic");
    const rapidjson::Value* spaceMember = member("colorspace");
    const rapidjson::Value* rangeMember = member("colorrange");
    const rapidjson::Value* cllMember = member("maxcll");
    const rapidjson::Value* fallMember = member("maxfall");
    const rapidjson::Value* displayMember = member("displayprimaries");
    const rapidjson::Value* whiteMember = member("whitepoint");
    const rapidjson::Value* minMember = member("minluminance");
    const rapidjson::Value* maxMember = member("maxluminance");
    const rapidjson::Value* hasPrimariesMember = member("primaries");
    const rapidjson::Value* hasLuminanceMember = member("luminance");
    if (!isInt(primariesMember) || !isInt(transferMember) || !isInt(spaceMember) || !isInt(rangeMember) ||
        !isUint(cllMember) || !isUint(fallMember) || !isArrayOf(displayMember, 6) ||
        !isArrayOf(whiteMember, 2) || !isRational(minMember) || !isRational(maxMember) ||
        !isBool(hasPrimariesMember) || !isBool(hasLuminanceMember)) {
        LOG_WARN("%s", JsonToString(value).c_str());
        throw SerializationException("error unserialize color parameter object",
                                     BV_ORIGIN("ColorParameter::Unserialize"));
    }

    // Filled as a copy, because the array elements have not been checked yet: if converting one of
    // them throws, this object still has its old values.
    ColorParameter read(*this);
    read.colorPrimaries = primariesMember->GetInt();
    read.colorTransfer = transferMember->GetInt();
    read.colorSpace = spaceMember->GetInt();
    read.colorRange = rangeMember->GetInt();
    read.maxCll = cllMember->GetUint();
    read.maxFall = fallMember->GetUint();
    for (rapidjson::SizeType i = 0; i < 6; ++i)
        read.displayPrimaries[i] = UnserializeRational((*displayMember)[i]);
    for (rapidjson::SizeType i = 0; i < 2; ++i) read.whitePoint[i] = UnserializeRational((*whiteMember)[i]);
    read.minLuminance = UnserializeRational(*minMember);
    read.maxLuminance = UnserializeRational(*maxMember);
    read.hasPrimaries = hasPrimariesMember->GetBool();
    read.hasLuminance = hasLuminanceMember->GetBool();
    *this = read;
    return true;
}

// The bounds are exclusive, so a coordinate of exactly 0 or 1 fails, as does the -1 that marks an
// unset one.
bool ColorParameter::HasMasteringPrimaries() const {
    if (!hasPrimaries) return false;
    const auto inside = [](const Rational& r) {
        const ValueKey v = RationalToValueKey(r);
        return v > ValueKey(0.0) && v < ValueKey(1.0);
    };
    for (const Rational& r : displayPrimaries) {
        if (!inside(r)) return false;
    }
    return inside(whitePoint[0]) && inside(whitePoint[1]);
}

// Works in two steps: find the four tag table entries, then turn the XYZ values they point to into
// x and y. Primaries that are already known win over the profile.
void ColorParameter::ParseIccProfile(const uint8_t* data, size_t count) {
    if (hasPrimaries || data == nullptr || count <= kIccHeaderSize) return;

    // Red, green, blue, white: the order the chromaticities are computed in.
    IccTag tags[4] = {{"rXYZ"}, {"gXYZ"}, {"bXYZ"}, {"wtpt"}};
    // The order signatures are compared in at each scan position.
    IccTag* const scanOrder[4] = {&tags[3], &tags[0], &tags[1], &tags[2]};
    const auto allFound = [&] {
        for (const IccTag& tag : tags) {
            if (tag.offset == 0) return false;
        }
        return true;
    };
    const uint64_t total = count;
    // Walks in steps of four bytes looking for signatures and stops as soon as the four tags are
    // known. Positions are 64-bit, so the additions in the bounds checks cannot wrap.
    for (uint64_t pos = kIccHeaderSize; pos + 4 <= total && !allFound(); pos += 4) {
        for (IccTag* tag : scanOrder) {
            if (pos + 4 > total) break;
            // The first entry with a non-zero offset counts; later entries with the same signature
            // are passed over.
            if (tag->offset != 0 || std::memcmp(data + pos, tag->signature, 4) != 0) continue;
            // The signature is followed by the tag's offset and size.
            if (pos + 12 > total) return;
            tag->offset = ReadBigEndian32(data + pos + 4);
            tag->size = ReadBigEndian32(data + pos + 8);
            // Moves to the size field, so that the loop's own step of 4 lands behind the
            // twelve-byte entry. An entry at 132 moves pos to 140, and the next pass starts at
            // 144.
            pos += 8;
        }
    }
    if (!allFound()) return;

    float x[4] = {};
    float y[4] = {};
    for (int i = 0; i < 4; ++i) {
        const uint64_t offset = tags[i].offset;
        const uint64_t size = tags[i].size;
        // Offset and size come from the profile and may be as large as 4294967295; added as 64-bit
        // numbers they cannot wrap round and slip past the check. The minimum size covers the
        // reads up to tag + 19.
        if (offset + size > total || size < kXyzTagSize) return;
        const uint8_t* tag = data + offset;
        if (std::memcmp(tag, "XYZ ", 4) != 0) return;
        // The numbers are signed, hence the cast through int32_t. The divisor is common to X, Y
        // and Z and cancels out when they are divided by their sum.
        const float bigX = static_cast<float>(static_cast<int32_t>(ReadBigEndian32(tag + 8))) / 65535.0f;
        const float bigY = static_cast<float>(static_cast<int32_t>(ReadBigEndian32(tag + 12))) / 65535.0f;
        const float bigZ = static_cast<float>(static_cast<int32_t>(ReadBigEndian32(tag + 16))) / 65535.0f;
        const float sum = bigX + bigY + bigZ;
        // A zero sum has no chromaticity; the profile is refused rather than giving NaN.
        if (sum == 0.0f || !std::isfinite(sum)) return;
        // Chromaticity is each component's share of the sum. X 0.9642, Y 1.0 and Z 0.8249 add up
        // to 2.7891, giving x 0.3457 and y 0.3585.
        x[i] = bigX / sum;
        y[i] = bigY / sum;
    }

    LOG_INFO("tag: %s, x: %0.6f, y: %0.6f", "white", x[3], y[3]);
    LOG_INFO("tag: %s, x: %0.6f, y: %0.6f", "red  ", x[0], y[0]);
    LOG_INFO("tag: %s, x: %0.6f, y: %0.6f", "green", x[1], y[1]);
    LOG_INFO("tag: %s, x: %0.6f, y: %0.6f", "blue ", x[2], y[2]);

    // Reached only when all four tags gave usable values, so the early returns above leave the
    // object unchanged.
    hasPrimaries = true;
    whitePoint[0] = MakeRationalOverride(x[3]);
    whitePoint[1] = MakeRationalOverride(y[3]);
    for (int i = 0; i < 3; ++i) {
        // Each colour takes two neighbouring slots, x then y: blue, with i = 2, goes to slots 4
        // and 5.
        displayPrimaries[2 * i] = MakeRationalOverride(x[i]);
        displayPrimaries[2 * i + 1] = MakeRationalOverride(y[i]);
    }
}
