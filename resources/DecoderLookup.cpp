/*
 * Wraps GetDecodersForExtension in a callable that asks anew on each call.
 */
#include "resources/DecoderLookup.h"

#include "plugins/CNuvrelData.h"

DecoderLookup DataRootDecoderLookup() {
    return [](const std::string& extension) { return GetDecodersForExtension(extension); };
}
