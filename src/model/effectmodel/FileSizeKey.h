#pragma once
// The key under which data derived from a file is cached: it changes when the file's size does.

#include <string>

// The upper-case MD5 hex of "<path>_<size in bytes>". The path is hashed with "\" read as "/" and its
// letter case kept, since names differing only in case are different files here. Throws
// StdErrorCodeException when the file's size cannot be read.
std::string MakeFileSizeKey(const std::string& path);
