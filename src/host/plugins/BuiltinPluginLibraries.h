#pragma once
// One plug-in library compiled into the program: the name it is initialised under, the name shown
// when it fails, whether it is a decoder or the text plug-in, and its init function.

#include <string>
#include <vector>

#include "src/model/pluginitems/PluginRegistration.h"

struct StaticPluginLibrary {
    enum Kind { Decoder, Text };

    std::string name;         // "OpenCVDecoderPlugin"
    std::string displayName;  // "OpenCV Decoder"
    Kind kind = Decoder;
    PluginInitFunction init = nullptr;
};

// The libraries built into this program, decoders in the order they are tried (RAW, OpenCV,
// FFmpeg, HEIC), then the text plug-in.
std::vector<StaticPluginLibrary> BuiltinPluginLibraries();
