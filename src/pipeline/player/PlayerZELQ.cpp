/*
 * Turns a caller's requests into preview and export tasks for one player and one exporter that
 * share an image store. A refresh builds a RenderItem, keeps it as the current one and posts it
 * under a rising number; the outcome returns through OnImageRendered, which passes on the newest
 * number's result. Refreshes are refused while the exporter is busy, and a group export waits for
 * the player to be idle. The global AIProcessingEnabled flag is switched off to end running work
 * early. Free functions set up the GL and OpenCV devices once per process.
 */
#include "src/pipeline/player/PlayerZELQ.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/gl/frames/OpenCVInstance.h"
#include "src/model/effectmodel/Resource.h"
#include "src/model/effectmodel/TextAttribute.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "src/gl/frames/VideoEffect.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/ai/face/FaceEnhancer.h"
#include "src/ai/face/FaceEnhancerResource.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/ai/effects/SuperResolutionZELQAI.h"
#include "src/pipeline/player/ExportPlan.h"
#include "src/pipeline/player/OutputQueue.h"
#include "src/base/mediahost/AIProcessingEnabled.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/effects/controls/GLController.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/effects/titles/TextMain/TextMainEffect.h"
#include "src/effects/titles/plugin/TextPluginServices.h"
#include "src/effects/titles/plugin/TextResource.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/Viewport.h"

namespace {

const char* YesNo(bool value) {
    return value ? "true" : "false";
}

// The face restoration run after scaling: one instance for every preview, reconfigured per refresh.
std::shared_ptr<FaceEnhancer> FaceAfterEffect() {
    // The static is set once, so if the creation throws, the null result stays for the rest of the
    // process and BuildVideoAttribute leaves the second face pass out.
    static const std::shared_ptr<FaceEnhancer> effect = [] {
        try {
            return std::dynamic_pointer_cast<FaceEnhancer>(
                FaceEnhancerResource::Shared()->CreateEffect(nullptr));
        } catch (const std::exception& e) {
            LOG_WARN("No face restoration after scaling: %s", e.what());
            return std::shared_ptr<FaceEnhancer>();
        }
    }();
    return effect;
}

// The effects of a new text block: one main text effect of the built-in text resource, or none
// while that resource has not been made.
MediaAttribute::EffectList BuiltinTextEffects(const std::shared_ptr<BlockDuration>& duration) {
    std::shared_ptr<TextResource> resource = GetBuiltinTextResource();
    if (!resource || !duration) return {};
    auto effect = std::make_shared<TextMainEffect>(resource, nullptr, duration->GetPlayDuration());
    effect->SetName(resource->GetName());
    return {effect};
}

}  // namespace

// The lambdas given to mPlayer hold this and can be called from its threads, so the player has to
// be stopped before this object goes away; the destructor does that with Quit.
PlayerZELQ::PlayerZELQ(std::shared_ptr<EventManagerSender> sender,
                       std::function<void(std::shared_ptr<BlockAttribute>)> onBlock,
                       std::function<void(std::shared_ptr<AttributeCommand>)> onAttributeCommand,
                       std::function<void()> onViewChanged,
                       std::function<std::vector<int>(const PopupContent&)> onPopup)
    : mEventSender(std::move(sender)),
      mExporter(&mStore),
      mPlayer(
          &mStore, [this] { RefreshCurrent(); }, std::move(onBlock), std::move(onAttributeCommand),
          std::move(onViewChanged), std::move(onPopup),
          [this](uint64_t seq, bool finished, bool failed, std::string message) {
              OnImageRendered(seq, finished, failed, std::move(message));
          }) {}

PlayerZELQ::~PlayerZELQ() {
    // A running preview ends early rather than holding up the window's close; its failure is dropped.
    const bool enabled = AIProcessingEnabled.exchange(false);
    mExporter.Cancel();
    mPlayer.Quit(true);
    // The flag is global, so it gets back the value found on entry and not simply true. Until then
    // OnImageRendered drops failed results.
    AIProcessingEnabled.exchange(enabled);
}

IPlayerZELQ* CreatePlayerZELQ(std::shared_ptr<EventManagerSender> sender,
                              std::function<void(std::shared_ptr<BlockAttribute>)> onBlock,
                              std::function<void(std::shared_ptr<AttributeCommand>)> onAttributeCommand,
                              std::function<void()> onViewChanged,
                              std::function<std::vector<int>(const PopupContent&)> onPopup) {
    return new PlayerZELQ(std::move(sender), std::move(onBlock), std::move(onAttributeCommand),
                          std::move(onViewChanged), std::move(onPopup));
}

