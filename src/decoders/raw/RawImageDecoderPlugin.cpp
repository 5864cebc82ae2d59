/*
 * Makes camera RAW files known to a decoder host: the init function hands the host a name and a
 * factory, and the factory answers an accepted create record with a new plug-in object, whose
 * extension list tells which files it takes.
 */
#include "src/decoders/raw/RawImageDecoderPlugin.h"

#include "src/model/effectmodel/Resource.h"
#include "src/decoders/image/DecoderPluginFunctions.h"

const std::vector<SupportedExtensionEntry>& RawImageDecoderPlugin::GetSupportedExtensions() {
    // Built once and kept for the process: the host reads it when the plug-in is added.
    static const std::vector<SupportedExtensionEntry>* const list = new std::vector<SupportedExtensionEntry>{
        {kResourceImage,
         {{"raw image", {".dng", ".cr3", ".cr2", ".crw", ".nef", ".nrw", ".arq", ".arw", ".sr2", ".srf",
                         ".raf", ".rw2", ".orf", ".ori", ".pef", ".ptx", ".3fr", ".fff", ".iiq", ".cap",
                         ".eip", ".rwl", ".srw", ".erf", ".mos", ".mef", ".mrw", ".mdc", ".dcr", ".raw",
                         ".kdc", ".dcs", ".drf", ".k25", ".bay", ".pxn", ".r3d", ".rwz"}}}}};
    return *list;
}

void* RawImageDecoderPluginInit(const PluginHostInterface* host) {
    return RegisterDecoderPlugin(host, "RawImageDecoder", &CreateRawImageDecoderPlugin);
}

void* CreateRawImageDecoderPlugin(const PluginCreateInfo* record) {
    if (!IsSupportedCreateRecord(record)) return nullptr;
    // The cast to IDecoderPlugin comes before the conversion to void*, so the pointer holds the
    // address of that base part and can be cast back to it.
    return static_cast<IDecoderPlugin*>(new RawImageDecoderPlugin());
}
