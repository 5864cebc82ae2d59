/*
 * Keeps analysed motions and trim ratios by time in microseconds and redraws a frame through the
 * inverse of its motion combined with a zoom. The data is held twice: in two maps under a mutex,
 * which filter reads, and in hidden settings, from which Unserialize refills the maps. The data
 * setters write the map first and the setting second. Cut drops the data when the new range leaves
 * it, and CopyFrom takes it from a source whose analysis completed. filter finds the entries
 * around the frame's time, blends them by the frame's mid ratio, rescales the result to the frame
 * and uploads the inverse.
 */
#include "src/effects/geometry/Stabilization/Stabilization.h"

#include <cmath>

#include "src/gl/frames/VideoFrame.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/InputColorTransform.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/foundation/utils/Logging.h"

namespace {

// Indices into mIndex, in the order of the settings.
enum : int {
    // The slots run from 0 to 10 and fill the 11 elements of mIndex; another entry needs a longer
    // array and its own add call in Init.
    kEnabled,
    kStabilizerMode,
    kTrimRatioType,
    kTrimRatio,
    kGaussianRadius,
    kGaussianStandardDeviation,
    kIsAutoGaussianStandardDeviation,
    kIsAnalyzedCompleted,
    kMaxTrimRatio,
    kStabMotionsJson,
    kStabTrimRatiosJson,
};

// Row by row, with the shifts at 2 and 5. It serves as both entries when no motions are stored;
// blended with itself it stays the identity, so only the zoom is left.
const StabMotions::Motion kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Turns a time into whole microseconds, the unit in which frame times, cut ranges and map keys are
// compared. The long long result also fits the %lld of the log calls.
long long Key(const TimeKey& time) {
    return static_cast<long long>(time.ToMicroseconds());
}

}  // namespace

