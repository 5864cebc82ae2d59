/*
 * Draws a frame through a lookup table that is chosen, like the on/off switch and the opacity, by
 * an animatable setting. The constructor creates the three settings and keeps their indices,
 * through which the getters and filter find them again. filter checks its inputs, reads the LUT
 * and opacity for the frame's time and calls BindLutProgram, which finds or creates the cached
 * table, has it uploaded and leaves it on texture unit 1; filter then adds the source on unit 0
 * and draws a quad. mMutex guards the table cache, the last device and the last missing path, and
 * is held only for short lookups, not while a table loads.
 */
#include "src/effects/lut/VideoLUT.h"

#include <EGL/egl.h>

#include <algorithm>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/FrameTimeForSetting.h"
#include "src/effects/geometry/FullFramePass.h"
#include "src/effects/lut/LUTInfo.h"
#include "src/effects/lut/LUTResource.h"
#include "src/effects/lut/LUTTexture.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"

VideoLUT::VideoLUT(const TimeKey& fileTimeDuration, const TimeKey& playDuration,
                   std::shared_ptr<Resource> resource, Effect* parent)
    : IVideoLUT(std::move(resource), parent),
      mFileTimeDuration(fileTimeDuration),
      mPlayDuration(playDuration) {
    // A non-zero file duration selects mode 0 and that duration for all three settings; a zero one
    // selects mode 1 and the play duration.
    const bool fileTime = !(mFileTimeDuration == TimeKey(0.0));
    const int mode = fileTime ? 0 : 1;
    const TimeKey duration = fileTime ? mFileTimeDuration : mPlayDuration;
    std::shared_ptr<Resource> own = GetResource();

    auto enabled =
        std::make_shared<EffectSetting<bool>>(mode, duration, true, nullptr, nullptr, nullptr, this);
    enabled->SetEffectEnableSetting(true);
    mEnableIndex = AddSetting(enabled);
    // An effect whose resource is the plain EFFECT type starts without a LUT and receives one
    // through SetLUT; with another resource type, the resource itself is the initial LUT.
    LUTInfo initial = own && own->GetType() != kResourceEffect ? LUTInfo(own) : LUTInfo();
    auto lut = std::make_shared<SimpleDynamicSetting<LUTInfo>>(mode, duration, initial, nullptr, nullptr,
                                                               nullptr, this);
    lut->SetVisible(false);
    mLutIndex = AddSetting(lut);
    const bool track = own && own->GetType() == kResourceTrackLut;
    // A track LUT has the range 0 to 200 but still starts at 100, so a new one is half blended;
    // other LUTs start at their maximum. The maximum here must match `top` in filter, which
    // divides by it.
    auto opacity = std::make_shared<LinearDynamicSetting<ValueKey>>(
        mode, duration, ValueKey(100.0), ValueKey(0.0), ValueKey(track ? 200.0 : 100.0), ValueKey(1.0), this);
    mOpacityIndex = AddSetting(opacity);
    enabled->SetInfo("LUTEnabled", "LUTEnabled", "LUTEnabled");
    lut->SetInfo("lutinfo", "lutinfo", "lutinfo");
    opacity->SetInfo("opacity", "opacity", "opacity");
}

VideoLUT::~VideoLUT() {
    std::lock_guard lock(mMutex);
    bool anyTexture = false;
    for (auto& entry : mLutCache) anyTexture = anyTexture || entry.second->texture != 0;
    if (!anyTexture) return;
    // Textures go with a context of their share group current: the caller's, or the main device's.
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
        for (auto& entry : mLutCache) LUTTexture::Release(*entry.second);
        return;
    }
    GlobalOpenGL* global = mDevice ? mDevice->GetGlobalOpenGL() : nullptr;
    GLDevice* main = global ? global->GetMainDevice() : nullptr;
    if (!main) return;
    main->Lock(nullptr);
    for (auto& entry : mLutCache) LUTTexture::Release(*entry.second);
    main->Unlock(nullptr);
}

std::shared_ptr<Effect> VideoLUT::Clone(Effect* parent) {
    auto copy = std::make_shared<VideoLUT>(mFileTimeDuration, mPlayDuration, GetResource(), parent);
    // weak_from_this is empty when no shared_ptr owns this effect; the copy then keeps the
    // settings its constructor made.
    if (auto self = weak_from_this().lock()) copy->CopyFrom(self);
    return copy;
}