namespace {

// The OpenCV bridge's device and the thread that asks OpenCV about OpenCL. The device lives as long
// as the process's GL context: made after that context, this holder is destroyed before it at exit,
// so the device still frees its painter, pool and context while the objects it shares are there.
struct OpenCVBridge {
    std::mutex mutex;
    // These two keep the outcome of the first InitPlayerDevices call, so later calls neither
    // repeat the set-up nor start a second thread.
    bool ran = false;
    bool result = false;
    std::unique_ptr<GLDevice> device;
    std::thread question;
    ~OpenCVBridge() {
        // The thread writes to device, and destroying a std::thread that is still joinable ends
        // the program, so it is joined before the members go.
        if (question.joinable()) question.join();
    }
};

OpenCVBridge& Bridge() {
    // The GL context first: statics made later are destroyed earlier.
    GlobalOpenGL::Instance();
    static OpenCVBridge bridge;
    return bridge;
}

}  // namespace

bool InitPlayerDevices(GLInfo& info) {
    OpenCVBridge& bridge = Bridge();
    std::lock_guard<std::mutex> lock(bridge.mutex);
    if (bridge.ran) return bridge.result;
    // Set before the GL check, so a failed first call is final as well: later calls return false
    // without trying again. Later calls also leave info unfilled.
    bridge.ran = true;
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    if (!global.LogGLInfo(&info)) return false;
    // One limit serves both directions, so the smaller counts: 16384 by 8192 gives 8192.
    SetMaxTextureSize(std::min(info.maxTextureWidth, info.maxTextureHeight));
    bridge.result = true;
    // The workers' spare devices are stocked from here, as before when the bridge's device was the
    // GUI thread's first request with an owner.
    DeviceCreator::Instance()->StockSpares(&global);
    // The bridge's device is made on the thread that uses it (an EGL context may be made on any
    // thread), not on the GUI thread before the splash closes. Asking OpenCV whether OpenCL is there
    // loads and probes the OpenCL runtime: up to seconds on a busy machine, which start-up need not
    // wait for. Only this thread sets the device; the holder reads it after joining the thread.
    bridge.question = std::thread([&bridge, &global] {
        std::unique_ptr<GLDevice> device(DeviceCreator::Instance()->CreateHiddenDeviceHere(&global));
        if (!device) {
            LOG_WARN("InitPlayerDevices: no device for the OpenCV bridge");
            return;
        }
        device->SetName("OpenCV Init Device");
        // The device is locked and unlocked on this same thread around OpenCV's use of it, and is
        // free again before the holder gets it.
        device->Lock(nullptr);
        OpenCVInstance::Instance()->Init(device.get());
        OpenCVInstance::LogOpenCVInfo();
        device->Unlock(nullptr);
        // Init was given the raw pointer; moving the unique_ptr keeps that same object alive in
        // the holder after the thread ends.
        bridge.device = std::move(device);
    });
    return true;
}

// Joins while holding the bridge's mutex, which works because the thread never takes that mutex.
// Returns at once when the thread was never started or has already been joined.
void WaitOpenCVBridge() {
    OpenCVBridge& bridge = Bridge();
    std::lock_guard<std::mutex> lock(bridge.mutex);
    if (bridge.question.joinable()) bridge.question.join();
}

void PreparePlayerDevices(QObject* receiver, std::function<void()> ready) {
    // The player's own device and its three screens, the export's decoder, renderer and exporter.
    constexpr int kPlayerContexts = 7;
    DeviceCreator::Instance()->HoldForGuiThread(&GlobalOpenGL::Instance(), kPlayerContexts, receiver,
                                                std::move(ready));
}

// Accepts null from callers that do not need the details, since the overload above needs an object
// to fill.
bool InitPlayerDevices(GLInfo* info) {
    GLInfo scratch;
    return InitPlayerDevices(info ? *info : scratch);
}

// ---- refreshes -------------------------------------------------------------------------------------

