#pragma once
// Text helpers used across the system. Every string holds UTF-8; UTF-16 text (std::u16string)
// exists only where an interface asks for it.

#include <cstdarg>
#include <string>
#include <vector>

// UTF-8 up to the first zero byte to UTF-16; each maximal invalid sequence becomes U+FFFD.
std::u16string Utf8ToWide(const std::string& text);
// Every unit of the UTF-16 text (zero units included) to UTF-8; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(const std::u16string& text);
// Text of the C runtime or the standard library, up to its first zero byte, to UTF-8. Such text is
// UTF-8 here already; bytes that are not valid UTF-8 are read as Windows-1252, the ANSI code page of
// the messages the original platform produced.
std::string AnsiToUtf8(const std::string& text);

// A new random GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string CreateGuidString();

// Joins two path parts with one "/" (either slash accepted), then writes the separator for "/".
std::string JoinPath(std::string head, std::string tail, const std::string& separator = "/");

// Replaces every occurrence of `pattern`, searching again from the start of each replacement.
// `pattern` must not be empty and `replacement` must not contain it.
void ReplaceAll(const std::string& pattern, const std::string& replacement, std::string& target);
void ReplaceChar(char from, char to, std::string& text);
void ReplaceCharW(char16_t from, char16_t to, std::u16string& text);

// Appends the pieces of `text` split on `delimiter`, the last even when empty; nothing for an empty
// text or delimiter.
void SplitString(const std::string& text, const std::string& delimiter, std::vector<std::string>& out);

// ASCII A-Z to a-z; every other byte unchanged.
std::string ToLower(const std::string& text);

// printf into a string of any length; a format error gives an empty string.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
