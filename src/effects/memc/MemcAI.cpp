/*
 * Makes the frame between two input frames at the block's current position. filter turns the block
 * time into a ratio, can give up at a scene change by comparing thumbnails, asks the shared model
 * to load when it is idle or failed, then picks a processing size, copies both textures to memory,
 * interpolates and uploads the result. The time this took goes into a history that ChooseSize
 * averages on the next frame, so measured speed steers the resolution. The getters find their
 * settings by the indices that the constructor stored.
 */
#include "src/effects/memc/MemcAI.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "src/gl/frames/VideoFrame.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/AIEnable.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/gl/frames/NCNN/GlobalINcnnInstance.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/memc/MemcModelInstance.h"
#include "src/foundation/utils/AspectSizes.h"
#include "src/foundation/utils/Logging.h"

namespace {

// Shared by every instance in the process, while mMutex guards just one of them, so the counter
// has to be atomic. It only feeds the log.
std::atomic<int> gInterpolatedFrames{0};

// Truncates to whole milliseconds, so 1.9 ms counts as 1. The earlier time goes first.
int64_t MillisecondsBetween(std::chrono::steady_clock::time_point a,
                            std::chrono::steady_clock::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

// The SSIM index of two grey 32 x 32 thumbnails (Wang, Bovik, Sheikh and Simoncelli).
double ComputeSSIM(const cv::Mat& a, const cv::Mat& b) {
    // The work is done in floating point because products of 8-bit pixels would saturate at 255.
    cv::Mat x, y;
    a.convertTo(x, CV_32F);
    b.convertTo(y, CV_32F);
    // These are (0.01 * 255)^2 and (0.03 * 255)^2. They keep the denominator above zero where both
    // thumbnails are black or flat.
    const double c1 = 6.5025, c2 = 58.5225;
    const cv::Size k(11, 11);
    cv::Mat mx, my, sxx, syy, sxy;
    cv::GaussianBlur(x, mx, k, 1.5);
    cv::GaussianBlur(y, my, k, 1.5);
    cv::GaussianBlur(x.mul(x), sxx, k, 1.5);
    cv::GaussianBlur(y.mul(y), syy, k, 1.5);
    cv::GaussianBlur(x.mul(y), sxy, k, 1.5);
    const cv::Mat mx2 = mx.mul(mx), my2 = my.mul(my), mxy = mx.mul(my);
    // Subtracting the squared mean from the mean of squares leaves the local variance, and for sxy
    // the covariance. The blurred products must therefore be complete before this step.
    sxx -= mx2;
    syy -= my2;
    sxy -= mxy;
    cv::Mat num = (2 * mxy + c1).mul(2 * sxy + c2);
    cv::Mat den = (mx2 + my2 + c1).mul(sxx + syy + c2);
    cv::Mat map;
    cv::divide(num, den, map);
    // Equal thumbnails give 1, as numerator and denominator match everywhere. A black one against
    // a white one gives about 6.5 / 65031.5 = 0.0001, far below the default threshold of 0.7.
    return cv::mean(map)[0];
}

}  // namespace

MemcAI::MemcAI(const TimeKey& fileTimeDuration, const TimeKey& playDuration,
               std::shared_ptr<Resource> resource, Effect* parent)
    : IMemcAI(std::move(resource), parent), mFileTimeDuration(fileTimeDuration), mPlayDuration(playDuration) {
    MarkChanged();
    const TimeKey d = mPlayDuration;
    // AIEnable(false, 1) is the default value, and filter treats a default setting as switched
    // off, so a new effect does nothing until this is changed.
    auto enabled =
        std::make_shared<EffectSetting<AIEnable>>(1, d, AIEnable(false, 1), nullptr, nullptr, nullptr, this);
    enabled->SetAffectDataOrgnization(true);
    enabled->SetEffectEnableSetting(true);
    mEnabledIndex = AddSetting(enabled);
    auto status = std::make_shared<EffectSetting<int>>(1, d, 0, nullptr, nullptr, nullptr, this);
    status->SetVisible(false);
    mStatusIndex = AddSetting(status);
    auto skip = std::make_shared<EffectSetting<bool>>(1, d, false, nullptr, nullptr, nullptr, this);
    skip->SetAffectDataOrgnization(true);
    mSkipIndex = AddSetting(skip);
    // An SSIM score lies between -1 and 1, which the first two limits match. Raising the threshold
    // makes filter reject more frame pairs as scene changes.
    auto threshold = std::make_shared<EffectSetting<float>>(1, d, 0.7f, std::make_shared<float>(-1.0f),
                                                            std::make_shared<float>(1.0f),
                                                            std::make_shared<float>(0.1f), this);
    threshold->SetAffectDataOrgnization(true);
    mThresholdIndex = AddSetting(threshold);
    auto faster = std::make_shared<EffectSetting<bool>>(1, d, true, nullptr, nullptr, nullptr, this);
    faster->SetAffectDataOrgnization(true);
    mFasterIndex = AddSetting(faster);
    // Held in a local so that the raw pointer given to BuildDeviceList stays valid during the
    // call. That call also fills in visible, so SetVisible has to come after it.
    auto binding = GlobalINcnnInstance();
    bool visible = false;
    auto gpu = std::make_shared<EffectSetting<Segments>>(1, d, BuildDeviceList(binding.get(), visible),
                                                         nullptr, nullptr, nullptr, this);
    gpu->SetVisible(visible);
    mGpuIndex = AddSetting(gpu);

    enabled->SetInfo("MemcAIEnabled", "Enabled", "");
    status->SetInfo("MemcAIModelLoadingStatus", "ModelLoadingStatus", "");
    skip->SetInfo("MemcAISkipTransitions", "SkipTransitions", "");
    threshold->SetInfo("MemcAISSIMThreshold", "SSIMThreshold", "");
    faster->SetInfo("MemcAIFasterPreview", "FasterPreview", "");
    gpu->SetInfo("MemcAIChooseGPU", "ChooseGPU", "");
    enabled->SetEffectEnableSetting(true);
    SetEnabled(binding && binding->CheckDevice());
    SetBuiltIn(true);
}

MemcAI::~MemcAI() = default;

// Lists the devices in index order with the processor last: two devices give the data values 0, 1
// and -1 at positions 0, 1 and 2. filter relies on -1 meaning the processor. A null or unusable
// binding gives a single placeholder entry, so the list is not empty in either case.
Segments MemcAI::BuildDeviceList(INcnnInstance* binding, bool& visible) {
    Segments segments;
    segments.list = std::make_shared<std::vector<SegmentItem>>();
    const bool usable = binding && binding->CheckDevice();
    if (!usable) {
        segments.list->push_back({"", "UnSupport", 0, true, true});
    } else {
        auto devices = binding->GetVkDeviceInfos();
        if (!devices || devices->empty()) {
            LOG_INFO("[MemcAI]no Vulkan device: frame interpolation computes on the processor");
        } else {
            for (size_t i = 0; i < devices->size(); ++i) {
                const VkDeviceInfo& device = (*devices)[i];
                segments.list->push_back(
                    {"", device.name, static_cast<int32_t>(i), device.supported, device.supported});
            }
        }
        segments.list->push_back({"", "CPU(Software Compute)", -1, true, true});
    }
    const int query = usable ? binding->QueryDevice() : 0;
    // select is a position in the list, not a device number, so a negative answer becomes the
    // first entry.
    segments.select = query < 0 ? 0 : query;
    segments.ctype = 3;
    // The choice is shown only when there is something to choose, that is, at least one device
    // beside the processor entry.
    visible = segments.list->size() >= 2 && usable;
    return segments;
}

// The lock gives null when no shared pointer owns this effect; the copy then keeps the
// constructor's defaults.
std::shared_ptr<Effect> MemcAI::Clone(Effect* parent) {
    auto copy = std::make_shared<MemcAI>(mFileTimeDuration, mPlayDuration, GetResource(), parent);
    if (auto self = weak_from_this().lock()) copy->CopyFrom(self);
    return copy;
}

// The device list depends on the machine, so it is rebuilt after the base class has read the data
// and replaces whatever list and selection were loaded. The same goes for the enabled state. This
// happens even when reading fails, and the result of the reading is still what is returned.
bool MemcAI::Unserialize(const rapidjson::Value& value) {
    const bool read = IMemcAI::Unserialize(value);
    auto binding = GlobalINcnnInstance();
    bool visible = false;
    Segments devices = BuildDeviceList(binding.get(), visible);
    if (auto gpu = GetChooseGPUSetting()) {
        gpu->SetVisible(visible);
        gpu->SetAffectDataOrgnization(true);
        gpu->SetValue(TimeKey(0.0), devices);
    }
    SetEnabled(binding && binding->CheckDevice());
    return read;
}

// The type given to GetSetting here and in the getters below has to stay the one the constructor
// used for the setting at that index.
std::shared_ptr<EffectSetting<AIEnable>> MemcAI::GetAIEnableSetting() {
    return GetSetting<AIEnable>(mEnabledIndex);
}
std::shared_ptr<EffectSetting<int>> MemcAI::GetModelLoadingStatusSetting() {
    return GetSetting<int>(mStatusIndex);
}
std::shared_ptr<EffectSetting<bool>> MemcAI::GetSkipTransitionsSetting() {
    return GetSetting<bool>(mSkipIndex);
}
std::shared_ptr<EffectSetting<float>> MemcAI::GetSSIMThresholdSetting() {
    return GetSetting<float>(mThresholdIndex);
}
std::shared_ptr<EffectSetting<bool>> MemcAI::GetFasterPreviewSetting() {
    return GetSetting<bool>(mFasterIndex);
}
std::shared_ptr<EffectSetting<Segments>> MemcAI::GetChooseGPUSetting() {
    return GetSetting<Segments>(mGpuIndex);
}

// Drops the oldest times before adding, so the history ends no longer than the limit: with a limit
// of 7 and 7 entries, one goes and the new one takes its place.
void MemcAI::RecordTotal(int64_t milliseconds) {
    while (!mTotalHistory.empty() && static_cast<int>(mTotalHistory.size()) >= mHistoryLimit)
        mTotalHistory.pop_front();
    mTotalHistory.push_back(milliseconds);
}

// Steers the size by the average of recent frame times and reports that average for pacing. It
// changes the size index, the history and its limit, so calling it twice for one frame can move
// the size two steps.
PairF MemcAI::ChooseSize(int width0, int height0, bool faster, int device, int renderWidth, int renderHeight,
                         bool& resize, int64_t& average) {
    // Computed before any branch below clears the history, so the caller still gets the average
    // that led to the decision. An empty history gives 0.
    average = 0;
    if (!mTotalHistory.empty()) {
        int64_t sum = 0;
        for (int64_t t : mTotalHistory) sum += t;
        average = sum / static_cast<int64_t>(mTotalHistory.size());
    }
    // An index of -1 means the steps are not built yet. Work starts at the last step, the one also
    // used for full size; an empty list leaves -1, so the next call tries again.
    if (mSizeIndex == -1) {
        mSizeSteps = ExactAspectSizes(PairF(ValueKey(width0), ValueKey(height0)));
        mSizeIndex = static_cast<int>(mSizeSteps.size()) - 1;
    }
    // Limits in milliseconds, higher for the processor. Between low and lim the size is left
    // alone, which stops it from swinging back and forth around a single limit.
    const int64_t lim = device == -1 ? 165 : 33;
    const int64_t low = device == -1 ? 110 : 22;
    const int last = static_cast<int>(mSizeSteps.size()) - 1;
    resize = false;
    if (!faster) {
        mSizeIndex = last;
        mTotalHistory.clear();
        mHistoryLimit = 7;
        return PairF(ValueKey(width0), ValueKey(height0));
    }
    // With so few steps there is no gradual scaling: the choice is between the input size and the
    // render size, and the latter is taken only when it is smaller on both sides.
    if (mSizeSteps.size() <= 10) {
        if (average > lim && width0 > renderWidth && height0 > renderHeight) {
            resize = true;
            return PairF(ValueKey(renderWidth), ValueKey(renderHeight));
        }
        return PairF(ValueKey(width0), ValueKey(height0));
    }
    if (average > lim) {
        if (mSizeIndex > 0) {
            // When the average is more than twice the limit, the index drops by a tenth, otherwise
            // by one. On a device, an average of 70 ms moves index 40 to 36, and 40 ms moves it to
            // 39. Truncation makes the first form drop by at least one too, so 1 becomes 0.
            mSizeIndex = average - lim > lim ? static_cast<int>(mSizeIndex * 0.9) : mSizeIndex - 1;
            // Times measured at the old size say nothing about the new one, so they are dropped,
            // and the short limit lets the average react quickly.
            mTotalHistory.clear();
            mHistoryLimit = 7;
        }
    } else if (average < low) {
        if (mSizeIndex < last) {
            ++mSizeIndex;
            mTotalHistory.clear();
            mHistoryLimit = 7;
        }
    } else {
        // Once the speed fits, a longer history keeps a few odd frames from changing the size.
        mHistoryLimit = 50;
    }
    resize = true;
    const PairF& size = mSizeSteps[mSizeIndex];
    // A step may have fractional sides, while buffers and textures need whole pixels.
    return PairF(ValueKey(std::trunc(size.x.value)), ValueKey(std::trunc(size.y.value)));
}

bool MemcAI::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                    const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                    const std::shared_ptr<VideoFrame>& output) {
    // Held for the whole frame, including the pause at the end, because the buffers, the history
    // and the size index are reused from one call to the next.
    std::lock_guard lock(mMutex);
    if (inputs.size() != 2) {
        LOG_WARN("[MemcAI]input.size() != 2 failed");
        return false;
    }
    if (!inputs[0]) {
        LOG_WARN("[MemcAI]frame0 is nullptr failed");
        return false;
    }
    if (!inputs[1]) {
        LOG_WARN("[MemcAI]frame1 is nullptr failed");
        return false;
    }
    if (!output) {
        LOG_WARN("[MemcAI]tarframe is nullptr failed");
        return false;
    }
    auto video = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!video) {
        LOG_WARN("[MemcAI]universal is nullptr failed");
        return false;
    }
    Texture2D* tex0 = inputs[0]->GetTexture();
    if (!tex0) {
        LOG_WARN("[MemcAI]inputTex0 is nullptr failed");
        return false;
    }
    Texture2D* tex1 = inputs[1]->GetTexture();
    if (!tex1) {
        LOG_WARN("[MemcAI]inputTex1 is nullptr failed");
        return false;
    }
    tex0->WaitFence();
    tex1->WaitFence();
    Texture2D* target = output->GetTexture();
    int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    tex0->GetSize(w0, h0);
    tex1->GetSize(w1, h1);
    if (w0 != w1 || h0 != h1) {
        LOG_WARN("[MemcAI]width0 != width1 || height0 != height1");
        return false;
    }
    auto binding = GlobalINcnnInstance();
    auto enabled = GetAIEnableSetting();
    // Comes before the device check so that switching the effect off frees its memory even where
    // the device is unusable. Swapping with an empty vector gives the memory back, whereas clear
    // would keep the capacity.
    if (!enabled || enabled->IsDefault()) {
        std::vector<uint8_t>().swap(mFrameBuffer0);
        std::vector<uint8_t>().swap(mFrameBuffer1);
        std::vector<uint8_t>().swap(mResultBuffer);
        if (binding) binding->ClearMEMCCache();
        return false;
    }
    if (!binding || !binding->CheckDevice() || !target || w0 <= 0 || h0 <= 0) return false;

    // The device of the selected item; an index outside the list takes the library's default.
    Segments choice = GetChooseGPUSetting() ? GetChooseGPUSetting()->GetValue(TimeKey(0.0)) : Segments();
    int device = binding->QueryDevice();
    if (choice.list && choice.select >= 0 && choice.select < static_cast<int>(choice.list->size())) {
        const SegmentItem& item = (*choice.list)[choice.select];
        // A hidden entry, such as a device marked unsupported, leaves the library's default in
        // place.
        if (item.visibility) device = item.data;
    }

    const double blockTime = video->BlockTime().value;
    // The position between the two inputs: 250 of a play time of 1000 gives 0.25. A play time of
    // zero gives 0, which the range check further down turns away.
    const double ratio = mPlayDuration.value > 0.0 ? blockTime / mPlayDuration.value : 0.0;
    const auto t0 = std::chrono::steady_clock::now();

    if (GetSkipTransitionsSetting() && GetSkipTransitionsSetting()->GetValue(TimeKey(0.0))) {
        std::vector<uint8_t> a, b;
        double ssim = -1.0;
        // The sizes are checked because the matrices below wrap these vectors without copying and
        // would read past the end of a shorter one. If a thumbnail cannot be read, the score stays
        // -1 and the frame is given up, unless the threshold is itself -1.
        if (binding->CvtGLTextureToNcnnMat(video->framePool, tex0, 32, 32, a) &&
            binding->CvtGLTextureToNcnnMat(video->framePool, tex1, 32, 32, b) && a.size() == 32 * 32 * 3 &&
            b.size() == 32 * 32 * 3) {
            cv::Mat ga, gb;
            cv::cvtColor(cv::Mat(32, 32, CV_8UC3, a.data()), ga, cv::COLOR_RGB2GRAY);
            cv::cvtColor(cv::Mat(32, 32, CV_8UC3, b.data()), gb, cv::COLOR_RGB2GRAY);
            ssim = ComputeSSIM(ga, gb);
        }
        LOG_DEBUG("[MemcAI]calculateSSIM value = %f", ssim);
        if (ssim < GetSSIMThresholdSetting()->GetValue(TimeKey(0.0))) return false;
    }

    const auto t1 = std::chrono::steady_clock::now();
    auto model = MemcModelInstance::Instance();
    const int status = model->GetStatus();
    // Written only when it differs, so a steady status does not touch the setting on every frame.
    if (auto mirror = GetModelLoadingStatusSetting(); mirror && mirror->GetValue(TimeKey(0.0)) != status)
        mirror->SetValue(TimeKey(0.0), status);
    // Loading runs on another thread, so this frame is given up in either state. Asking on every
    // frame is fine, as Load itself waits between failed attempts.
    if (status == MemcModelInstance::kIdle || status == MemcModelInstance::kFailed) {
        model->Load();
        return false;
    }
    if (status != MemcModelInstance::kLoaded) return false;
    const float fratio = static_cast<float>(ratio);
    // At either end an input frame already is the result. The check follows the loading request,
    // so a block's first frame can start the load.
    if (fratio <= 0.001f || fratio >= 0.999f) return false;

    bool resize = false;
    int64_t average = 0;
    // An export is never processed at a reduced size, whatever the preview setting says.
    const bool faster =
        video->quality == 0 && GetFasterPreviewSetting() && GetFasterPreviewSetting()->GetValue(TimeKey(0.0));
    const PairF size = ChooseSize(w0, h0, faster, device, video->renderSize.first, video->renderSize.second,
                                  resize, average);
    const int w = static_cast<int>(size.x.value), h = static_cast<int>(size.y.value);
    if (w <= 0 || h <= 0) return false;
    const size_t n = static_cast<size_t>(w) * h * 3;
    // All three buffers share one size, 1920 * 1080 * 3 = 6220800 bytes for a full HD frame. When
    // it changes, the library's cache from earlier frames is cleared as well.
    if (mFrameBuffer0.size() != n || mFrameBuffer1.size() != n || mResultBuffer.size() != n) {
        mFrameBuffer0.assign(n, 0);
        mFrameBuffer1.assign(n, 0);
        mResultBuffer.assign(n, 0);
        binding->ClearMEMCCache();
    }
    const bool read0 = resize ? binding->CvtGLTextureToNcnnMat(video->framePool, tex0, w, h, mFrameBuffer0)
                              : binding->CvtGLTextureToNcnnMat(video->framePool, tex0, mFrameBuffer0);
    if (!read0) {
        LOG_WARN("[MemcAI]GlobalINcnnInstance()->CvtGLTextureToNcnnMat(0) failed");
        return false;
    }
    const bool read1 = resize ? binding->CvtGLTextureToNcnnMat(video->framePool, tex1, w, h, mFrameBuffer1)
                              : binding->CvtGLTextureToNcnnMat(video->framePool, tex1, mFrameBuffer1);
    if (!read1) {
        LOG_WARN("[MemcAI]GlobalINcnnInstance()->CvtGLTextureToNcnnMat(1) failed");
        return false;
    }
    // The converters must hand back whole buffers of the processing size.
    if (mFrameBuffer0.size() != n || mFrameBuffer1.size() != n) return false;
    const auto t2 = std::chrono::steady_clock::now();

    // A device's network takes sides in multiples of 32; the processor's flow takes any size, so its
    // frames are not padded. Padding repeats the edge pixels: black bands would pull the flow of the
    // rows and columns beside them toward a motionless edge.
    const bool padded = device >= 0;
    // Rounds up to the next multiple of 32: a height of 1080 becomes 1088, while a width of 1920
    // stays as it is.
    const int wa = padded ? (w + 31) / 32 * 32 : w, ha = padded ? (h + 31) / 32 * 32 : h;
    bool processed = false;
    if (wa == w && ha == h) {
        processed = binding->ProcessMEMC(w, h, 3, mFrameBuffer0.data(), mFrameBuffer1.data(), fratio,
                                         mResultBuffer.data(), device);
    } else {
        cv::Mat a, b, r(ha, wa, CV_8UC3, cv::Scalar::all(0));
        // The padding goes to the bottom and right only, so the picture keeps its origin and can
        // be cut out again from the top left corner.
        cv::copyMakeBorder(cv::Mat(h, w, CV_8UC3, mFrameBuffer0.data()), a, 0, ha - h, 0, wa - w,
                           cv::BORDER_REPLICATE);
        cv::copyMakeBorder(cv::Mat(h, w, CV_8UC3, mFrameBuffer1.data()), b, 0, ha - h, 0, wa - w,
                           cv::BORDER_REPLICATE);
        processed = binding->ProcessMEMC(wa, ha, 3, a.data, b.data, fratio, r.data, device);
        // The target matrix wraps mResultBuffer and already has the right size and type, so copyTo
        // writes into the buffer instead of allocating a new one.
        if (processed) r(cv::Rect(0, 0, w, h)).copyTo(cv::Mat(h, w, CV_8UC3, mResultBuffer.data()));
    }
    if (!processed) {
        LOG_WARN("[MemcAI]GlobalINcnnInstance->ProcessMEMC() failed");
        return false;
    }
    const auto t3 = std::chrono::steady_clock::now();
    // The output takes the processing size, which can be smaller than the inputs.
    output->SetSize(w, h);
    target->Resize(w, h, ImagePixelFormat::RGBA);
    if (!binding->CvtNcnnMatToGLTexture(video->framePool, w, h, 3, mResultBuffer.data(), mResultBuffer.size(),
                                        target)) {
        LOG_WARN("[MemcAI]GlobalINcnnInstance()->CvtNcnnMatToGLTexture() failed");
        return false;
    }
    const auto t4 = std::chrono::steady_clock::now();
    const int64_t total = MillisecondsBetween(t0, t4);
    std::string wait;
    // Evens out the pace: with an average of 30 ms, a frame done in 18 ms waits 12 more. The pause
    // is not part of total, so the history keeps holding working time only.
    if (total < average) {
        std::this_thread::sleep_for(std::chrono::milliseconds(average - total));
        wait = ", wait: " + std::to_string(average - total) + "ms";
    }
    // Frames whose calculation took under 2 ms are left out, since they would pull the average
    // down and make ChooseSize raise the size.
    if (t3 - t2 >= std::chrono::nanoseconds(2000000)) RecordTotal(total);
    std::string resizeText;
    if (resize)
        resizeText = "Resize[" + std::to_string(w0) + "," + std::to_string(h0) + "]->[" + std::to_string(w) +
                     "," + std::to_string(h) + "], ";
    const std::string pts = "pts[" + std::to_string(static_cast<int64_t>(inputs[0]->GetTime(true).value)) +
                            "," + std::to_string(static_cast<int64_t>(inputs[1]->GetTime(true).value)) +
                            "], ";
    // The GLTex2Mat figure runs from t1 to t2, so it also covers the model check and the size
    // choice.
    LOG_INFO(
        "[MemcAI](%d)%s%sRatio: %f, Total: %dms, Diff: %dms, GLTex2Mat: %dms, calc: %dms, Mat2GLTex: %dms%s",
        gInterpolatedFrames.load(), resizeText.c_str(), pts.c_str(), ratio, static_cast<int>(total),
        static_cast<int>(MillisecondsBetween(t0, t1)), static_cast<int>(MillisecondsBetween(t1, t2)),
        static_cast<int>(MillisecondsBetween(t2, t3)), static_cast<int>(MillisecondsBetween(t3, t4)),
        wait.c_str());
    ++gInterpolatedFrames;
    return true;
}
