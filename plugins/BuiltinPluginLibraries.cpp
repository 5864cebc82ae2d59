#include "plugins/BuiltinPluginLibraries.h"

#include "Decoder/FFmpegDecoder/FFmpegDecoderPlugin.h"
#include "common/ImageDecoder/HEICDecoder/HEICDecoderPlugin.h"
#include "common/ImageDecoder/OpenCVDecoder/OpenCVDecoderPlugin.h"
#include "common/ImageDecoder/RawImageDecoder/RawImageDecoderPlugin.h"
#include "text/plugin/BuildinTextPlugin.h"

// Each built-in plug-in adds its line here with its init function, declared beside it.
// Decoders are tried in this order: the still-image decoders ahead of FFmpeg, which opens many of
// the same extensions and is the next choice when they refuse a file.
std::vector<StaticPluginLibrary> BuiltinPluginLibraries() {
    return {
        {"RawImageDecoderPlugin", "Raw Image Decoder", StaticPluginLibrary::Decoder,
         RawImageDecoderPluginInit},
        {"OpenCVDecoderPlugin", "OpenCV Decoder", StaticPluginLibrary::Decoder, OpenCVDecoderPluginInit},
        {"FFmpegDecoderPlugin", "FFmpeg Decoder", StaticPluginLibrary::Decoder, FFmpegDecoderPluginInit},
        {"InitHEICDecoderPlugin", "HEIC Decoder", StaticPluginLibrary::Decoder, HEICDecoderPluginInit},
        {"BuildinTextPlugin", "Buildin Text", StaticPluginLibrary::Text, BuildinTextPluginInit},
    };
}