bool VideoLUT::SetLUT(const TimeKey& time, const std::shared_ptr<Resource>& resource) {
    std::shared_ptr<Resource> own = GetResource();
    if (!own || own->GetType() != kResourceEffect) return false;
    // A null resource, or one that is not a LUTResource, gives a null `lut`, which is stored as
    // "no LUT" at this time; a LUTResource of a type other than block LUT is refused and changes
    // nothing.
    auto lut = std::dynamic_pointer_cast<LUTResource>(resource);
    if (lut && lut->GetType() != kResourceBlockLut) return false;
    auto setting = GetLUTSetting();
    if (!setting) return false;
    setting->SetValue(time, LUTInfo(lut));
    return true;
}

std::shared_ptr<EffectSetting<bool>> VideoLUT::GetEnabledSetting() {
    return GetSetting<bool>(mEnableIndex);
}

std::shared_ptr<EffectSetting<LUTInfo>> VideoLUT::GetLUTSetting() {
    return GetSetting<LUTInfo>(mLutIndex);
}

std::shared_ptr<EffectSetting<ValueKey>> VideoLUT::GetOpacitySetting() {
    return GetSetting<ValueKey>(mOpacityIndex);
}

bool VideoLUT::IsTrackLUT() {
    std::shared_ptr<Resource> own = GetResource();
    return own && own->GetType() == kResourceTrackLut;
}

bool VideoLUT::PrepareLUTTexture(const std::shared_ptr<LUTData>& lut) {
    return LUTTexture::Prepare(lut);
}

// Counts entries with or without a texture, since BindLutProgram adds the entry before it tries to
// load the table.
size_t VideoLUT::CachedTableCount() {
    std::lock_guard lock(mMutex);
    return mLutCache.size();
}

bool VideoLUT::IsMissing(const std::string& path) {
    const bool missing = !FileOperations::Exists(path);
    std::lock_guard lock(mMutex);
    if (!missing) {
        // Forgetting the path once the file is back lets a later disappearance be logged again.
        // Only one path is remembered: if A, B and A are found missing in turn, three warnings
        // appear.
        if (mMissingSaid == path) mMissingSaid.clear();
        return false;
    }
    if (mMissingSaid != path) {
        LOG_WARN("[VideoLUT]LUT file %s refused: the file is missing; the LUT is not applied", path.c_str());
        mMissingSaid = path;
    }
    return true;
}

unsigned VideoLUT::BindLutProgram(GLDevice* device, const LUTInfo& lut) {
    const std::string uuid = lut.GetUuid();
    const std::string path = lut.GetPath();
    std::shared_ptr<LUTData> data;
    {
        std::lock_guard lock(mMutex);
        auto found = mLutCache.find(uuid);
        if (found == mLutCache.end())
            found = mLutCache.emplace(uuid, std::make_shared<LUTData>(uuid, path)).first;
        // The shared_ptr copy keeps the table alive after the lock is released. The lock has to
        // end here, because IsMissing below takes the same non-recursive mutex and would deadlock.
        data = found->second;
        if (device) mDevice = device;
    }
    // The cached entry's file: one uuid is one table, whatever path a later value carries.
    if (uuid.empty() || path.empty() || IsMissing(data->path)) return 0;
    if (!device || !PrepareLUTTexture(data)) return 0;
    GLPainter* painter = device->GetPainter();
    if (!painter) return 0;
    const LUTProgramInfo info = LUTTexture::ProgramFor(*data);
    const unsigned program =
        painter->GetProgram(info.program, "vsrc_tex", ShaderSources::Find("vsrc_tex"), info.fragmentShader,
                            ShaderSources::Find(info.fragmentShader));
    if (program == 0) return 0;
    // glUniform calls write to the current program, so it must be in use before the sampler and
    // size are set.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "TexLut"), 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(LUTTexture::Target(*data), data->texture);
    glUniform1f(glGetUniformLocation(program, "lut3dsize"), static_cast<float>(data->size));
    if (!data->is2D && !data->isOCIO) {
        // Every ".cube" table shares the program: its domain is set at every bind.
        glUniform3fv(glGetUniformLocation(program, "domainMin"), 1, data->domainMin.data());
        glUniform3fv(glGetUniformLocation(program, "domainMax"), 1, data->domainMax.data());
    }
    return program;
}

