#pragma once
// The decoder plug-in of the common image files ("opencvdecoder", the host's default decoder).

#include <vector>

#include "src/decoders/opencv/OpenCVResource.h"
#include "src/decoders/image/StillImageDecoderPlugin.h"

struct PluginCreateInfo;
struct PluginHostInterface;

class OpenCVDecoderPlugin : public StillImageDecoderPlugin<OpenCVResource> {
public:
    // One image entry, group "common image", 16 extensions.
    const std::vector<SupportedExtensionEntry>& GetSupportedExtensions() override;
};

// Registers the plug-in with the host; the address of DecoderPluginExit, or null when nothing
// was registered.
void* OpenCVDecoderPluginInit(const PluginHostInterface* host);
// A new plug-in object (IDecoderPlugin), or null for a host of another major version.
void* CreateOpenCVDecoderPlugin(const PluginCreateInfo* record);
