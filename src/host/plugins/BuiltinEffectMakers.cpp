/*
 * Connects the names of the compiled-in effects with the functions that create them. One constant
 * table feeds both the registration with EffectResourceMakers and the list of names, so the two
 * cannot drift apart. Titles are registered separately, since their maker needs a media resource
 * and a length. RegisterBuiltinEffectMakers has to run before these makers can be found through
 * EffectResourceMakers.
 */
#include "src/host/plugins/BuiltinEffectMakers.h"

#include <iterator>
#include <mutex>
#include <string_view>

#include "src/model/effectmodel/EffectResourceMakers.h"
#include "src/model/effectmodel/Resource.h"
#include "src/effects/look/Background/BlockBGPResource.h"
#include "src/effects/geometry/BlockEffectResource.h"
#include "src/effects/geometry/Blender/BlenderResource.h"
#include "src/effects/geometry/Cropper/CropperResource.h"
#include "src/effects/look/DenoiseAI/DenoiseAIResource.h"
#include "src/effects/imagerenderer/FFmpegImageRendererResource.h"
#include "src/effects/look/Invert/Invert.h"
#include "src/effects/lut/LUTResource.h"
#include "src/effects/geometry/LensCorrection/LensCorrectionResource.h"
#include "src/effects/memc/MemcAIResource.h"
#include "src/effects/color/MultiColor/MultiColorResource.h"
#include "src/effects/geometry/Scaler/ScalerResource.h"
#include "src/effects/look/Sharpen/SharpenResource.h"
#include "src/effects/geometry/Stabilization/StabilizationResource.h"
#include "src/effects/titles/TextMain/SubtitleEffect.h"
#include "src/effects/geometry/Transformer/TransformerResource.h"
#include "src/effects/look/VideoSettings/VideoSettingsResource.h"
#include "src/effects/look/Vignetter/VignetterResource.h"
#include "src/effects/mask/MaskMainRes.h"
#include "src/effects/titles/plugin/TextPluginServices.h"
#include "src/effects/titles/plugin/TextResource.h"

namespace {

// Each instantiation is a plain function with the signature of the table's `make` pointer; T must
// derive from EffectResource and be constructible without arguments.
template <typename T>
std::shared_ptr<EffectResource> Make() {
    return std::make_shared<T>();
}

// The chain's LUT effect starts without a table; the user's LUT files are resources of their own.
std::shared_ptr<EffectResource> MakeChainLut() {
    // LUTResource is given arguments here, so the generic Make, which passes none, cannot serve
    // this entry.
    return std::make_shared<LUTResource>(kResourceEffect, "VideoLUT", "VideoLUT", "", "");
}

// A plain pair of pointers, which lets the table be a compile-time constant and be checked by the
// static_assert below.
struct BuiltinEffect {
    const char* name;  // what the chains ask EffectResourceMakers::Make for
    std::shared_ptr<EffectResource> (*make)();
};

// One line per effect compiled into the program.
constexpr BuiltinEffect kBuiltinEffects[] = {
    {"FFmpegImageRendererResource", Make<FFmpegImageRendererResource>},
    {"ScalerResource", Make<ScalerResource>},
    {"StabilizationResource", Make<StabilizationResource>},
    {"LensCorrectionResource", Make<LensCorrectionResource>},
    {"CropperResource", Make<CropperResource>},
    {"MultiColorResource", Make<MultiColorResource>},
    {"TransformerResource", Make<TransformerResource>},
    {"VideoSettingsResource", Make<VideoSettingsResource>},
    {"VignetterResource", Make<VignetterResource>},
    {"DenoiseAIResource", Make<DenoiseAIResource>},
    {"SharpenResource", Make<SharpenResource>},
    {"BlockBGPResource", Make<BlockBGPResource>},
    {"MemcAIResource", Make<MemcAIResource>},
    {"MaskMainRes", Make<MaskMainRes>},
    {"BlenderResource", Make<BlenderResource>},
    {"LUTResource", MakeChainLut},
    {"InvertResource", Make<BlockEffectResource<Invert>>},
};

// Each name once: a second line would silently replace the first one's maker.
constexpr bool NamesAreUnique() {
    // Starting `j` after `i` compares each pair once and no entry with itself. The string_view on
    // the left makes this a comparison of text, not of pointer addresses.
    for (size_t i = 0; i < std::size(kBuiltinEffects); ++i)
        for (size_t j = i + 1; j < std::size(kBuiltinEffects); ++j)
            if (std::string_view(kBuiltinEffects[i].name) == kBuiltinEffects[j].name) return false;
    return true;
}
// A repeated name stops the build instead of surfacing at run time.
static_assert(NamesAreUnique(), "an effect name is registered twice in kBuiltinEffects");

}  // namespace

void RegisterBuiltinEffectMakers() {
    // Repeated calls do nothing, and a thread arriving during the first call waits until the
    // registration is complete. If the registration throws, the flag stays unset and the next call
    // tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        for (const BuiltinEffect& effect : kBuiltinEffects)
            EffectResourceMakers::Register(effect.name, effect.make);
        // The lambda runs when a title is asked for, not at registration, so a text resource that
        // becomes available later is still found.
        EffectResourceMakers::RegisterSubtitle(
            [](std::shared_ptr<Resource> media, const TimeKey& length) -> std::shared_ptr<Effect> {
                // Without the built-in text resource (no default style loaded yet) there is no title to make.
                std::shared_ptr<TextResource> text = GetBuiltinTextResource();
                // A caller must therefore expect a null effect.
                if (!text) return nullptr;
                return std::make_shared<SubtitleEffect>(std::move(media), text, nullptr, length);
            });
    });
}

// Reads the table directly, so it works before any registration and gives the names in table
// order.
std::vector<std::string> BuiltinEffectNames() {
    std::vector<std::string> names;
    for (const BuiltinEffect& effect : kBuiltinEffects) names.emplace_back(effect.name);
    return names;
}
