/*
 * Fills the maker registry with a factory for each built-in effect resource, keyed by name, and
 * with one for subtitles. Registration hands over functions only: a resource is built when its
 * maker is called. A once flag guards the whole run, so the makers are registered together.
 */
#include "plugins/BuiltinEffectMakers.h"

#include <mutex>

#include "Decoder/EffectResourceMakers.h"
#include "Decoder/Resource.h"
#include "pluginbase/effects/Background/BlockBGPResource.h"
#include "pluginbase/effects/BlockEffectResource.h"
#include "pluginbase/effects/Blender/BlenderResource.h"
#include "pluginbase/effects/Cropper/CropperResource.h"
#include "pluginbase/effects/DenoiseAI/DenoiseAIResource.h"
#include "pluginbase/effects/FFmpegImageRenderer/FFmpegImageRendererResource.h"
#include "pluginbase/effects/Invert/Invert.h"
#include "pluginbase/effects/LUT/LUTResource.h"
#include "pluginbase/effects/LensCorrection/LensCorrectionResource.h"
#include "pluginbase/effects/MEMC/MemcAIResource.h"
#include "pluginbase/effects/MultiColor/MultiColorResource.h"
#include "pluginbase/effects/Scaler/ScalerResource.h"
#include "pluginbase/effects/Sharpen/SharpenResource.h"
#include "pluginbase/effects/Stabilization/StabilizationResource.h"
#include "pluginbase/effects/TextMain/SubtitleEffect.h"
#include "pluginbase/effects/Transformer/TransformerResource.h"
#include "pluginbase/effects/VideoSettings/VideoSettingsResource.h"
#include "pluginbase/effects/Vignetter/VignetterResource.h"
#include "pluginbase/effects/mask/MaskMainRes.h"
#include "text/plugin/TextPluginServices.h"
#include "text/plugin/TextResource.h"

namespace {

// T needs a default constructor. The lambda captures nothing, and each call of it makes a new
// object.
template <typename T>
void Add(const char* name) {
    EffectResourceMakers::Register(name, [] { return std::make_shared<T>(); });
}

}  // namespace

void RegisterBuiltinEffectMakers() {
    static std::once_flag once;
    // Callers that arrive while the registration runs wait for its end. If it throws, the flag
    // stays unset and the next call runs the whole list again.
    std::call_once(once, [] {
        Add<FFmpegImageRendererResource>("FFmpegImageRendererResource");
        Add<ScalerResource>("ScalerResource");
        Add<StabilizationResource>("StabilizationResource");
        Add<LensCorrectionResource>("LensCorrectionResource");
        Add<CropperResource>("CropperResource");
        Add<MultiColorResource>("MultiColorResource");
        Add<TransformerResource>("TransformerResource");
        Add<VideoSettingsResource>("VideoSettingsResource");
        Add<VignetterResource>("VignetterResource");
        Add<DenoiseAIResource>("DenoiseAIResource");
        Add<SharpenResource>("SharpenResource");
        Add<BlockBGPResource>("BlockBGPResource");
        Add<MemcAIResource>("MemcAIResource");
        Add<MaskMainRes>("MaskMainRes");
        Add<BlenderResource>("BlenderResource");
        // The type is a template instance, so here the name is not the class name.
        Add<BlockEffectResource<Invert>>("InvertResource");
        // The chain's LUT effect starts without a table; the user's LUT files are resources of their own.
        EffectResourceMakers::Register("LUTResource", [] {
            // Add would call the default constructor, so the arguments need a lambda of their own.
            return std::make_shared<LUTResource>(kResourceEffect, "VideoLUT", "VideoLUT", "", "");
        });
        // The built-in text resource is fetched when a subtitle is made, not now, so it may be
        // loaded after this registration. The return type is spelled out because the two returns,
        // nullptr and a SubtitleEffect pointer, have different types.
        EffectResourceMakers::RegisterSubtitle(
            [](std::shared_ptr<Resource> media, const TimeKey& length) -> std::shared_ptr<Effect> {
                // Without the built-in text resource (no default style loaded yet) there is no title to make.
                std::shared_ptr<TextResource> text = GetBuiltinTextResource();
                if (!text) return nullptr;
                return std::make_shared<SubtitleEffect>(std::move(media), text, nullptr, length);
            });
    });
}
