/*
 * Turns the file named by a LUTData into a table of float RGB triples. LoadLUTData picks the
 * reader by extension; each reader fills a local buffer and hands it over, together with the edge
 * and the kind flags, only once everything has succeeded, so a refused file leaves those fields as
 * they were. One grammar, ParseCube, serves both files and text in memory: it pulls lines through
 * a callback and passes each table row to ParseLUTRow. Text and OpenColorIO tables run red
 * fastest, then green, then blue; an image keeps its pixel order.
 */
#include "src/effects/lut/LUTReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>

#include "src/effects/lut/OCIOConfig.h"
#include "src/model/pluginitems/HostServiceRecords.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/Logging.h"

namespace {

using LineSource = std::function<bool(std::string&)>;

// Lines still carry their ending here, so an empty one arrives as "\n" or "\r\n" and both forms
// are tested. A line of spaces alone is not skipped: in the header it is refused as an unknown
// keyword with an empty name.
bool IsSkippedLine(const std::string& line) {
    if (line.empty()) return true;
    if (line[0] == '#' || line[0] == '\n') return true;
    return line[0] == '\r' && line.back() == '\n';
}

// The set is fixed, so unlike std::isspace the answer does not change with the locale.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void SkipBlanks(const std::string& text, size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
}

// A decimal float with optional sign, fraction and exponent (no hex, no inf or nan).
bool ReadFloat(const std::string& text, size_t& pos, float& value) {
    // On failure `value` is unchanged and `pos` has passed blanks only; on success `pos` stands
    // behind the number, so repeated calls walk along a row.
    SkipBlanks(text, pos);
    size_t start = pos;
    bool negative = false;
    // std::from_chars takes no leading plus, so the sign is consumed here and applied to the
    // magnitude at the end.
    if (start < text.size() && (text[start] == '+' || text[start] == '-')) {
        negative = text[start] == '-';
        ++start;
    }
    // Keeps "inf" and "nan", which from_chars would accept, and a second sign as in "+-1" from
    // reaching the conversion.
    if (start >= text.size() ||
        !(std::isdigit(static_cast<unsigned char>(text[start])) || text[start] == '.'))
        return false;
    // Read as a double, so that a number below the float range becomes 0 (as strtof makes it) and one
    // above it is told apart and saturates to infinity.
    double parsed = 0.0;
    const char* begin = text.data() + start;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), parsed, std::chars_format::general);
    if (ec == std::errc::invalid_argument) return false;
    // Out of the double's range still consumed a number: saturated, as strtof would.
    if (ec == std::errc::result_out_of_range) parsed = HUGE_VAL;
    // For example 1e39 fits a double but lies above the largest float, about 3.4e38, and becomes
    // infinity; the callers here turn that down with std::isfinite.
    const float magnitude = parsed > static_cast<double>(std::numeric_limits<float>::max())
                                ? HUGE_VALF
                                : static_cast<float>(parsed);
    value = negative ? -magnitude : magnitude;
    pos = static_cast<size_t>(end - text.data());
    return true;
}

// from_chars reads no minus for an unsigned type, so "-5" fails, as does a number too large for
// unsigned long. `value` changes only on success.
bool ReadUnsigned(const std::string& text, size_t& pos, unsigned long& value) {
    SkipBlanks(text, pos);
    if (pos < text.size() && text[pos] == '+') ++pos;
    auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    if (ec != std::errc()) return false;
    pos = static_cast<size_t>(end - text.data());
    return true;
}

// Only spaces and tabs are passed in front, but the token ends at any blank, so a line ending
// never becomes part of a keyword. A line with nothing left gives an empty token.
std::string ReadToken(const std::string& line, size_t& pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    size_t start = pos;
    while (pos < line.size() && !IsBlank(line[pos])) ++pos;
    return line.substr(start, pos - start);
}