std::function<void(double)> PlayerZELQ::BindProgress(ProgressCallback progress, void* user) {
    // An empty function stands for no progress wanted, so a null callback is never wrapped. The
    // user pointer is handed back as it came and has to stay valid until the last report.
    if (!progress) return {};
    return [progress, user](double value) { progress(value, user); };
}

// Lists the effects as face, scaling, then the shared second face pass. Both face passes get the
// target scale of the planned scaling: 4 for a fourfold enlargement, and 1 when there is no
// scaling, no plan yet or no factor to be had.
std::shared_ptr<VideoAttribute> PlayerZELQ::BuildVideoAttribute(
    const std::shared_ptr<SRScalingPipeline>& scaling, const std::shared_ptr<FaceEnhancer>& face) {
    ValueKey factor(1.0);
    if (scaling) {
        std::string style, secondStyle;
        SRSScale scale;
        scaling->GetParameters(style, scale, secondStyle);
        // A pipeline not planned yet has no input size and no scale to tell.
        const PairF input = scale.GetInputSize();
        if (input.x > ValueKey(0.0) && input.y > ValueKey(0.0)) {
            try {
                factor = scale.GetTargetScale();
            } catch (const std::exception& e) {
                LOG_WARN("PlayerZELQ: no scale factor for the face effect (%s); using 1", e.what());
            }
        }
    }
    const bool faceOn = face && face->GetEnable();
    MediaAttribute::EffectList list;
    if (faceOn) {
        // This changes the caller's own face object, not a copy of it.
        face->SetAfterProcess(false);
        face->SetTargetScale(factor);
        list.push_back(face);
    }
    if (scaling) list.push_back(scaling);
    if (faceOn) {
        if (auto after = FaceAfterEffect()) {
            // The copy comes before the two setters so that their values are the ones that remain.
            after->CopyFrom(face);
            after->SetAfterProcess(true);
            after->SetTargetScale(factor);
            list.push_back(after);
        }
    }
    MediaAttribute::EffectGroups groups{{0, {}}, {1, {}}, {3, {}}, {5, list}};
    return std::make_shared<VideoAttribute>(nullptr, nullptr, std::move(groups), nullptr);
}

// Common path of TryRefresh, ClearTargetCache, Refresh and ExportSingle. True means that a task
// was posted, not that a picture is ready; the outcome arrives later through the render callback.
// While the exporter is busy nothing changes and no callback is made.
bool PlayerZELQ::DoRefresh(std::function<void(double)> progress, const std::shared_ptr<Resource>& resource,
                           const std::shared_ptr<SRScalingPipeline>& scaling,
                           const std::shared_ptr<FaceEnhancer>& face,
                           const std::shared_ptr<BlockList>& blocks, bool clearCache, bool searchOnly,
                           const std::shared_ptr<HostImage>& exportTarget) {
    if (!mExporter.IsIdle()) return false;
    if (!scaling) {
        // An export has nothing to render without the scaling effect; the screens stay.
        if (exportTarget) return false;
        {
            std::lock_guard<std::mutex> lock(mRequestMutex);
            mCurrent = RenderItem();
        }
        mPlayer.ClearScreens(true);
        // Cleared screens count as a finished request, so the callback hears finished although the
        // return value is false.
        if (auto callback = RenderCallbackCopy()) callback(true, false, "");
        return false;
    }
    RenderItem item;
    item.resource = resource;
    item.attribute = BuildVideoAttribute(scaling, face);
    // The task gets its own list, so adding or removing blocks in the caller's list later does not
    // change it. An empty list is treated like none.
    item.blocks = blocks && !blocks->empty() ? std::make_shared<BlockList>(*blocks) : nullptr;
    uint64_t seq = 0;
    {
        // The screens' controllers read the current item from their threads (RefreshCurrent).
        std::lock_guard<std::mutex> lock(mRequestMutex);
        mCurrent = item;
        // A new number makes the results of all earlier requests stale, because OnImageRendered
        // compares against it.
        seq = ++mRequestSeq;
    }
    LOG_INFO("PlayerZELQ::Refresh, bClearCache: %s, bSearchOnly: %s, bExport: %s", YesNo(clearCache),
             YesNo(searchOnly), YesNo(exportTarget != nullptr));
    // Posted after the lock is released, since OnImageRendered and RefreshCurrent take the same
    // mutex.
    mPlayer.PostTask(std::move(progress), seq, item, clearCache, searchOnly, exportTarget);
    return true;
}

