#pragma once
// The colour profile an exported picture carries: its source's ICC profile, byte for byte, read
// with the source's EXIF block (ExifMetaData::iccProfile). The pixels are enhanced in the source's
// colour space, so the same profile still describes them; a file without it is shown as sRGB by
// colour-managed viewers. A colour profile is no personal metadata: it travels whether or not the
// EXIF block is kept.

#include <cstdint>
#include <vector>

class OutputIccProfile {
public:
    // Why `profile` cannot describe a file of grey (`grey`) or RGB samples, or null when it can.
    // Both writers ask it, so JPEG and PNG carry the same profiles.
    static const char* Refusal(const std::vector<uint8_t>& profile, bool grey);
};