// The ".cube" grammar over a source of non-skipped lines; `reason` gets why a file is refused.
bool ParseCube(const LineSource& next, std::unique_ptr<float[]>& table, int& size,
               std::array<float, 3>& domainMin, std::array<float, 3>& domainMax, std::string& reason) {
    std::string line;
    // Each flag marks a keyword already seen; a repeat falls through to the branch that reports a
    // second line. The two size keywords exclude each other, so one after the other is refused as
    // well.
    bool haveTitle = false, haveMin = false, haveMax = false, have1D = false, have3D = false;
    unsigned long n = 0;
    std::array<float, 3> lower{0.0f, 0.0f, 0.0f};
    std::array<float, 3> upper{1.0f, 1.0f, 1.0f};
    for (;;) {
        if (!next(line)) {
            reason = have1D || have3D ? "the file ends before its table" : "no LUT_3D_SIZE line and no table";
            return false;
        }
        size_t pos = 0;
        const std::string token = ReadToken(line, pos);
        // Compares as strings: a number begins with a sign, a point or a digit, which puts it
        // after a lone "+" and before ":", the character behind "9". So "-0.1", "+0.5" and ".5"
        // end the header, while keywords, beginning with letters, sort higher.
        if (token > "+" && token < ":") break;  // the first table row
        if (token == "TITLE" && !haveTitle) {
            haveTitle = true;
            SkipBlanks(line, pos);
            // Only the opening quote is required; the title itself is not kept.
            if (pos >= line.size() || line[pos] != '"') {
                reason = "TITLE is not followed by a quoted title";
                return false;
            }
        } else if ((token == "DOMAIN_MIN" && !haveMin) || (token == "DOMAIN_MAX" && !haveMax)) {
            std::array<float, 3>& bounds = token == "DOMAIN_MIN" ? lower : upper;
            (token == "DOMAIN_MIN" ? haveMin : haveMax) = true;
            // A bound beyond the float range would make the domain's scale zero or infinite.
            for (float& bound : bounds) {
                if (!ReadFloat(line, pos, bound) || !std::isfinite(bound)) {
                    reason = token + " is not three finite numbers";
                    return false;
                }
            }
        } else if ((token == "LUT_1D_SIZE" || token == "LUT_3D_SIZE") && !have1D && !have3D) {
            const bool is1D = token == "LUT_1D_SIZE";
            (is1D ? have1D : have3D) = true;
            const unsigned long largest = is1D ? 65536UL : 256UL;
            // The whole rest of the line is the size: "2.5" is no edge of 2.
            bool whole = ReadUnsigned(line, pos, n);
            // The line still has its ending, as in "33\r\n", so trailing blanks must be passed
            // before the position can be compared with the length.
            SkipBlanks(line, pos);
            whole = whole && pos == line.size();
            if (!whole || n < 2 || n > largest) {
                reason = token + " is not a whole number from 2 to " + std::to_string(largest);
                return false;
            }
        } else if (token == "LUT_1D_SIZE" || token == "LUT_3D_SIZE" || token == "TITLE" ||
                   token == "DOMAIN_MIN" || token == "DOMAIN_MAX") {
            reason = "a second " + token + " line";
            return false;
        } else {
            reason = "unknown keyword \"" + token.substr(0, 40) + "\"";
            return false;
        }
    }
    if (!have1D && !have3D) {
        reason = "no LUT_3D_SIZE line before the table";
        return false;
    }
    // The drawing divides by the domain's width: it must be a positive finite float.
    for (int c = 0; c < 3; ++c) {
        // Checked after the header because the two lines may come in either order or be absent.
        // With DOMAIN_MIN 2 2 2 alone the upper bound is still 1 and the file is refused. Two
        // finite bounds such as -3e38 and 3e38 can lie further apart than a float holds, hence the
        // test of the width itself.
        if (!(lower[c] < upper[c]) || !std::isfinite(upper[c] - lower[c])) {
            reason = "DOMAIN_MIN is not below DOMAIN_MAX by a finite width";
            return false;
        }
    }
    // One-dimensional tables have no GPU form here.
    if (have1D) {
        // Refused only after the header has been read, so a malformed header gets its own reason
        // first.
        reason = "one-dimensional tables (LUT_1D_SIZE) are not supported";
        return false;
    }

    const int edge = static_cast<int>(n);
    const size_t entries = static_cast<size_t>(edge) * edge * edge;
    // At the largest edge, 256, this is 50331648 floats or about 201 MB, so a failed allocation is
    // reported as a refusal instead of thrown.
    std::unique_ptr<float[]> values(new (std::nothrow) float[entries * 3]);
    if (!values) {
        reason = "no memory for a table of edge " + std::to_string(edge);
        return false;
    }
    for (size_t k = 0; k < entries; ++k) {
        // `line` still holds the row that ended the header loop; reading another one at k = 0
        // would lose it. Lines behind the last needed row are not read.
        if (k > 0 && !next(line)) {
            reason = "the table has " + std::to_string(k) + " of its " + std::to_string(entries) + " rows";
            return false;
        }
        // Unfolds k with red fastest: at edge 33, k = 3334 gives r = 1, g = 2, b = 3, and
        // ParseLUTRow folds them back as 1 + 33 * (2 + 33 * 3) = 3334.
        const int r = static_cast<int>(k % edge);
        const int g = static_cast<int>((k / edge) % edge);
        const int b = static_cast<int>(k / (static_cast<size_t>(edge) * edge));
        if (!ParseLUTRow(line, r, g, b, edge, values.get())) {
            reason = "table row " + std::to_string(k + 1) + " is not three finite numbers";
            return false;
        }
    }
    table = std::move(values);
    size = edge;
    domainMin = lower;
    domainMax = upper;
    return true;
}

