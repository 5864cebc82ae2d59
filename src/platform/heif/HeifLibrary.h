#pragma once
// libheif (and the codec libraries it brings: x265, aom, dav1d, de265) loaded on its first use
// instead of with the program: only HEIC and AVIF pictures need it, and its loading would otherwise
// come before the first window. This library defines, under their own names and with libheif's own
// declarations, the libheif functions the product calls; the first call of any of them loads the
// library by the absolute path found at configure time, and every call goes on to libheif's
// function.
//
// When the library cannot be loaded, nothing crashes: the functions give libheif's own kind of
// failure (a null pointer, an error with the reason, zero) and the HEIC decoder logs Error().

#include <string>

class HeifLibrary {
public:
    // Loads the library and finds every function, once per process (later calls only answer);
    // false when the library or a function is missing. The library stays loaded until the process
    // ends, as if linked.
    static bool Load();
    // Loads as Load does; why it failed ("the HEIF library could not be loaded: ", the file and the
    // loader's text), or empty.
    static std::string Error();
    // Whether libheif is in this process (loaded by Load or by anything else).
    static bool Loaded();
};
