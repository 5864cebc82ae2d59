#pragma once
// MD5 digests (RFC 1321) for file and download checks, in upper-case hexadecimal.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

std::array<uint8_t, 16> Md5Digest(const void* data, size_t length);
// Writes the 32 upper-case hexadecimal characters of the digest and a zero byte into the 33-byte
// buffer `out`; a null `out` does nothing.
void Md5HexUpper(const void* data, size_t length, char* out);
// The same as a string.
std::string Md5HexUpper(const void* data, size_t length);
// Md5HexUpper of the zero-terminated text, without its terminator.
void Md5HexUpperString(const char* text, char* out);