bool PlayerZELQ::TryRefresh(const std::shared_ptr<Resource>& resource,
                            const std::shared_ptr<SRScalingPipeline>& scaling,
                            const std::shared_ptr<FaceEnhancer>& face,
                            const std::shared_ptr<BlockList>& blocks) {
    LOG_INFO("[Player]TryRefresh");
    // Search only: a result that is already cached is shown, and if there is none the callback
    // hears neither finished nor failed.
    return DoRefresh({}, resource, scaling, face, blocks, false, true, nullptr);
}

bool PlayerZELQ::ClearTargetCache(const std::shared_ptr<Resource>& resource,
                                  const std::shared_ptr<SRScalingPipeline>& scaling,
                                  const std::shared_ptr<FaceEnhancer>& face) {
    LOG_INFO("PlayerZELQ::ClearTargetCache");
    // The AI cache is emptied before the task is posted, so the search that follows cannot find a
    // result there. The current item is replaced by one without text blocks.
    ImageAI::Instance().ClearCache();
    return DoRefresh({}, resource, scaling, face, nullptr, true, true, nullptr);
}

bool PlayerZELQ::Refresh(const std::shared_ptr<Resource>& resource,
                         const std::shared_ptr<SRScalingPipeline>& scaling,
                         const std::shared_ptr<FaceEnhancer>& face, const std::shared_ptr<BlockList>& blocks,
                         ProgressCallback progress, void* user) {
    LOG_INFO("[Player]Refresh");
    return DoRefresh(BindProgress(progress, user), resource, scaling, face, blocks, false, false, nullptr);
}

bool PlayerZELQ::ExportSingle(const std::shared_ptr<Resource>& resource,
                              const std::shared_ptr<SRScalingPipeline>& scaling,
                              const std::shared_ptr<FaceEnhancer>& face,
                              const std::shared_ptr<BlockList>& blocks, ProgressCallback progress, void* user,
                              const std::shared_ptr<HostImage>& target) {
    LOG_INFO("PlayerZELQ::Export Single");
    // Differs from Refresh by the target alone; with a null target it behaves as Refresh does.
    return DoRefresh(BindProgress(progress, user), resource, scaling, face, blocks, false, false, target);
}

// Repeats the last request for the screens, which call it from their own threads. It works on a
// copy of the current item, so a refresh that replaces mCurrent meanwhile does not disturb it.
void PlayerZELQ::RefreshCurrent() {
    if (!mExporter.IsIdle()) return;
    RenderItem item;
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        item = mCurrent;
    }
    if (!item.resource) {
        mPlayer.ClearScreens(true);
        if (auto callback = RenderCallbackCopy()) callback(true, false, "");
        return;
    }
    uint64_t seq = 0;
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        seq = ++mRequestSeq;
    }
    // Search only and without progress, so a screen's redraw asks for an existing result and does
    // not start the AI work again.
    mPlayer.PostTask({}, seq, item, false, true, nullptr);
}

void PlayerZELQ::OnImageRendered(uint64_t seq, bool finished, bool failed, std::string message) {
    // A failure while the facade itself cancels is that cancel, not news for the user.
    if (!AIProcessingEnabled.load() && !finished && failed) return;
    uint64_t latest = 0;
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        latest = mRequestSeq;
    }
    auto callback = RenderCallbackCopy();
    // Results of overtaken requests are dropped: if 7 finishes after 8 was posted, the latest
    // number is 8 and the result of 7 goes unreported.
    if (!callback || seq != latest) return;
    if (finished) {
        // The two flags tell three outcomes apart: finished is a shown result, neither flag means
        // nothing was cached, and failed alone is an error.
        LOG_INFO("ImageRendered, Render Target Success.");
    } else if (!failed) {
        LOG_INFO("ImageRendered, Found None Rom Cache.");
    } else {
        LOG_INFO("ImageRendered, Render Target Error.");
    }
    callback(finished, failed, message);
}

// Callers run the copy without holding mCallbackMutex, so the callback may itself call
// SetRenderCallback.
std::function<void(bool, bool, std::string)> PlayerZELQ::RenderCallbackCopy() {
    std::lock_guard<std::mutex> lock(mCallbackMutex);
    return mRenderCallback;
}

