#pragma once
// Checks of names read from style and preset files before they are joined to a folder.

#include <string>

// A name without folder parts: not empty, not "." or "..", no "/" or "\", no NUL.
bool IsPlainFileName(const std::string& name);
// The extension of a file name: 1 to 8 letters or digits after the last '.', else empty.
std::string SafeExtension(const std::string& fileName);
// The part after the last '/' once backslashes are turned into '/'.
std::string BareFileName(const std::string& path);
