#pragma once
// The colour profile an exported picture carries: its source's ICC profile, byte for byte. The
// pixels are enhanced in the source's colour space, so the same profile still describes them; a
// file without it is shown as sRGB by colour-managed viewers. A colour profile is no personal
// metadata: it travels whether or not the EXIF block is kept.

#include <cstdint>
#include <string>
#include <vector>

class OutputIccProfile {
public:
    // The profile embedded in the source file; empty when it has none or it cannot be read (logged).
    static std::vector<uint8_t> ReadSource(const std::string& sourcePath);
    // Why `profile` cannot describe a file of grey (`grey`) or RGB samples, or null when it can.
    // Both writers ask it, so JPEG and PNG carry the same profiles.
    static const char* Refusal(const std::vector<uint8_t>& profile, bool grey);
};
