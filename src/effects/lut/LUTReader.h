#pragma once
// The readers of LUT files: ".cube" text tables, LUT images through the host's image opener, and
// any other format through OpenColorIO. Each fills a LUTData's table in table order.

#include <array>
#include <memory>
#include <string>

#include "src/effects/lut/LUTData.h"

namespace FileOperations {
class File;
}

// Fills data, size, is2D and isOCIO from the file at `lut->path`, chosen by its extension ("cube",
// "png", any case; everything else goes to OpenColorIO). False (and no table) when the file is
// rejected or cannot be read; never throws for a bad or missing file. A refused ".cube" file is
// logged (WARN) with its path and the reason, once for as long as the reason stays the same.
bool LoadLUTData(const std::shared_ptr<LUTData>& lut);

// The next line of `file` that is not a comment ("#" in the first column) or empty; lines longer
// than 1023 bytes come in pieces. False at the end of the file.
bool ReadLUTLine(FileOperations::File& file, std::string& line);

// Reads three numbers at the start of `line` and stores them as entry r + n * (g + n * b) of
// `table`, as written: outputs beyond 0..1 stay (the drawing clamps after interpolating). False
// when the line does not begin with three finite numbers.
bool ParseLUTRow(const std::string& line, int r, int g, int b, int n, float* table);

// Parses a whole ".cube" text held in memory (the file reader feeds it line by line); exposed so
// that the fuzz entry can reach the parser without a file. `domainMin` and `domainMax` get the
// input domain (DOMAIN_MIN, DOMAIN_MAX; 0 and 1 when absent); `reason`, when given, why a text is
// refused.
bool ParseCubeText(const std::string& text, std::unique_ptr<float[]>& table, int& size,
                   std::array<float, 3>& domainMin, std::array<float, 3>& domainMax,
                   std::string* reason = nullptr);
