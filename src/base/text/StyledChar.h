#pragma once
// One character of rich text: a code point with its own font, size, colour, outline and emphasis.
// Plain data, copied as a whole; the font is owned by the FontList, never by the text.

#include <cstdint>
#include <vector>

namespace brevanti {

class ICharFont;

// The style fields of a StyledChar without its code point.
struct StyleState {
    ICharFont* font = nullptr;
    int32_t size = 200;
    uint32_t color = 0xFFFFFFFF;
    int32_t lineSize = 5;
    bool outline = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const StyleState&) const = default;
};

struct StyledChar {
    uint32_t code = 0;
    ICharFont* font = nullptr;
    int32_t size = 200;
    uint32_t color = 0xFFFFFFFF;
    int32_t lineSize = 5;
    bool outline = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    StyleState Style() const { return {font, size, color, lineSize, outline, bold, italic, underline}; }
    // Every member equal; the font by identity.
    bool operator==(const StyledChar&) const = default;
};

using StyledText = std::vector<StyledChar>;

}  // namespace brevanti
