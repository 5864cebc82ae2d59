#pragma once
// The decoder plug-in of HEIC files ("HEICDecoder").

#include <vector>

#include "common/ImageDecoder/HEICDecoder/HEICResource.h"
#include "common/ImageDecoder/StillImageDecoderPlugin.h"

struct PluginCreateInfo;
struct PluginHostInterface;

class HEICDecoderPlugin : public StillImageDecoderPlugin<HEICResource> {
public:
    // One image entry, group "heic", ".heic".
    const std::vector<SupportedExtensionEntry>& GetSupportedExtensions() override;
};

// Registers the plug-in with the host; the address of DecoderPluginExit, or null when nothing
// was registered.
void* HEICDecoderPluginInit(const PluginHostInterface* host);
// A new plug-in object (IDecoderPlugin), or null for a host of another major version.
void* CreateHEICDecoderPlugin(const PluginCreateInfo* record);