void PlayerZELQ::SetRenderCallback(RenderCallback callback, void* user) {
    std::lock_guard<std::mutex> lock(mCallbackMutex);
    // A null callback switches the reports off. Otherwise user is stored as a bare pointer and has
    // to outlive the callback's use.
    if (!callback) {
        mRenderCallback = nullptr;
        return;
    }
    mRenderCallback = [callback, user](bool finished, bool failed, std::string message) {
        callback(finished, failed, std::move(message), user);
    };
}

RenderItem PlayerZELQ::GetCurrentItem() {
    std::lock_guard<std::mutex> lock(mRequestMutex);
    return mCurrent;
}

uint64_t PlayerZELQ::GetRequestSeq() {
    std::lock_guard<std::mutex> lock(mRequestMutex);
    return mRequestSeq;
}

// Switches AI processing off so that running work ends early, waits for the player, then switches
// it on again. The result is the flag's value just before that last step: false, unless another
// thread such as CancelExporting turned it on during the wait.
bool PlayerZELQ::WaitUntilIdle() {
    AIProcessingEnabled.exchange(false);
    mPlayer.WaitUntilIdle();
    return AIProcessingEnabled.exchange(true);
}

void PlayerZELQ::Reset(bool clearScreens) {
    LOG_INFO("PlayerZELQ::Reset");
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        // Emptied first, so that a screen calling RefreshCurrent during the reset finds no
        // resource and posts no new task.
        mCurrent = RenderItem();
    }
    mPlayer.Reset(clearScreens);
    mExporter.Cancel();
    // The caches, the model and the GL state are released after the player and the exporter have
    // been stopped, because their tasks work with them.
    ImageAI::Instance().ClearCache();
    mStore.Clear();
    if (auto* host = dynamic_cast<ImageAI*>(&ImageAI::Instance())) host->ReleaseModel();
    GlobalOpenGL::Instance().Reset();
}

void PlayerZELQ::RefreshScreen() {
    LOG_INFO("PlayerZELQ::RefreshScreen");
    mPlayer.RepaintAll();
}

// ---- text blocks -------------------------------------------------------------------------------------

std::shared_ptr<MediaAttribute> PlayerZELQ::BuildTextAttribute(
    const std::shared_ptr<BlockDuration>& duration) {
    // Same group layout as in BuildVideoAttribute, with effects in group 5 alone. That group is
    // empty too while the built-in text resource does not exist, and the block is then made
    // without an effect.
    MediaAttribute::EffectGroups groups{{0, {}}, {1, {}}, {3, {}}, {5, BuiltinTextEffects(duration)}};
    return std::make_shared<TextAttribute>(nullptr, nullptr, std::move(groups), nullptr);
}

// The block and its text effect take their time from the same BlockDuration, so they start out
// with equal lengths.
std::shared_ptr<BlockAttribute> PlayerZELQ::CreateTextBlock() {
    auto duration = BlockDuration::Create(TimeKey(5000), false, nullptr);
    auto attribute = BuildTextAttribute(duration);
    if (!attribute) return nullptr;
    attribute->SelectStream(nullptr);
    return BlockAttribute::Create(mEventSender, duration, {attribute});
}

// ---- screens and views ---------------------------------------------------------------------------------

int32_t PlayerZELQ::GetScreenMode() {
    return mPlayer.GetScreenMode();
}

void PlayerZELQ::SetScreenMode(int32_t mode) {
    mPlayer.SetScreenMode(mode);
}

GLDevice* PlayerZELQ::GetScreenDevice(bool single, GLDevice** second) {
    return mPlayer.GetScreenDevice(single, second);
}

void PlayerZELQ::SetShowControls(bool show) {
    mPlayer.SetShowControlsAll(show);
}

void PlayerZELQ::SetEnableControls(bool enable) {
    mPlayer.SetEnableControlsAll(enable);
}

void PlayerZELQ::SetActiveEffect(const std::shared_ptr<VideoEffect>& effect,
                                 const std::shared_ptr<BlockAttribute>& block) {
    // Without an active controller the request is dropped, not kept for later.
    if (GLController* controller = mPlayer.GetActiveController()) controller->SetActiveEffect(effect, block);
}

void PlayerZELQ::GetViewGeometry(PairF& displayed, PairF& offset, PairF& viewSize) {
    mPlayer.GetActiveGeometry(displayed, offset, viewSize);
}

