#pragma once
// Small text functions of model names and tables.

#include <string>

// Reads a size suffix "<digits>x<digits>" from the last "_" piece of a model name. Both outputs
// start at 0; false when there is no such suffix (or its numbers do not fit an int).
bool ParseSizeSuffix(const std::string& text, int& width, int& height);
bool HasSizeSuffix(const std::string& text);

// Decimal text of a number.
std::string IntToString(int value);
// The decimal number at the start of the text (leading blanks skipped); 0 when none can be read.
int StringToInt(const std::string& text);

// A copy of `text` with every occurrence of `pattern` replaced, scanning on after each inserted
// replacement; an empty pattern gives an empty text.
std::string ReplaceAllCopy(const std::string& text, const std::string& pattern,
                           const std::string& replacement);
