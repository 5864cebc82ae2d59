/*
 * Connects FFmpeg media files to the host's plug-in interface. FFmpegDecoderPluginInit quiets
 * FFmpeg's log and registers the factory function; the object that function creates lists its file
 * extensions and makes resources from saved JSON or from a path. Both ways fetch the settings
 * store first and give it to the resource before it reads anything, and decoders then come from
 * the resource itself.
 */
#include "src/decoders/ffmpeg/FFmpegDecoderPlugin.h"

#include <cstdarg>
#include <exception>

extern "C" {
#include <libavutil/log.h>
}

#include "src/decoders/ffmpeg/FFmpegResource.h"
#include "src/model/effectmodel/Resource.h"
#include "src/decoders/image/DecoderPluginFunctions.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/foundation/utils/Logging.h"

namespace {

void DiscardLog(void* /*object*/, int /*level*/, const char* /*format*/, va_list /*arguments*/) {}

}  // namespace

const std::vector<SupportedExtensionEntry>& FFmpegDecoderPlugin::GetSupportedExtensions() {
    // Built once and kept for the process: the host reads it when the plug-in is added.
    static const std::vector<SupportedExtensionEntry>* const list = new std::vector<SupportedExtensionEntry>{
        {kResourceVideo,
         {{"common video", {".avi", ".flv", ".mp4", ".mkv", ".mov", ".webm", ".ts", ".m2ts", ".mts"}}}},
        {kResourceAudio,
         {{"common audio", {".mp3", ".aac", ".m4a", ".ogg"}}, {"lossless audio", {".ape", ".flac", ".wav", ".wma"}}}},
        {kResourceImage,
         {{"common image", {".png", ".jpg", ".jpeg", ".webp", ".tif", ".tiff", ".dng", ".avif", ".jfif"}}}},
        {kResourceText, {{"subtitle", {".srt", ".ass", ".lrc", ".webtt"}}}}};
    return *list;
}

void FFmpegDecoderPlugin::FetchStore() {
    if (store) return;
    void* answer = nullptr;
    InvokeMediaHostService("GetConfiguration", &answer);
    store = static_cast<CConfigurations*>(answer);
}

// No exception from reading the JSON leaves this method: one derived from std::exception is
// logged, another kind ends silently, and both return no resource.
std::shared_ptr<Resource> FFmpegDecoderPlugin::LoadResource(const rapidjson::Value& json) {
    FetchStore();
    try {
        auto resource = std::make_shared<FFmpegResource>();
        resource->SetConfigurations(store);
        resource->Unserialize(json);
        return resource;
    } catch (const std::exception& e) {
        LOG_WARN("%s", e.what());
    } catch (...) {
    }
    return {};
}

// Only a failed Load is turned into an empty result here; an exception from it passes on to the
// caller.
std::shared_ptr<Resource> FFmpegDecoderPlugin::OpenResource(std::string path) {
    FetchStore();
    auto resource = std::make_shared<FFmpegResource>();
    resource->SetConfigurations(store);
    if (!resource->Load(path)) return {};
    return resource;
}

std::shared_ptr<IDecoder> FFmpegDecoderPlugin::CreateDecoder(std::shared_ptr<Resource> resource) {
    if (!resource) return {};
    return resource->CreateDecoder();
}

void* FFmpegDecoderPluginInit(const PluginHostInterface* host) {
    // Kept and applied when FFmpeg is loaded, on the first media file: these do not load it.
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(&DiscardLog);
    return RegisterDecoderPlugin(host, "ffmpegdecoder", &CreateFFmpegDecoderPlugin);
}

void* CreateFFmpegDecoderPlugin(const PluginCreateInfo* record) {
    if (!IsSupportedCreateRecord(record)) return nullptr;
    // The pointer travels as void*, which keeps no type, so it is converted to IDecoderPlugin*
    // first: the receiver must cast back to exactly that type.
    return static_cast<IDecoderPlugin*>(new FFmpegDecoderPlugin());
}
