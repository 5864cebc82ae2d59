#pragma once
// Small concrete effects, resources and blocks for the effect model tests: a picture effect with
// an int (file time), a float (block time), a bool enable switch and a string (time mode 2), an
// effect resource that makes it, a media resource with streams, and a block holding attributes.

#include <memory>
#include <string>
#include <vector>

#include "Decoder/Effect.h"
#include "Decoder/MediaAttribute.h"
#include "Decoder/SettingGroup.h"
#include "Decoder/TextStream.h"
#include "Decoder/VideoBlockEffect.h"
#include "Decoder/VideoEffectResource.h"
#include "Decoder/VideoStream.h"
#include "pluginbase/Attribute/BlockAttribute.h"
#include "pluginbase/Attribute/BlockDuration.h"
#include "pluginbase/Attribute/EffectSetting.h"
#include "utils/EventManagerSender.h"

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

    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Unserialize(const rapidjson::Value&) override { return true; }
    std::shared_ptr<Effect> CreateEffect(const std::shared_ptr<BlockDuration>& duration) override;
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

class MediaResource : public Resource {
public:
    explicit MediaResource(std::string uuid) { this->uuid = std::move(uuid); }
    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Unserialize(const rapidjson::Value&) override { return true; }
    std::vector<std::shared_ptr<Stream>> GetStreams() override { return streams; }
    std::vector<std::shared_ptr<Stream>> streams;
};

class TestBlockDuration : public BlockDuration {
public:
    TimeKey GetPlayDuration() override { return TimeKey(1000.0); }
    bool HasCurveSpeed() override { return false; }
    bool IsCurveSpeedReversed() override { return false; }
    TimeKey SettingTimeToBlockTime(const TimeKey& time, const std::shared_ptr<EffectSettingBase>&) override {
        return time;
    }
    TimeKey BlockTimeToSettingTime(const TimeKey& time, const std::shared_ptr<EffectSettingBase>&) override {
        return time;
    }
};

// A block holding media attributes, with its own duration and event manager; it records events.
class TestBlock : public BlockAttribute {
public:
    TestBlock();
    ~TestBlock() override;

    std::shared_ptr<BlockDuration> GetBlockDuration() override { return duration; }
    std::shared_ptr<MediaAttribute> GetAttribute(const std::string& id) override;
    std::shared_ptr<EventManagerSender> GetEventManager() override { return events; }
    void Attach(const std::shared_ptr<MediaAttribute>& attribute);

    std::shared_ptr<BlockDuration> duration = std::make_shared<TestBlockDuration>();
    std::shared_ptr<EventManagerSender> events = std::make_shared<EventManagerSender>();
    std::vector<std::shared_ptr<MediaAttribute>> attributes;
    std::vector<std::shared_ptr<EventParams>> received;
};

}  // namespace effecttest
