#include "plugins/BuiltinPluginLibraries.h"

#include "plugins/BuiltinEffectMakers.h"

#include "Decoder/FFmpegDecoder/FFmpegDecoderPlugin.h"
#include "common/ImageDecoder/HEICDecoder/HEICDecoderPlugin.h"
#include "common/ImageDecoder/OpenCVDecoder/OpenCVDecoderPlugin.h"
#include "common/ImageDecoder/RawImageDecoder/RawImageDecoderPlugin.h"
#include "pluginbase/effects/titles/plugin/BuildinTextPlugin.h"

// Each built-in plug-in adds its line here with its init function, declared beside it.
// Decoders are tried in this order: the still-image decoders ahead of FFmpeg, which opens many of
// the same extensions (".avif" among them, without its alpha) and is the next choice when they
// refuse a file.
std::vector<StaticPluginLibrary> BuiltinPluginLibraries() {
    // The media resources these libraries open build their default effect chains from these makers.
    RegisterBuiltinEffectMakers();
    return {
        {"RawImageDecoderPlugin", "Raw Image Decoder", StaticPluginLibrary::Decoder,
         RawImageDecoderPluginInit},
        {"OpenCVDecoderPlugin", "OpenCV Decoder", StaticPluginLibrary::Decoder, OpenCVDecoderPluginInit},
        {"InitHEICDecoderPlugin", "HEIC Decoder", StaticPluginLibrary::Decoder, HEICDecoderPluginInit},
        {"FFmpegDecoderPlugin", "FFmpeg Decoder", StaticPluginLibrary::Decoder, FFmpegDecoderPluginInit},
        {"BuildinTextPlugin", "Buildin Text", StaticPluginLibrary::Text, BuildinTextPluginInit},
    };
}