Stabilization::Stabilization(const TimeKey& curveDefaultDuration, const TimeKey& playDuration,
                             std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : IStabilization(std::move(resource), owner),
      mCurveDefaultDuration(curveDefaultDuration),
      mPlayDuration(playDuration) {
    Init();
}

Stabilization::Stabilization(const TimeKey& curveDefaultDuration, const TimeKey& playDuration,
                             std::shared_ptr<Resource> resource, Effect* parent)
    : IStabilization(std::move(resource), parent),
      mCurveDefaultDuration(curveDefaultDuration),
      mPlayDuration(playDuration) {
    Init();
}

void Stabilization::Init() {
    SetPresetSupported(true);
    // Stores the index AddSetting returns under the setting's slot, so that the getters find it
    // whatever number it was given.
    auto add = [this](int slot, const std::shared_ptr<EffectSettingBase>& setting, const char* id,
                      const char* name, bool visible) {
        setting->SetInfo(id, name, "");
        if (!visible) setting->SetVisible(false);
        mIndex[slot] = AddSetting(setting);
    };
    const TimeKey d = mPlayDuration;
    auto boolSetting = [&](bool v) {
        return std::make_shared<EffectSetting<bool>>(1, d, v, nullptr, nullptr, nullptr, this);
    };
    // Limits and step stay null unless given, as for the mode and the trim type below.
    auto intSetting = [&](int v, std::shared_ptr<int> lo = nullptr, std::shared_ptr<int> hi = nullptr,
                          std::shared_ptr<int> step = nullptr) {
        return std::make_shared<EffectSetting<int>>(1, d, v, lo, hi, step, this);
    };
    auto floatSetting = [&](float v, std::shared_ptr<float> lo = nullptr, std::shared_ptr<float> hi = nullptr,
                            std::shared_ptr<float> step = nullptr) {
        return std::make_shared<EffectSetting<float>>(1, d, v, lo, hi, step, this);
    };
    auto f = [](float v) { return std::make_shared<float>(v); };
    auto i = [](int v) { return std::make_shared<int>(v); };
    add(kEnabled, boolSetting(false), "StabilizationEnabled", "Enabled", true);
    add(kStabilizerMode, intSetting(1), "StabilizationStabilizerMode", "StabilizerMode", true);
    // Type 0 takes the overall maximum ratio, 1 the ratio analysed for the frame, and other values
    // the user's fixed ratio; filter makes the choice.
    add(kTrimRatioType, intSetting(1), "StabilizationTrimRatioType", "TrimRatioType", true);
    // filter zooms by 1 + 2 * ratio, so the default 0.05 gives 1.1 and the upper limit 0.5 gives
    // 2.
    add(kTrimRatio, floatSetting(0.05f, f(0.0f), f(0.5f), f(0.001f)), "StabilizationTrimRatio", "TrimRatio",
        true);
    add(kGaussianRadius, intSetting(50, i(1), i(300), i(1)), "StabilizationGaussianRadius", "GaussianRadius",
        true);
    add(kGaussianStandardDeviation, floatSetting(9.0f, f(0.1f), f(60.0f), f(0.1f)),
        "StabilizationGaussianStandardDeviation", "GaussianStandardDeviation", true);
    add(kIsAutoGaussianStandardDeviation, boolSetting(true), "StabilizationIsAutoGaussianStandardDeviation",
        "IsAutoGaussianStandardDeviation", true);
    // The settings from here on are hidden: they carry the analysis result and are written through
    // the setters below.
    add(kIsAnalyzedCompleted, boolSetting(false), "StabilizationIsAnalyzedCompleted", "IsAnalyzedCompleted",
        false);
    add(kMaxTrimRatio, floatSetting(0.05f, f(0.0f), f(0.5f), f(0.001f)), "StabilizationMaxTrimRatio",
        "MaxTrimRatio", false);
    add(kStabMotionsJson,
        std::make_shared<EffectSetting<StabMotions>>(1, d, StabMotions(), nullptr, nullptr, nullptr, this),
        "StabilizationStabMotionsJson", "StabMotionsJson", false);
    add(kStabTrimRatiosJson,
        std::make_shared<EffectSetting<StabTrimRatios>>(1, d, StabTrimRatios(), nullptr, nullptr, nullptr,
                                                        this),
        "StabilizationStabTrimRatiosJson", "StabTrimRatiosJson", false);
    SetBuiltIn(true);
}

Stabilization::~Stabilization() = default;

// The getters look the setting up through its stored index on each call; the code here that uses
// them tests the pointer for null first.
std::shared_ptr<EffectSetting<bool>> Stabilization::GetEnabledSetting() {
    return GetSetting<bool>(mIndex[kEnabled]);
}
std::shared_ptr<EffectSetting<int>> Stabilization::GetStabilizerModeSetting() {
    return GetSetting<int>(mIndex[kStabilizerMode]);
}
std::shared_ptr<EffectSetting<int>> Stabilization::GetTrimRatioTypeSetting() {
    return GetSetting<int>(mIndex[kTrimRatioType]);
}
std::shared_ptr<EffectSetting<float>> Stabilization::GetTrimRatioSetting() {
    return GetSetting<float>(mIndex[kTrimRatio]);
}
std::shared_ptr<EffectSetting<int>> Stabilization::GetGaussianRadiusSetting() {
    return GetSetting<int>(mIndex[kGaussianRadius]);
}
std::shared_ptr<EffectSetting<float>> Stabilization::GetGaussianStandardDeviationSetting() {
    return GetSetting<float>(mIndex[kGaussianStandardDeviation]);
}
std::shared_ptr<EffectSetting<bool>> Stabilization::GetIsAutoGaussianStandardDeviationSetting() {
    return GetSetting<bool>(mIndex[kIsAutoGaussianStandardDeviation]);
}

// Read at time zero, as one value serves the whole block. A missing setting gives 0, which means
// no zoom.
float Stabilization::GetMaxTrimRatio() {
    auto setting = GetSetting<float>(mIndex[kMaxTrimRatio]);
    return setting ? setting->GetValue(TimeKey(0.0)) : 0.0f;
}

// Returns a copy made under the lock, so a caller can walk through it while another thread
// replaces the data.
IStabilization::MotionMap Stabilization::GetStabMotions() {
    std::lock_guard lock(mCacheMutex);
    return mAnalyzedMotions;
}

IStabilization::TrimRatioMap Stabilization::GetStabTrimRatios() {
    std::lock_guard lock(mCacheMutex);
    return mAnalyzedTrimRatios;
}

void Stabilization::SetMaxTrimRatio(float ratio) {
    if (auto setting = GetSetting<float>(mIndex[kMaxTrimRatio])) setting->SetValue(TimeKey(0.0), ratio);
}

// Updates the map and then the hidden setting. The setting is written after the lock is released:
// mCacheMutex is not recursive, so a path from SetValue back into a method that takes it would
// deadlock.
void Stabilization::SetStabMotions(const MotionMap& motions) {
    StabMotions persistent;
    {
        std::lock_guard lock(mCacheMutex);
        // The caller may pass the map itself, which then needs no assignment; the copy for the
        // setting is still made.
        if (&motions != &mAnalyzedMotions) mAnalyzedMotions = motions;
        persistent.motions = mAnalyzedMotions;
    }
    if (auto setting = GetSetting<StabMotions>(mIndex[kStabMotionsJson]))
        setting->SetValue(TimeKey(0.0), std::move(persistent));
}

// Follows the same order as SetStabMotions: map and copy under the lock, hidden setting after it.
void Stabilization::SetStabTrimRatios(const TrimRatioMap& ratios) {
    StabTrimRatios persistent;
    {
        std::lock_guard lock(mCacheMutex);
        if (&ratios != &mAnalyzedTrimRatios) mAnalyzedTrimRatios = ratios;
        persistent.ratios = mAnalyzedTrimRatios;
    }
    if (auto setting = GetSetting<StabTrimRatios>(mIndex[kStabTrimRatiosJson]))
        setting->SetValue(TimeKey(0.0), std::move(persistent));
}

// Changes the flag and leaves the data alone. Unserialize and CopyFrom take data by this flag,
// while filter does not look at it and draws with what the maps hold.
void Stabilization::SetAnalyzedCompleted(bool completed) {
    if (auto setting = GetSetting<bool>(mIndex[kIsAnalyzedCompleted]))
        setting->SetValue(TimeKey(0.0), completed);
}

bool Stabilization::IsAnalyzedCompleted() {
    auto setting = GetSetting<bool>(mIndex[kIsAnalyzedCompleted]);
    return setting ? setting->GetValue(TimeKey(0.0)) : false;
}

// Must be called without holding mCacheMutex, since the two data setters lock it themselves. The
// maximum ratio goes to 0, not back to its initial 0.05.
void Stabilization::ClearAnalyzedData() {
    SetStabMotions({});
    SetStabTrimRatios({});
    SetMaxTrimRatio(0.0f);
    SetAnalyzedCompleted(false);
}

bool Stabilization::Unserialize(const rapidjson::Value& value) {
    // The base call has to come first, because the flag and the data read below are settings that
    // it loads.
    const bool result = Effect::Unserialize(value);
    // Data saved without the completed flag is never applied.
    if (IsAnalyzedCompleted()) {
        auto motions = GetSetting<StabMotions>(mIndex[kStabMotionsJson]);
        auto ratios = GetSetting<StabTrimRatios>(mIndex[kStabTrimRatiosJson]);
        // One lock covers both maps, so a render cannot pair the newly loaded motions with the old
        // ratios.
        std::lock_guard lock(mCacheMutex);
        if (motions) mAnalyzedMotions = motions->GetValue(TimeKey(0.0)).motions;
        if (ratios) mAnalyzedTrimRatios = ratios->GetValue(TimeKey(0.0)).ratios;
    }
    return result;
}

// A new effect has empty maps; the CopyFrom of this class brings over the analysed data along with
// the settings.
std::shared_ptr<Effect> Stabilization::Clone(Effect* parent) {
    auto self = shared_from_this();  // std::bad_weak_ptr when no shared pointer owns this effect
    auto copy = std::make_shared<Stabilization>(mCurveDefaultDuration, mPlayDuration, GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

bool Stabilization::CopyFrom(const std::shared_ptr<Effect>& other) {
    const bool result = Effect::CopyFrom(other);
    auto source = std::dynamic_pointer_cast<Stabilization>(other);
    if (!source) return false;
    // Copying an effect onto itself must stop here: with the flag unset, the else branch would
    // erase its own data.
    if (source.get() == this) return result;
    // The source's getters return copies and release its mutex before the setters lock this one.
    // The two mutexes are never held together, so two effects copying from each other cannot
    // deadlock here.
    if (source->IsAnalyzedCompleted()) {
        SetAnalyzedCompleted(true);
        SetMaxTrimRatio(source->GetMaxTrimRatio());
        SetStabMotions(source->GetStabMotions());
        SetStabTrimRatios(source->GetStabTrimRatios());
    } else {
        SetAnalyzedCompleted(false);
        SetMaxTrimRatio(0.0f);
        SetStabMotions({});
        SetStabTrimRatios({});
    }
    return result;
}

void Stabilization::Cut(const CutInfo& fileRecord, const CutInfo& blockRecord) {
    Effect::Cut(fileRecord, blockRecord);
    if (IsAnalyzedCompleted()) {
        LOG_DEBUG("[Stabilization]OriginalStart: %lld, OriginalEnd: %lld, TargetStart: %lld, TargetEnd: %lld",
                  Key(fileRecord.offset), Key(fileRecord.duration), Key(fileRecord.start),
                  Key(fileRecord.end));
    }
    long long dataStart = 0, dataEnd = 0;
    {
        std::lock_guard lock(mCacheMutex);
        // With either map empty there is no complete data whose range could be tested.
        if (mAnalyzedMotions.empty() || mAnalyzedTrimRatios.empty()) return;
        // The covered range is read from the trim ratios alone: their first and last keys. The
        // lock ends with this block because ClearAnalyzedData takes it again.
        dataStart = mAnalyzedTrimRatios.begin()->first;
        dataEnd = mAnalyzedTrimRatios.rbegin()->first;
    }
    const long long targetStart = Key(fileRecord.start), targetEnd = Key(fileRecord.end);
    // Data from 0 to 5000000 survives a cut to 1000000..4000000, and one that ends exactly at
    // 5000000; a target end of 5000001 clears everything, including the part that still fits.
    if (targetStart >= dataStart && targetEnd <= dataEnd) return;
    LOG_DEBUG(
        "[Stabilization]TargetStart(%lld) < DataStart(%lld) or TargetEnd(%lld) > DataEnd(%lld), So clear all "
        "analyzed data.",
        targetStart, dataStart, targetEnd, dataEnd);
    ClearAnalyzedData();
}

bool Stabilization::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                           const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                           const std::shared_ptr<VideoFrame>& output) {
    if (inputs.empty() || !inputs.front() || !output) return false;
    auto video = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!video || !video->device) return false;
    const std::shared_ptr<VideoFrame>& input = inputs.front();
    // The wait comes before GetTexture, so the texture is asked for once the wait is over.
    input->WaitTexture();
    Texture2D* src = input->GetTexture();
    Texture2D* dst = output->GetTexture();
    if (!src || !dst) return false;
    auto enabled = GetEnabledSetting();
    // This test precedes the resize, so a switched-off stabilisation leaves the output's size as
    // it was.
    if (!enabled || enabled->IsDefault()) return false;
    GLPainter* painter = video->device->GetPainter();
    FrameBufferObject* fb = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fb) return false;
    int w = 0, h = 0;
    src->GetSize(w, h);
    if (w <= 0 || h <= 0) return false;
    // From here on a false return leaves the output at the input's size.
    dst->ResizeMultisample(w, h, 0);
    output->SetSize(w, h);

    // The motions are in the stream's pixels; without a stream the frame is the canvas.
    double cw = w, ch = h;
    if (const auto& stream = video->videoStream) {
        // A quarter turn swaps the sides: a 1920 by 1080 stream with rotate 90 gives a canvas of
        // 1080 by 1920, while 180 keeps 1920 by 1080. A side of zero or less falls back to the
        // frame's size.
        cw = stream->rotate % 180 != 0 ? stream->height : stream->width;
        ch = stream->rotate % 180 != 0 ? stream->width : stream->height;
        if (cw <= 0.0 || ch <= 0.0) {
            cw = w;
            ch = h;
        }
    }
    const unsigned program =
        painter->GetProgram("Stabilization", "vsrc_tex", ShaderSources::Find("vsrc_tex"),
                            "fsrc_perspective_noflip", ShaderSources::Find("fsrc_perspective_noflip"));
    if (!program) return false;
    if (!fb->Bind(dst)) return false;

    long long t = Key(input->GetTime(true));
    const float mid = static_cast<float>(input->GetMidRatio());
    // A frame between two source frames needs two different entries, but FindPair gives an exact
    // key twice. With entries at 40000 and 80000, t = 40000 would find (40000, 40000); 40001 finds
    // (40000, 80000), and mid can blend them.
    if (std::fabs(mid) > 0.001f) t += 1;
    // These times serve the log message; the lookup works with t alone.
    const TimeKey fileTime = video->FileTime(), timelineTime = video->times[0],
                  blockTime = video->BlockTime(), blockDuration = video->PlayDuration();
    LOG_DEBUG(
        "Stabilization filter() frame->time()=%lld, fileTime=%lld, timelineTime=%lld, blockTime=%lld, "
        "blockDuration=%lld\n",
        t, Key(fileTime), Key(timelineTime), Key(blockTime), Key(blockDuration));

    // The render reads a copy of the two pairs it needs, taken under the cache lock.
    std::pair<Entry<StabMotions::Motion>, Entry<StabMotions::Motion>> motionPair;
    std::pair<Entry<float>, Entry<float>> ratioPair;
    {
        // Both lookups share one lock, so no setter can change a map between them.
        std::lock_guard lock(mCacheMutex);
        motionPair = FindPair(mAnalyzedMotions, t, kIdentity);
        ratioPair = FindPair(mAnalyzedTrimRatios, t, 0.0f);
    }
    InputColorTransform::Mat3 m{};
    for (int k = 0; k < 9; ++k) {
        const float e0 = motionPair.first.value[k], e1 = motionPair.second.value[k];
        // Each element is blended linearly: 10 and 20 at mid 0.25 give 12.5. With the same entry
        // twice, mid has no effect.
        m[k] = e0 + (e1 - e0) * mid;
    }
    LOG_DEBUG(
        "[Stabilization]Player SourceTime: %lld, Found AnalyzedMotion SourceTime: (%lld, %lld), MidRatio: "
        "%g\n",
        t, static_cast<long long>(motionPair.first.key), static_cast<long long>(motionPair.second.key),
        static_cast<double>(mid));

    float q = 0.0f;
    auto type = GetTrimRatioTypeSetting();
    // A missing type setting counts as 1, the ratio analysed for the frame.
    switch (type ? type->GetValue(TimeKey(0.0)) : 1) {
        case 0:
            q = GetMaxTrimRatio();
            break;
        case 1:
            // Blended with the same mid as the motion, so that the trim keeps step with it. An
            // empty map gives 0 twice and thus no zoom.
            q = ratioPair.first.value + (ratioPair.second.value - ratioPair.first.value) * mid;
            LOG_DEBUG(
                "[Stabilization]Player SourceTime: %lld, Found AnalyzedTrimRatio SourceTime: (%lld, %lld), "
                "MidRatio: %g\n",
                t, static_cast<long long>(ratioPair.first.key), static_cast<long long>(ratioPair.second.key),
                static_cast<double>(mid));
            break;
        default: {
            auto trim = GetTrimRatioSetting();
            q = trim ? trim->GetValue(TimeKey(0.0)) : 0.0f;
            break;
        }
    }

    // Rescale the stream-pixel motion to the frame's pixels.
    if (std::fabs(cw - w) > 1.0 || std::fabs(ch - h) > 1.0) {
        // Differences of up to one pixel are left alone. Shifts grow with the frame, while the
        // perspective terms multiply pixel coordinates and so shrink by the same factor. For a
        // 1920 wide stream drawn at 960, sx is 0.5: a shift of 20 becomes 10 and m[6] doubles.
        const double sx = w / cw, sy = h / ch;
        m[2] *= sx;
        m[5] *= sy;
        m[6] /= sx;
        m[7] /= sy;
    }
    // The zoom keeps the centre in place. For w = 1000 and q = 0.05, zoom is 1.1 and the offset
    // -50: x = 500 stays at 550 - 50 = 500, while 0 goes to -50 and 1000 to 1050, so a strip
    // leaves the picture on each side.
    const double fw = w, fh = h, zoom = 1.0 + 2.0 * q;
    const InputColorTransform::Mat3 z{zoom, 0.0, -fw * q, 0.0, zoom, -fh * q, 0.0, 0.0, 1.0};
    const InputColorTransform::Mat3 r = InputColorTransform::Mat3Multiply(z, m);
    InputColorTransform::Mat3 a{};
    bool usable = InputColorTransform::Mat3Invert(r, a);
    // A NaN or an infinity in any of the nine elements counts as a failed inversion too, since it
    // would go straight into the shader's matrix.
    for (double v : a) usable = usable && std::isfinite(v);
    if (!usable) {
        // A motion that cannot be undone would blank the frame: draw it as it is.
        LOG_WARN("[Stabilization]Motion at %lld cannot be inverted; the frame is drawn unchanged.", t);
        // The identity replaces the zoom as well as the motion, so this frame is drawn untrimmed.
        a = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    }
    float uniform[9];
    // Mat3 holds doubles, while glUniformMatrix3fv reads floats.
    for (int k = 0; k < 9; ++k) uniform[k] = static_cast<float>(a[k]);

    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "TexSrc"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, src->GetTextureId(4));
    // Moved pixels land between texels, hence the linear filter. These parameters belong to the
    // source texture and stay set on it after this draw.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Coordinates outside the picture read its mirror image, which fills edges that the zoom does
    // not cover.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    glUniform1f(glGetUniformLocation(program, "width"), static_cast<float>(w));
    glUniform1f(glGetUniformLocation(program, "height"), static_cast<float>(h));
    // The array is stored by rows, and GL_FALSE makes GL read it by columns, so the shader sees
    // the transpose. Changing this flag or the storage order means changing the order of
    // multiplication in the shader.
    glUniformMatrix3fv(glGetUniformLocation(program, "stabMat3x3"), 1, GL_FALSE, uniform);
    glBindVertexArray(painter->GetQuadVao());
    // Four vertices as a fan make the two triangles of the quad.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    // Vertex array and program are reset so that later GL calls do not pick them up by accident.
    glBindVertexArray(0);
    glUseProgram(0);
    fb->Unbind(true);
    return true;
}
