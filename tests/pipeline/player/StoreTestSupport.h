/*
 * Fakes that let tests drive effect chains and settings without real media or models. A
 * FileResource carries a path, a ChainAttribute hands a ready list of effects to the
 * MediaAttribute base, and the effects either refuse to filter or do simple pixel work on CVFrame
 * mats. InvertAIEffect and DoubleEffect read the first input, put a new mat into the output frame
 * and count the call, so a test can tell a fresh run from a skipped one. Settings() registers its
 * host table on first use and returns the same store from then on, so edits made by one test stay
 * visible to later ones in the process.
 */
#pragma once
// Stand-ins for the store's tests: a file resource, an attribute over a fixed chain, a plain effect
// whose JSON the test changes, an AI effect, and a host whose settings store the test edits.

#include <filesystem>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/Resource.h"
#include "src/ai/effects/VideoAIEffect.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/foundation/utils/JsonConfigurations.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace storetest {

// Reports video and nothing else, yet its stream, block, decoder and image getters all return
// null, so it suits only code that needs the path and the type flags.
class FileResource : public Resource {
public:
    // Only records the path; the file is not opened, so a path that doesn't exist succeeds too.
    bool Load(const std::string& file) override {
        SetPath(file);
        return true;
    }
    bool IsCompatibleWith(const std::shared_ptr<Resource>&) override { return false; }
    bool HasVideo() override { return true; }
    bool HasAudio() override { return false; }
    bool HasText() override { return false; }
    bool IsLut() override { return false; }
    std::shared_ptr<VideoStream> GetVideoStream() override { return {}; }
    std::shared_ptr<AudioStream> GetAudioStream() override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultVideoBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultAudioBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultTextBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<BlockAttribute> CreateDefaultEffectBlock(std::shared_ptr<void>) override { return {}; }
    std::shared_ptr<FileHandle> CreateFileHandle(int32_t) override { return {}; }
    std::shared_ptr<IDecoder> CreateDecoder() override { return {}; }
    std::shared_ptr<HostImage> CreateHostImage(std::shared_ptr<HostImage>) override { return {}; }
    void OnHostImageUpdated(const std::shared_ptr<HostImage>&) override {}
};

class ChainAttribute final : public MediaAttribute {
public:
    explicit ChainAttribute(const EffectList& effects) : MediaAttribute(nullptr, nullptr, effects, nullptr) {}
    std::shared_ptr<MediaAttribute> Clone(BlockAttribute*) override { return nullptr; }
    bool CanAddEffect(const std::shared_ptr<Resource>&) override { return false; }
};

// An effect whose settings are one number the test changes.
class ValueEffect : public Effect {
public:
    // The cast gives the null a type, which selects the constructor taking a MediaAttribute
    // pointer.
    explicit ValueEffect(int value) : Effect(nullptr, static_cast<MediaAttribute*>(nullptr)), value(value) {}
    int value;
    // Adds the number to the base's JSON, reading it on each call, so a changed value shows in the
    // next serialization. The member is allocated from the given document, which must outlive the
    // result.
    rapidjson::Value Serialize(rapidjson::Document& document) override {
        rapidjson::Value json = Effect::Serialize(document);
        json.AddMember("value", value, document.GetAllocator());
        return json;
    }
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&, const std::shared_ptr<VideoFrame>&) override {
        return false;
    }
};

class PlainAIEffect : public VideoAIEffect {
public:
    PlainAIEffect() : VideoAIEffect(nullptr, static_cast<Effect*>(nullptr)) {}
    std::shared_ptr<Effect> Clone(Effect*) override { return nullptr; }
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>&, const std::shared_ptr<VideoFrame>&) override {
        return false;
    }
    const std::string& GetCategory() override {
        // Static because the method returns a reference, which must stay valid after the call.
        static const std::string name = "plain";
        return name;
    }
    RefreshInformation GetRefreshInformation(const PairF&) override { return {}; }
    std::vector<Operation> CurrentOperations(int, const DeviceMemoryInfo&, PairF) override { return {}; }
    bool SetModels(std::vector<Operation>) override { return false; }
    void ReleaseModels() override {}
    // Ready from the start, although SetModels refuses every list, so no model has to be loaded
    // before filter is called.
    bool IsModelsReady() override { return true; }
};

// Deterministic stand-ins for the chain: an AI effect that inverts its input (or fails with a
// message), and a plain effect that doubles the size; both count their runs.
class InvertAIEffect : public PlainAIEffect {
public:
    int runs = 0;
    bool fail = false;
    // The quality flag of the last render record it was given (-1: none was a render record).
    int lastQuality = -1;
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override {
        // Counted before any exit, so failed runs are included.
        ++runs;
        auto render = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
        lastQuality = render ? render->quality : -1;
        if (fail) {
            mLastError = "model missing";
            return false;
        }
        auto in = std::dynamic_pointer_cast<CVFrame>(inputs.at(0));
        auto out = std::dynamic_pointer_cast<CVFrame>(output);
        if (!in || !in->HasMat() || !out) return false;
        // A new mat keeps the input's pixels intact. Every channel is inverted: in 8-bit data 200
        // becomes 55, and an alpha channel would flip as well.
        auto mat = std::make_shared<cv::Mat>();
        cv::bitwise_not(*in->GetMat(), *mat);
        out->SetMat(mat);
        return true;
    }
};

class DoubleEffect : public ValueEffect {
public:
    // The 2 only feeds the serialized JSON; filter has its own fixed factors, so changing value
    // alters the settings but not the picture.
    DoubleEffect() : ValueEffect(2) {}
    int runs = 0;
    bool filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override {
        ++runs;
        auto in = std::dynamic_pointer_cast<CVFrame>(inputs.at(0));
        auto out = std::dynamic_pointer_cast<CVFrame>(output);
        if (!in || !in->HasMat() || !out) return false;
        auto mat = std::make_shared<cv::Mat>();
        // The empty size makes resize use the two factors: 320x180 becomes 640x360.
        // Nearest-neighbour turns each pixel into a 2x2 block without blending new colours.
        cv::resize(*in->GetMat(), *mat, cv::Size(), 2.0, 2.0, cv::INTER_NEAREST);
        out->SetMat(mat);
        return true;
    }
};

// The process's settings store, reached through the media host table (first table wins, so one
// table serves every test of the process).
inline CJsonConfigurations& Settings() {
    static const std::shared_ptr<CJsonConfigurations> store = [] {
        auto made = CJsonConfigurations::Create();
        made->Load((std::filesystem::temp_directory_path() / "pm-store-test-missing" / "config.json").string());
        // Static because its address is handed out below and must outlive this initializer.
        static PluginHostInterface table;
        table.major = 1;
        table.host = made.get();
        table.InvokeService = [](const char* name, void* param, void* host) -> int32_t {
            // Other service names get -1 and leave param untouched. The lambda captures nothing,
            // so the store arrives through the host argument, and the caller receives a plain
            // pointer without ownership.
            if (std::string(name) != "GetConfiguration") return -1;
            *static_cast<void**>(param) = host;
            return 0;
        };
        SetMediaHostInterface(&table);
        return made;
    }();
    return *store;
}

}  // namespace storetest
