#pragma once
// How the loaders find the decoder plug-ins for a file extension (without the dot). The data root
// passes its plug-in manager's (DataRootDecoderLookup in src/host/plugins/CNuvrelData.h); tests and the
// ThreadSanitizer build pass their own.

#include <functional>
#include <string>
#include <vector>

class IDecoderPlugin;

using DecoderLookup = std::function<std::vector<IDecoderPlugin*>(const std::string& extension)>;
