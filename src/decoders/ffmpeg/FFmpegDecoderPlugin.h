#pragma once
// The decoder plug-in of the files FFmpeg reads ("ffmpegdecoder"): videos, audio, subtitles and some
// still images. Keeps the host's settings store once the host gave one, and hands it to every
// resource it makes.

#include <memory>
#include <string>
#include <vector>

#include "src/decoders/image/IDecoderPlugin.h"

class CConfigurations;
struct PluginCreateInfo;
struct PluginHostInterface;

class FFmpegDecoderPlugin : public IDecoderPlugin {
public:
    // Four entries of types 0 to 3; the audio entry has "common audio" then "lossless audio".
    const std::vector<SupportedExtensionEntry>& GetSupportedExtensions() override;
    // A warning with the error's text and no resource when the JSON cannot be read.
    std::shared_ptr<Resource> LoadResource(const rapidjson::Value& json) override;
    // A resource that opened the file, or none.
    std::shared_ptr<Resource> OpenResource(std::string path) override;
    // The resource's own decoder; none for an empty pointer.
    std::shared_ptr<IDecoder> CreateDecoder(std::shared_ptr<Resource> resource) override;
    CConfigurations* GetStore() const { return store; }

private:
    // Asks the host while no store is kept: a host without one is asked again next time.
    void FetchStore();
    CConfigurations* store = nullptr;
};

// Sets FFmpeg's log level to errors with a callback that discards every line, then registers the
// plug-in; the address of DecoderPluginExit, or null when nothing was registered.
void* FFmpegDecoderPluginInit(const PluginHostInterface* host);
// A new plug-in object (IDecoderPlugin), or null for a host of another major version.
void* CreateFFmpegDecoderPlugin(const PluginCreateInfo* record);
