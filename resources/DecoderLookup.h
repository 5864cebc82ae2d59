#pragma once
// How the loaders find the decoder plug-ins for a file extension (without the dot): by default
// through the process's data root; tests and the ThreadSanitizer build pass their own.

#include <functional>
#include <string>
#include <vector>

class IDecoderPlugin;

using DecoderLookup = std::function<std::vector<IDecoderPlugin*>(const std::string& extension)>;

// The decoders registered with the data root's plug-in manager.
DecoderLookup DataRootDecoderLookup();