bool LoadCube(LUTData& lut, std::string& reason) {
    try {
        FileOperations::File file(lut.path, "rb");
        file.OpenStored();
        std::unique_ptr<float[]> table;
        int size = 0;
        std::array<float, 3> domainMin{};
        std::array<float, 3> domainMax{};
        if (!ParseCube([&file](std::string& line) { return ReadLUTLine(file, line); }, table, size, domainMin,
                       domainMax, reason))
            return false;
        lut.data = std::move(table);
        lut.size = size;
        lut.domainMin = domainMin;
        lut.domainMax = domainMax;
        lut.is2D = false;
        lut.isOCIO = false;
        return true;
    } catch (const std::exception& error) {
        // The file can vanish or become unreadable after the caller saw it: a failed load, not a
        // fault of the render thread.
        reason = std::string("the file cannot be read (") + error.what() + ")";
        return false;
    }
}

// Rounding before squaring keeps the test exact: 64 gives 8 and passes; 33 gives 6, whose square
// is 36, and fails.
bool IsSquareEdge(int n) {
    const int root = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n))));
    return root * root == n;
}

bool LoadImage(LUTData& lut) {
    StaticOpenImageFunctions functions;
    if (QueryHost("GetStaticOpenImage", &functions) < 0 || functions.open == nullptr) return false;
    // The sizes start out invalid, so an opener that returns pixels without setting them is
    // refused by the range check below.
    int32_t width = -1, height = -1;
    void* pixels = nullptr;
    functions.open(lut.path.c_str(), &width, &height, &pixels);
    if (pixels == nullptr) return false;
    // Set up before any further return, so the pixels go back to the host on each path out,
    // refusals included. A host that offers no free function is allowed for.
    struct Releaser {
        StaticFreeImageFunction free;
        void* pixels;
        ~Releaser() {
            if (free != nullptr) free(pixels);
        }
    } releaser{functions.free, pixels};

    if (width <= 0 || height <= 0) return false;
    // The edge is the whole number whose cube is the pixel count: 512 x 512 = 262144 = 64 * 64 *
    // 64 gives 64, laid out as 8 x 8 tiles. The search avoids an inexact cube root, and 64 bits
    // keep the product from overflowing.
    const int64_t count = static_cast<int64_t>(width) * height;
    int edge = 0;
    for (int candidate = 2; candidate <= 256; ++candidate) {
        if (static_cast<int64_t>(candidate) * candidate * candidate == count) {
            edge = candidate;
            break;
        }
    }
    if (edge == 0) return false;
    // The image's tiles are edge x edge pixels laid out in a square of sqrt(edge) tiles a side:
    // any other edge cannot be drawn as it was meant.
    if (!IsSquareEdge(edge)) {
        LOG_WARN(
            "[VideoLUT]LUT image %s of %dx%d holds a table of edge %d, which is no square number; not used",
            lut.path.c_str(), width, height, edge);
        return false;
    }
    std::unique_ptr<float[]> table(new (std::nothrow) float[static_cast<size_t>(count) * 3]);
    if (!table) return false;
    // The pixels are read as four bytes each; the fourth is dropped, and 255 becomes exactly 1.
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    for (int64_t k = 0; k < count; ++k)
        for (int c = 0; c < 3; ++c) table[k * 3 + c] = static_cast<float>(bytes[k * 4 + c] / 255.0);
    lut.data = std::move(table);
    lut.size = edge;
    lut.is2D = true;
    lut.isOCIO = false;
    return true;
}

