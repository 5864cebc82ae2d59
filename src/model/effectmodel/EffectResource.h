#pragma once
// A resource that stands for one kind of effect rather than a file: it makes the effects of its
// kind. It has no streams, blocks, file handles or decoder, is not stored in resource lists (its JSON
// form is null) and is not a media source.
//
// For an effect author: `CreateEffect` is the one REQUIRED entry point; every Resource entry point
// is answered here for an effect kind (no streams, blocks or decoder). A resource with no data of its
// own can be src/effects/geometry/BlockEffectResource.h instead of a class of its own.

#include <memory>

#include "src/model/effectmodel/Resource.h"

class BlockDuration;
class Effect;

class EffectResource : public Resource {
public:
    EffectResource();
    ~EffectResource() override;

    // REQUIRED: a new effect of this kind for the block whose duration is given. The effect holds a
    // shared pointer to this resource, so the resource must be owned by one (else std::bad_weak_ptr).
    virtual std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) = 0;

    // Optional below: the answers of a resource that is not a media file.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    bool Unserialize(const rapidjson::Value& value) override;
    bool Load(const std::string& path) override;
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
