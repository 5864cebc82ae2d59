#pragma once
// Base64 with the standard alphabet and "=" padding (RFC 4648, section 4).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::string Base64Encode(const void* data, size_t length);
// Decodes from the start up to the first character outside the alphabet ("=" included) and ignores the
// rest; a last group of 2 or 3 characters gives 1 or 2 bytes, a single one nothing. Never fails.
std::vector<uint8_t> Base64Decode(const std::string& text);
