// Every bounded number of the block chain's effects, written far outside its range into a project
// file, reads back inside the range (or as the setting's own default where that is a mark outside
// it). The ranges are the ones each effect declares for its settings.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/EffectResource.h"
#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/effects/look/Background/BlockBGPResource.h"
#include "src/effects/geometry/Blender/BlenderResource.h"
#include "src/effects/geometry/Cropper/CropperResource.h"
#include "src/effects/look/DenoiseAI/DenoiseAIResource.h"
#include "src/effects/lut/LUTResource.h"
#include "src/effects/geometry/LensCorrection/LensCorrectionResource.h"
#include "src/effects/geometry/Scaler/ScalerResource.h"
#include "src/effects/look/Sharpen/SharpenResource.h"
#include "src/effects/geometry/Stabilization/StabilizationResource.h"
#include "src/effects/geometry/Transformer/TransformerResource.h"
#include "src/effects/look/VideoSettings/VideoSettingsResource.h"
#include "src/effects/look/Vignetter/VignetterResource.h"

namespace {

// The number a constant setting's JSON holds, wherever its level puts it; null for other values.
rapidjson::Value* ConstantNumber(rapidjson::Value& setting) {
    // The number may stand directly under constantValue or one level down, inside a nested
    // EffectSetting object. The direct place is tried first, and any other shape leaves the
    // pointer null.
    rapidjson::Value* constant = nullptr;
    if (setting.IsObject() && setting.HasMember("constantValue")) {
        constant = &setting["constantValue"];
    } else if (setting.IsObject() && setting.HasMember("EffectSetting") &&
               setting["EffectSetting"].IsObject() && setting["EffectSetting"].HasMember("constantValue")) {
        constant = &setting["EffectSetting"]["constantValue"];
    }
    // A constantValue that is a boolean, string, array or object also answers null, so the caller
    // leaves such a setting as it was written. The pointer leads into the caller's document, so a
    // change through it alters that document.
    return constant && constant->IsNumber() ? constant : nullptr;
}

// For a setting of T: true, with `inside` telling whether its value lies in its range (always so
// without bounds) or is its default.
template <typename T>
bool Check(const std::shared_ptr<EffectSettingBase>& base, bool& inside, std::string& shown) {
    // The cast succeeds only for a setting that holds T. Otherwise the false answer lets the
    // caller try its next type, with inside and shown left untouched.
    auto typed = std::dynamic_pointer_cast<EffectSetting<T>>(base);
    if (!typed) return false;
    const T value = typed->GetValue(TimeKey(0.0));
    inside = typed->IsInRange(value) || value == typed->GetDefaultValue();
    // ValueKey and Angle keep their number in a member, while std::to_string takes plain
    // arithmetic types. The branches have to be if constexpr, because with an ordinary if every
    // branch would have to compile for every T.
    if constexpr (std::is_same_v<T, ValueKey>) {
        shown = std::to_string(value.value);
    } else if constexpr (std::is_same_v<T, Angle>) {
        shown = std::to_string(value.degrees);
    } else {
        shown = std::to_string(value);
    }
    return true;
}

// Pairs the label used in failure messages with a factory. The resource comes in a shared_ptr
// because CreateEffect may need an owner: ScalerResource, for one, throws std::bad_weak_ptr
// without it.
struct Chain {
    const char* name;
    std::function<std::shared_ptr<EffectResource>()> resource;
};

}  // namespace

TEST(SettingRanges, EveryBoundedNumberOfTheChainReadsBackInsideItsRange) {
    const Chain chain[] = {
        {"Cropper", [] { return std::make_shared<CropperResource>(); }},
        {"Scaler", [] { return std::make_shared<ScalerResource>(); }},
        {"LensCorrection", [] { return std::make_shared<LensCorrectionResource>(); }},
        {"Stabilization", [] { return std::make_shared<StabilizationResource>(); }},
        {"Transformer", [] { return std::make_shared<TransformerResource>(); }},
        {"Blender", [] { return std::make_shared<BlenderResource>(); }},
        {"VideoSettings", [] { return std::make_shared<VideoSettingsResource>(); }},
        {"Vignetter", [] { return std::make_shared<VignetterResource>(); }},
        {"DenoiseAI", [] { return std::make_shared<DenoiseAIResource>(); }},
        {"Sharpen", [] { return std::make_shared<SharpenResource>(); }},
        {"BlockBGP", [] { return std::make_shared<BlockBGPResource>(); }},
        {"VideoLUT", [] { return std::make_shared<LUTResource>(4, "VideoLUT", "VideoLUT", "", ""); }},
    };
    auto duration = BlockDuration::Create(TimeKey(1000.0), false, nullptr);
    for (const Chain& entry : chain) {
        std::shared_ptr<EffectResource> resource = entry.resource();
        std::shared_ptr<Effect> written = resource->CreateEffect(duration);
        ASSERT_NE(written, nullptr) << entry.name;
        // Both signs are needed, since -1e6 tests the lower bounds and 1e6 the upper ones. The
        // document is written anew for each, so the second pass starts from the effect's own
        // values.
        for (const double far : {-1e6, 1e6}) {
            rapidjson::Document document;
            {
                // The serialized value takes its memory from the document's allocator, and
                // CopyFrom then makes a deep copy of it the document's root, which is the form
                // that Unserialize is given below.
                rapidjson::Value object = written->Serialize(document);
                document.CopyFrom(object, document.GetAllocator());
            }
            ASSERT_TRUE(document.HasMember("settings")) << entry.name;
            for (auto& member : document["settings"].GetObject()) {
                rapidjson::Value* number = ConstantNumber(member.value);
                if (!number) continue;
                // The kind of number is kept: an integer stays an integer and a fraction stays a
                // double, so the reader meets the JSON type that the effect itself writes. One
                // million fits an int.
                if (number->IsInt())
                    number->SetInt(static_cast<int>(far));
                else
                    number->SetDouble(far);
            }
            // A fresh effect for each direction keeps values from the previous read from hiding a
            // setting that was not read.
            std::shared_ptr<Effect> read = resource->CreateEffect(duration);
            // A number out of range must not make the load fail; it has to be accepted and brought
            // back into range.
            ASSERT_TRUE(read->Unserialize(document)) << entry.name;
            for (const auto& setting : read->GetSettings()) {
                bool inside = true;
                std::string shown;
                // The calls stop at the first type that matches, so inside and shown come from
                // that one. Settings of other types, such as booleans, match none and are skipped.
                const bool typed =
                    Check<ValueKey>(setting, inside, shown) || Check<int>(setting, inside, shown) ||
                    Check<float>(setting, inside, shown) || Check<double>(setting, inside, shown) ||
                    Check<Angle>(setting, inside, shown);
                if (!typed) continue;
                // Each setting of a numeric type is checked, including those whose JSON held no
                // plain number to overwrite. The message names the effect, the setting, the value
                // read and the value written.
                EXPECT_TRUE(inside) << entry.name << " " << setting->GetId() << " read " << shown << " from "
                                    << far;
            }
        }
    }
}
