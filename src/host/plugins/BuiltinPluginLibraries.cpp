#include "src/host/plugins/BuiltinPluginLibraries.h"

#include "src/host/plugins/BuiltinEffectMakers.h"

#include "src/decoders/ffmpeg/FFmpegDecoderPlugin.h"
#include "src/decoders/heic/HEICDecoderPlugin.h"
#include "src/decoders/opencv/OpenCVDecoderPlugin.h"
#include "src/decoders/raw/RawImageDecoderPlugin.h"
#include "src/effects/titles/plugin/BuildinTextPlugin.h"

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
