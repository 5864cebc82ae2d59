/*
 * Parses and formats the small pieces of text that model names are built from; text that cannot be
 * read is reported as false or 0.
 */
#include "src/inference/imageai/ModelText.h"

#include <charconv>
#include <sstream>
#include <vector>

#include "src/foundation/utils/StringHelper.h"

namespace {

bool ReadDigits(const std::string& text, int& value) {
    if (text.empty()) return false;
    for (char c : text) {
        // Refuses signs and blanks, which keeps "-1x5" from passing as a size.
        if (c < '0' || c > '9') return false;
    }
    int number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    value = number;
    return true;
}

}  // namespace

bool ParseSizeSuffix(const std::string& text, int& width, int& height) {
    width = 0;
    height = 0;
    std::vector<std::string> pieces;
    SplitString(text, "_", pieces);
    if (pieces.empty()) return false;
    std::vector<std::string> sides;
    SplitString(pieces.back(), "x", sides);
    int w = 0;
    int h = 0;
    // The outputs are still 0 here, so a half-read suffix such as "640x" leaves no partial result;
    // "net_640x360" gives 640 and 360.
    if (sides.size() != 2 || !ReadDigits(sides[0], w) || !ReadDigits(sides[1], h)) return false;
    width = w;
    height = h;
    return true;
}

bool HasSizeSuffix(const std::string& text) {
    int width = 0;
    int height = 0;
    return ParseSizeSuffix(text, width, height);
}

std::string IntToString(int value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

int StringToInt(const std::string& text) {
    std::istringstream stream(text);
    int value = 0;
    // Text that starts with a letter, or a number too large for int, fails here and gives 0.
    if (!(stream >> value)) return 0;
    return value;
}

std::string ReplaceAllCopy(const std::string& text, const std::string& pattern,
                           const std::string& replacement) {
    if (pattern.empty()) return std::string();
    std::string result = text;
    std::string::size_type at = 0;
    while ((at = result.find(pattern, at)) != std::string::npos) {
        result.replace(at, pattern.size(), replacement);
        // Stepping over the inserted text ends the loop even if it contains the pattern, as in "a"
        // replaced by "aa".
        at += replacement.size();
    }
    return result;
}
