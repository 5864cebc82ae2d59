#pragma once
// A resource that stands for a file that is not there: it carries only its resource type, so a
// block whose file went missing still says what kind of source it had. It has no streams, blocks,
// file handles, decoder or picture, opens nothing and is not a media source. A media resource of
// the same type accepts it as the same resource.

#include <memory>

#include "src/model/effectmodel/Resource.h"

class InvalidResource : public Resource {
public:
    explicit InvalidResource(ResourceType resourceType);
    ~InvalidResource() override;

    bool Load(const std::string& path) override;
    // Another invalid resource of the same type.
    bool IsCompatibleWith(const std::shared_ptr<Resource>& other) override;
    bool HasVideo() override { return false; }
    bool HasAudio() override { return false; }
    bool HasText() override { return false; }
    bool IsLut() override { return false; }
    std::shared_ptr<VideoStream> GetVideoStream() override;
    std::shared_ptr<AudioStream> GetAudioStream() override;
    std::shared_ptr<BlockAttribute> CreateDefaultVideoBlock(std::shared_ptr<void> context) override;
    std::shared_ptr<BlockAttribute> CreateDefaultAudioBlock(std::shared_ptr<void> context) override;
    std::shared_ptr<BlockAttribute> CreateDefaultTextBlock(std::shared_ptr<void> context) override;
    std::shared_ptr<BlockAttribute> CreateDefaultEffectBlock(std::shared_ptr<void> context) override;
    std::shared_ptr<FileHandle> CreateFileHandle(int32_t streamIndex) override;
    std::shared_ptr<IDecoder> CreateDecoder() override;
    std::shared_ptr<HostImage> CreateHostImage(std::shared_ptr<HostImage> current) override;
    void OnHostImageUpdated(const std::shared_ptr<HostImage>& image) override;
};
