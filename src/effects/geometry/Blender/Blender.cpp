/*
 * Blends the first input over a base picture into the output, using a mode and an opacity read
 * from keyframed settings. The constructor creates both settings and keeps their indices, through
 * which the getters find them again. A call to filter checks its inputs, sizes the output, reads
 * the settings, provides a base if there is none and then draws either a blend or a mask.
 * SetMaskMode affects the filter calls that follow it.
 */
#include "src/effects/geometry/Blender/Blender.h"

#include "src/gl/frames/VideoFrame.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/FrameTimeForSetting.h"

Blender::Blender(const TimeKey& fileTimeDuration, const TimeKey& playDuration,
                 std::shared_ptr<Resource> resource, Effect* parent)
    : IBlender(std::move(resource), parent),
      mFileTimeDuration(fileTimeDuration),
      mPlayDuration(playDuration) {
    // A nonzero file duration takes precedence: durations of 8 and 5 give time mode 0 over 8,
    // while 0 and 5 give time mode 1 over 5.
    const bool fileTime = !(mFileTimeDuration == TimeKey(0.0));
    const int mode = fileTime ? 0 : 1;
    const TimeKey duration = fileTime ? mFileTimeDuration : mPlayDuration;
    auto blendMode =
        std::make_shared<SimpleDynamicSetting<int>>(mode, duration, 0, nullptr, nullptr, nullptr, this);
    mModeIndex = AddSetting(blendMode);
    auto opacity = std::make_shared<LinearDynamicSetting<ValueKey>>(
        mode, duration, ValueKey(1.0), ValueKey(0.0), ValueKey(1.0), ValueKey(0.01), this);
    mOpacityIndex = AddSetting(opacity);
    blendMode->SetInfo("BlenderMode", "Mode", "");
    opacity->SetInfo("BlenderOpacity", "Opacity", "");
}

Blender::~Blender() = default;

std::shared_ptr<Effect> Blender::Clone(Effect* parent) {
    auto copy = std::make_shared<Blender>(mFileTimeDuration, mPlayDuration, GetResource(), parent);
    // Without an owning shared pointer there is nothing to copy from, and the clone keeps the
    // constructor's initial settings.
    if (auto self = weak_from_this().lock()) copy->CopyFrom(self);
    return copy;
}

std::shared_ptr<EffectSetting<int>> Blender::GetModeSetting() {
    return GetSetting<int>(mModeIndex);
}

std::shared_ptr<EffectSetting<ValueKey>> Blender::GetOpacitySetting() {
    return GetSetting<ValueKey>(mOpacityIndex);
}

void Blender::SetMaskMode(bool maskMode, bool reverse) {
    mMaskMode = maskMode;
    mMaskReverse = reverse;
}

bool Blender::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                     const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                     const std::shared_ptr<VideoFrame>& output) {
    // Only the first input is drawn. The checks down to the texture test come before the resize,
    // so failing one leaves the output untouched; later failures return false with the output
    // already resized.
    if (inputs.empty() || !inputs.front() || !output) return false;
    auto video = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!video || !video->device) return false;
    GLPainter* painter = video->device->GetPainter();
    if (!painter) return false;
    FrameBufferObject* fb = painter->GetFrameBuffer();
    Texture2D* source = inputs.front()->GetTexture();
    Texture2D* target = output->GetTexture();
    if (!source || !target || !fb) return false;
    // The caller hands the base as a VideoFrame or nothing.
    auto baseFrame = std::static_pointer_cast<VideoFrame>(auxiliary);
    Texture2D* baseTexture = baseFrame ? baseFrame->GetTexture() : nullptr;

    const int width = video->renderSize.first, height = video->renderSize.second;
    target->ResizeMultisample(width, height, 0);
    output->SetSize(width, height);

    auto modeSetting = GetModeSetting();
    auto opacitySetting = GetOpacitySetting();
    // Each setting is read at a frame time worked out for that setting; a missing one falls back
    // to mode 0 or opacity 1.
    const int mode = modeSetting ? modeSetting->GetValue(FrameTimeForSetting(info, modeSetting)) : 0;
    const ValueKey opacity =
        opacitySetting ? opacitySetting->GetValue(FrameTimeForSetting(info, opacitySetting)) : ValueKey(1.0);

    // Declared outside the branch because baseTexture is a raw pointer: the frame behind it must
    // live until drawing is done.
    std::shared_ptr<VideoFrame> temporary;
    if (!baseTexture || baseTexture->GetTextureId(4) == 0) {
        // No base to blend over: a transparent picture of the source's size.
        temporary = video->framePool ? video->framePool->CreateFrame(PairF(0.0, 0.0)) : nullptr;
        baseTexture = temporary ? temporary->GetTexture() : nullptr;
        if (!baseTexture) return false;
        int w = 0, h = 0;
        source->GetSize(w, h);
        baseTexture->ResizeMultisample(w, h, 0);
        FrameBufferObject::Color clear = fb->GetClearColor();
        // Only alpha is changed; the red, green and blue of the current clear colour stay.
        clear[3] = 0.0f;
        if (!fb->Fill(baseTexture, clear)) return false;
    }
    if (!fb->BindClear(target, false)) return false;
    // Mask mode ignores the blend mode and opacity read above.
    if (mMaskMode) {
        painter->BlendMaskEx(baseTexture->GetTextureId(0), source->GetTextureId(0), mMaskReverse);
    } else {
        // Codes outside the table blend as normal.
        painter->Blend(baseTexture, source, mode >= 0 && mode <= 23 ? mode : 0, opacity);
    }
    // Both branches come through here, so the binding made by BindClear is released after either
    // kind of drawing.
    fb->Unbind(true);
    return true;
}