bool VideoLUT::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                      const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                      const std::shared_ptr<VideoFrame>& output) {
    auto enabled = GetEnabledSetting();
    // The switch is read at time zero whatever the frame's time, unlike the LUT and the opacity,
    // which are read at `t`.
    if (enabled && !enabled->GetValue(TimeKey(0.0))) return false;
    // A track LUT colours the frame handed over beside the inputs, at the render size.
    const bool track = IsTrackLUT();
    // The auxiliary pointer is cast without a check, so for a track LUT the caller must pass a
    // VideoFrame or null.
    std::shared_ptr<VideoFrame> sourceFrame;
    if (track)
        sourceFrame = std::static_pointer_cast<VideoFrame>(auxiliary);
    else if (!inputs.empty())
        sourceFrame = inputs.front();
    if (!sourceFrame || !output) return false;
    auto video = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!video || !video->device) return false;
    GLPainter* painter = video->device->GetPainter();
    FrameBufferObject* fb = painter ? painter->GetFrameBuffer() : nullptr;
    Texture2D* source = sourceFrame->GetTexture();
    Texture2D* target = output->GetTexture();
    if (!fb || !source || !target) return false;
    int w = 0, h = 0;
    if (track) {
        w = video->renderSize.first;
        h = video->renderSize.second;
    } else {
        source->GetSize(w, h);
    }
    if (w <= 0 || h <= 0) return false;
    target->ResizeMultisample(w, h, 0);
    output->SetSize(w, h);

    auto lutSetting = GetLUTSetting();
    if (!lutSetting) return false;
    const TimeKey t = FrameTimeForSetting(info, lutSetting);
    const LUTInfo lut = lutSetting->GetValue(t);
    auto resource = lut.GetResource();
    if (!resource || resource->GetType() == kResourceEffect) return false;
    // This tests the path in the setting's current value, while BindLutProgram tests the path of
    // the cached entry; the two can differ when one uuid arrives with another path.
    if (IsMissing(lut.GetPath())) return false;

    // Below its maximum the opacity mixes the LUT result, drawn into a pooled texture, with the source.
    auto opacitySetting = GetOpacitySetting();
    const ValueKey top(track ? 200.0 : 100.0);  // the opacity setting's maximum
    const ValueKey opacity = opacitySetting ? opacitySetting->GetValue(t) : top;
    // At full opacity the LUT result goes straight into the output, which saves the pooled texture
    // and the second pass.
    const bool mix = opacity != top;
    Texture2D* lutTarget = target;
    std::shared_ptr<VideoFrame> pooled;
    if (mix) {
        pooled = FullFramePass::TemporaryFrame(*video, w, h);
        lutTarget = pooled ? pooled->GetTexture() : nullptr;
        if (!lutTarget) return false;
        lutTarget->ResizeMultisample(w, h, 0);
    }
    const unsigned program = BindLutProgram(video->device, lut);
    if (program == 0) return false;
    if (!fb->Bind(lutTarget)) {
        GLPainter::UnbindProgram();
        return false;
    }
    // The uniforms below need the program current, so it is selected again after the framebuffer
    // bind.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "TexSrc"), 0);
    glUniform1i(glGetUniformLocation(program, "IsHDR"), source->IsHalfFloat() ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source->GetTextureId(4));
    glBindVertexArray(painter->GetQuadVao());
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
    // The table may be a 3D or a 2D texture, so both targets of unit 1 are cleared. Unit 0 is made
    // active last, so that later code that binds without choosing a unit does not touch unit 1.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_3D, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    fb->Unbind(true);
    if (!mix) return true;
    if (!fb->Bind(target)) return false;
    // The weight is the opacity over its maximum: a track LUT at 100 gives 100 / 200 = 0.5, and
    // another LUT at 25 gives 25 / 100 = 0.25.
    painter->Blend(source, lutTarget, 0, opacity / top);
    fb->Unbind(true);
    GLPainter::UnbindProgram();
    return true;
}
