#pragma once
// Small concrete effects, resources and blocks for the effect model tests: a picture effect with
// an int (file time), a float (block time), a bool enable switch and a string (time mode 2), an
// effect resource that makes it, a media resource with streams, and a block holding attributes.

#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/SettingGroup.h"
#include "src/model/effectmodel/TextStream.h"
#include "src/gl/frames/VideoBlockEffect.h"
#include "src/model/effectmodel/VideoEffectResource.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/model/effectmodel/Attribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/foundation/utils/EventManagerSender.h"

namespace effecttest {

struct EffectOptions {
    bool withGroup = false;  // an exclusive "Pattern" group: None, level, amount, label
    bool withEnable = true;  // an EffectSetting<bool> enable switch
    bool failFilter = false;
};

class TestEffectResource;

class TestEffect : public VideoBlockEffect {
public:
    TestEffect(std::shared_ptr<Resource> resource, Effect* parent, const EffectOptions& options);

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&,
                const std::shared_ptr<VideoFrame>&) override {
        return !options.failFilter;
    }

    std::shared_ptr<EffectSetting<int>> Level() { return GetSetting<int>(levelIndex); }
    std::shared_ptr<EffectSetting<float>> Amount() { return GetSetting<float>(amountIndex); }
    std::shared_ptr<EffectSetting<std::string>> Label() { return GetSetting<std::string>(labelIndex); }

    EffectOptions options;
    uint8_t levelIndex = 0;
    uint8_t amountIndex = 0;
    uint8_t labelIndex = 0;
};

// Makes TestEffects; its `children` become the allowed child resources of each effect it makes.
class TestEffectResource : public VideoEffectResource {
public:
    explicit TestEffectResource(std::string uuid, EffectOptions options = {});

    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
    // A detached effect (no block needed).
    std::shared_ptr<TestEffect> Make(Effect* parent = nullptr);

    EffectOptions options;
    std::vector<std::shared_ptr<Resource>> children;
    int created = 0;
};

class TestVideoStream : public VideoStream {
public:
    TestVideoStream(int index, bool cover) {
        this->index = index;
        coverArt = cover;
    }
    bool IsDecoderStream() override { return true; }
};

// A resource with streams of its own; not a picture effect's resource, so no attribute adds it.
class MediaResource : public EffectResource {
public:
    explicit MediaResource(std::string uuid) { this->uuid = std::move(uuid); }
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration>) override { return nullptr; }
    std::vector<std::shared_ptr<Stream>> GetStreams() override { return streams; }
    std::vector<std::shared_ptr<Stream>> streams;
};

// A real static block of one second around the attributes, whose event manager records every
// event it is sent.
class TestBlock : public BlockAttribute {
public:
    explicit TestBlock(const AttributeList& attributes = {});
    TestBlock(std::shared_ptr<EventManagerSender> events, const AttributeList& attributes);
    ~TestBlock() override;

    std::shared_ptr<EventManagerSender> events;
    std::vector<std::shared_ptr<EventParams>> received;
};

}  // namespace effecttest
