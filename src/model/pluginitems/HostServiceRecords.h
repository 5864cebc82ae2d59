#pragma once
// The records the application's host services write into memory the calling plug-in owns.

#include <cstdint>

// Folders of the text plug-in; texts in static storage, valid until the program ends.
struct StaticTextEffectInfo {
    const char* textStylesFolder = nullptr;
    // Three folders and a null terminator: the program's fonts, the system's fonts ("" when
    // missing), the user's fonts.
    const char* const* fontFolders = nullptr;
    const char* textPresetsFolder = nullptr;
    // The text plug-in looks for "/textpresets" under it only when it is not empty.
    const char* secondTextPresetsRoot = nullptr;
};

using StaticOpenImageFunction = void (*)(const char* path, int32_t* width, int32_t* height, void** pixels);
using StaticFreeImageFunction = void (*)(const void* pixels);

// The application's image reader and the function that frees what it returned.
struct StaticOpenImageFunctions {
    StaticOpenImageFunction open = nullptr;
    StaticFreeImageFunction free = nullptr;
};

// Default durations in seconds of a new image resource and of a track LUT resource.
struct ResourceDefaultDurations {
    double image = 0.0;
    double trackLut = 0.0;
};
