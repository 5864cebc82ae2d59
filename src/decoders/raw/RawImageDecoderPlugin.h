#pragma once
// The decoder plug-in of camera RAW and DNG files ("RawImageDecoder").

#include <vector>

#include "src/decoders/raw/RawImageResource.h"
#include "src/decoders/image/StillImageDecoderPlugin.h"

struct PluginCreateInfo;
struct PluginHostInterface;

class RawImageDecoderPlugin : public StillImageDecoderPlugin<RawImageResource> {
public:
    // One image entry, group "raw image", 38 extensions from ".dng" to ".rwz".
    const std::vector<SupportedExtensionEntry>& GetSupportedExtensions() override;
};

// Registers the plug-in with the host; the address of DecoderPluginExit, or null when nothing
// was registered.
void* RawImageDecoderPluginInit(const PluginHostInterface* host);
// A new plug-in object (IDecoderPlugin), or null for a host of another major version.
void* CreateRawImageDecoderPlugin(const PluginCreateInfo* record);