// The uuid serves as the colour space name under which OCIOConfig remembers files already added,
// so it must tell LUT files apart.
bool LoadOCIO(LUTData& lut) {
    std::unique_ptr<float[]> table = OCIOConfig::Instance().UpdateOCIOGLState(lut.uuid, lut.path);
    if (!table) return false;
    lut.data = std::move(table);
    lut.size = OCIOConfig::kTableEdge;
    lut.is2D = false;
    lut.isOCIO = true;
    return true;
}

}  // namespace

bool ReadLUTLine(FileOperations::File& file, std::string& line) {
    while (file.ReadLine(line)) {
        if (!IsSkippedLine(line)) return true;
    }
    return false;
}

// The numbers go through a local array, so a bad third one leaves the entry unwritten. Text behind
// the third number is ignored. The caller keeps r, g and b below n and provides room for n * n * n
// * 3 floats.
bool ParseLUTRow(const std::string& line, int r, int g, int b, int n, float* table) {
    float values[3];
    size_t pos = 0;
    // A number beyond the float range would put an infinite colour into the drawing.
    for (float& value : values)
        if (!ReadFloat(line, pos, value) || !std::isfinite(value)) return false;
    const size_t k = static_cast<size_t>(r) + static_cast<size_t>(n) * (g + static_cast<size_t>(n) * b);
    for (int c = 0; c < 3; ++c) table[k * 3 + c] = values[c];
    return true;
}

bool ParseCubeText(const std::string& text, std::unique_ptr<float[]>& table, int& size,
                   std::array<float, 3>& domainMin, std::array<float, 3>& domainMax, std::string* reason) {
    // Lives outside the lambda and is captured by reference, so the copy held by the std::function
    // still advances this one position from call to call.
    size_t offset = 0;
    // Lines as the file reader sees them: through the line feed, at most 1023 bytes a piece.
    auto next = [&text, &offset](std::string& line) {
        while (offset < text.size()) {
            size_t end = text.find('\n', offset);
            end = end == std::string::npos ? text.size() : end + 1;
            // `end` stays beyond `offset` while text remains, so each turn advances and the loop
            // ends.
            end = std::min(end, offset + 1023);
            line.assign(text, offset, end - offset);
            offset = end;
            if (!IsSkippedLine(line)) return true;
        }
        return false;
    };
    std::string why;
    const bool parsed = ParseCube(next, table, size, domainMin, domainMax, why);
    if (reason) *reason = why;
    return parsed;
}

bool LoadLUTData(const std::shared_ptr<LUTData>& lut) {
    if (!lut) return false;
    // Without a point the extension is empty, which sends the file to OpenColorIO.
    const size_t dot = lut->path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : lut->path.substr(dot + 1);
    // std::tolower is undefined for negative values other than EOF, which bytes above 127 become
    // where char is signed; hence the cast.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png") return LoadImage(*lut);
    if (extension == "cube") {
        std::string reason;
        if (LoadCube(*lut, reason)) {
            // A good load forgets the old reason, so the same refusal coming back later is logged
            // again.
            lut->refusal.clear();
            return true;
        }
        // Asked again at every frame that shows the table: said once, until the reason changes.
        if (reason != lut->refusal) {
            LOG_WARN("[VideoLUT]LUT file %s refused: %s; the LUT is not applied", lut->path.c_str(),
                     reason.c_str());
            lut->refusal = reason;
        }
        return false;
    }
    return LoadOCIO(*lut);
}
