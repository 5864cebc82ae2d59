#pragma once
// The decoder plug-in of HEIC and AVIF files ("HEICDecoder"). libheif decodes AVIF with its alpha
// item, which the FFmpeg plug-in (the next choice for ".avif") leaves out.

#include <vector>

#include "src/decoders/heic/HEICResource.h"
#include "src/decoders/image/StillImageDecoderPlugin.h"

struct PluginCreateInfo;
struct PluginHostInterface;

class HEICDecoderPlugin : public StillImageDecoderPlugin<HEICResource> {
public:
    // One image entry, group "heic", ".heic" and ".avif".
    const std::vector<SupportedExtensionEntry>& GetSupportedExtensions() override;
};

// Registers the plug-in with the host; the address of DecoderPluginExit, or null when nothing
// was registered.
void* HEICDecoderPluginInit(const PluginHostInterface* host);
// A new plug-in object (IDecoderPlugin), or null for a host of another major version.
void* CreateHEICDecoderPlugin(const PluginCreateInfo* record);
