#include "src/decoders/opencv/OpenCVDecoderPlugin.h"

#include "src/model/effectmodel/Resource.h"
#include "src/decoders/image/DecoderPluginFunctions.h"

const std::vector<SupportedExtensionEntry>& OpenCVDecoderPlugin::GetSupportedExtensions() {
    // Built once and kept for the process: the host reads it when the plug-in is added. ".jfif" is
    // a JPEG's other name: libjpeg decodes it here, ahead of FFmpeg, which also lists it.
    static const std::vector<SupportedExtensionEntry>* const list = new std::vector<SupportedExtensionEntry>{
        {kResourceImage,
         {{"common image",
           {".jpg", ".jpeg", ".jp2", ".j2k", ".jpf", ".jpm", ".jpg2", ".j2c", ".jpc", ".jpx", ".mj2", ".bmp",
            ".png", ".tif", ".tiff", ".webp", ".jfif"}}}}};
    return *list;
}

void* OpenCVDecoderPluginInit(const PluginHostInterface* host) {
    return RegisterDecoderPlugin(host, "opencvdecoder", &CreateOpenCVDecoderPlugin);
}

void* CreateOpenCVDecoderPlugin(const PluginCreateInfo* record) {
    if (!IsSupportedCreateRecord(record)) return nullptr;
    return static_cast<IDecoderPlugin*>(new OpenCVDecoderPlugin());
}
