#include "src/base/imageoutput/OutputIccProfile.h"

#include <cstring>

namespace {

// The fixed header and the tag count that follows it.
constexpr size_t kSmallestProfile = 132;

uint32_t BigEndian32(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

}  // namespace

const char* OutputIccProfile::Refusal(const std::vector<uint8_t>& profile, bool grey) {
    // A damaged profile would make viewers guess or give up; the file is better off without one.
    if (profile.size() < kSmallestProfile) return "shorter than an ICC header";
    if (BigEndian32(profile.data()) != profile.size()) return "its header gives another size";
    if (std::memcmp(profile.data() + 36, "acsp", 4) != 0) return "no ICC signature";
    // Every tag inside the profile, so a reader never goes past its end.
    const uint64_t tags = BigEndian32(profile.data() + 128);
    if (128 + 4 + 12 * tags > profile.size()) return "its tag table runs past its end";
    for (uint64_t i = 0; i < tags; ++i) {
        const uint8_t* entry = profile.data() + 132 + 12 * i;
        if (uint64_t{BigEndian32(entry + 4)} + BigEndian32(entry + 8) > profile.size())
            return "a tag lies outside it";
    }
    // The decoders hand CMYK (and other) sources on as RGB, and the writers make a grey file only of a
    // grey source: a profile of another colour space than the file's samples would misdescribe them.
    if (std::memcmp(profile.data() + 16, grey ? "GRAY" : "RGB ", 4) != 0)
        return grey ? "not a grey profile" : "not an RGB profile";
    return nullptr;
}
