#include "src/decoders/heic/HEICDecoderPlugin.h"

#include "src/model/effectmodel/Resource.h"
#include "src/decoders/image/DecoderPluginFunctions.h"

const std::vector<SupportedExtensionEntry>& HEICDecoderPlugin::GetSupportedExtensions() {
    // Built once and kept for the process: the host reads it when the plug-in is added.
    static const std::vector<SupportedExtensionEntry>* const list =
        new std::vector<SupportedExtensionEntry>{{kResourceImage, {{"heic", {".heic", ".avif"}}}}};
    return *list;
}

void* HEICDecoderPluginInit(const PluginHostInterface* host) {
    return RegisterDecoderPlugin(host, "HEICDecoder", &CreateHEICDecoderPlugin);
}

void* CreateHEICDecoderPlugin(const PluginCreateInfo* record) {
    if (!IsSupportedCreateRecord(record)) return nullptr;
    return static_cast<IDecoderPlugin*>(new HEICDecoderPlugin());
}