void PlayerZELQ::GetViewScaleOffset(ValueKey& scale, PairF& offset) {
    mPlayer.GetActiveScaleOffset(scale, offset);
}

void PlayerZELQ::SetViewScale(const ValueKey& scale, const PairF& point) {
    // The change goes to all views, while GetViewScaleOffset reads the active one.
    mPlayer.ZoomToAll(scale, point);
}

void PlayerZELQ::SetViewOffset(const PairF& offset) {
    mPlayer.SetOffsetAll(offset);
}

void PlayerZELQ::RefreshSplit() {
    mPlayer.RefreshSplitAll();
}

void PlayerZELQ::SetDisplayScale(const ValueKey& scale) {
    mPlayer.SetDisplayScale(scale);
}

// Goes from view pixels to a fraction of the view, through the viewport to a fraction of the
// image, then to displayed pixels. In an 800x600 view the point (400, 150) becomes (0.5, 0.25); if
// the viewport maps that to itself and 1600x1200 is displayed, the result is (800, 300).
PairF PlayerZELQ::MapViewPoint(const PairF& point) {
    PairF displayed, offset, viewSize;
    mPlayer.GetActiveGeometry(displayed, offset, viewSize);
    // A view without a size yet would mean dividing by zero, so a default point is returned.
    if (!(viewSize.x > ValueKey(0.0)) || !(viewSize.y > ValueKey(0.0))) return PairF();
    const PairF normal(point.x / viewSize.x, point.y / viewSize.y);
    const PairF mapped = mPlayer.GetActiveViewport()->MapViewToImage(normal);
    return PairF(mapped.x * displayed.x, mapped.y * displayed.y);
}

// ---- export --------------------------------------------------------------------------------------------

ExportAnalysis PlayerZELQ::AnalyzeExportingResource2(const std::vector<std::shared_ptr<Resource>>& pictures,
                                                     ExportAISettings settings, int32_t gpuIndex,
                                                     DeviceMemoryInfo& memory) {
    LOG_INFO("PlayerZELQ::AnalyzeExportingResource 2");
    // The player has to be idle before the wait for writes, or a preview still running could add
    // another write after it.
    mPlayer.WaitUntilIdle();
    // A result the preview just made may still be on its way to the cache folder.
    mStore.WaitForWrites();
    ExportPlan plan(std::move(settings), gpuIndex, memory);
    for (const auto& picture : pictures) plan.Add(picture);
    return plan.Finish();
}

std::shared_ptr<OutputQueue> PlayerZELQ::ExportGroup(const std::shared_ptr<::ExportGroup>& group,
                                                     const std::shared_ptr<BlockList>& blocks) {
    LOG_INFO("PlayerZELQ::Export Group");
    // A group with an empty key name may come without a model, and ImageRenderer then just resizes
    // and draws text. A named group must bring its model.
    if (!group || (!group->key.name.empty() && !group->model)) {
        LOG_ERROR("Export Error: none group or model.");
        CHECK_FATAL(false, "Export Error: none group or model.");
    }
    for (const auto& record : group->resources) {
        // A record at step 0 or later must already hold a ready image; one with a negative step
        // may come without.
        if (!record || !record->resource ||
            (record->step >= 0 && (!record->image || !record->image->IsReady()))) {
            LOG_ERROR("Export Error: Invalid resource.");
            CHECK_FATAL(false, "Export Error: Invalid resource.");
        }
    }
    // Unlike WaitUntilIdle of this class, this leaves the flag on, so a running preview is not cut
    // short by it.
    mPlayer.WaitUntilIdle();
    auto queue = std::make_shared<OutputQueue>();
    // Shared with CancelExporting, so a group is not posted in the middle of a cancel.
    std::lock_guard<std::mutex> lock(mExportMutex);
    return mExporter.Post(ImageAITask(group, blocks, queue));
}

void PlayerZELQ::CancelExporting() {
    std::lock_guard<std::mutex> lock(mExportMutex);
    LOG_INFO("Cancel Exporting Start.");
    // The flag goes off before Cancel so that a running AI step ends early, and comes on again
    // once Cancel has returned, ready for the next preview or export.
    AIProcessingEnabled.exchange(false);
    mExporter.Cancel();
    AIProcessingEnabled.exchange(true);
    LOG_INFO("Cancel Exporting End.");
}
