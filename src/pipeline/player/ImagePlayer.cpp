/*
 * Runs picture requests on one worker thread: a request waits in a single slot, is decoded or
 * found in the store, goes through its effect chain, and ends on the screens or in a host image.
 * PostTask and Reset share the pending and current tasks and the running focus with the worker
 * under the thread's mutex. RunTask takes the steps in order and passes one DecodeResult along,
 * whose source and target the later steps read or clear. Results come back through onResult and
 * the progress callback, and for an export through its target. The rest keeps the viewports alike
 * and switches between screens 0 and 1 and screen 2 by an atomic mode.
 */
#include "src/pipeline/player/ImagePlayer.h"

#include <stdexcept>

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/ai/effects/ISRScalingPipeline.h"
#include "src/ai/effects/VideoAIEffect.h"
#include "src/ai/effects/WindowFocus.h"
#include "src/pipeline/player/DecodeResult.h"
#include "src/pipeline/player/ImageAIProcessor.h"
#include "src/pipeline/player/ImageCacheStore.h"
#include "src/pipeline/player/MipmapLevels.h"
#include "src/pipeline/player/PartialPicture.h"
#include "src/pipeline/player/ScreenRenderer.h"
#include "src/effects/controls/GLController.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/Viewport.h"

namespace {

const char* YesNo(bool value) {
    return value ? "true" : "false";
}

// The size the screens show the result at: the scaling's planned output, else the source's.
PairF DisplaySizeOf(const MediaAttribute::EffectList& chain, const std::shared_ptr<VideoFrame>& source) {
    PairF displaySize = source ? source->GetSize() : PairF();
    for (const auto& effect : chain) {
        if (auto scaling = std::dynamic_pointer_cast<ISRScalingPipeline>(effect)) {
            const PairF planned = scaling->GetOutputSize();
            // A plan with a zero or negative side is ignored, and the last usable one wins. A
            // 1000x500 source with a scaling planned at 4000x2000 gives 4000x2000; without a
            // scaling it stays 1000x500.
            if (planned.x > ValueKey(0.0) && planned.y > ValueKey(0.0)) displaySize = planned;
        }
    }
    return displaySize;
}

// The levels of a picture, as the store keeps them (made and kept when it has none).
std::shared_ptr<MipmapLevels> LevelsOf(ImageCacheStore* store, const std::shared_ptr<VideoFrame>& picture) {
    if (!picture) return nullptr;
    // With a store, a later call for the same picture gets the same set back, so levels already
    // made are reused between the focus, the screens and later runs. Without a store each call
    // starts a new, empty-handed set.
    std::shared_ptr<MipmapLevels> levels = store ? store->FindMipmaps(picture) : nullptr;
    if (!levels) {
        levels = std::make_shared<MipmapLevels>(picture);
        if (store) store->StoreMipmaps(picture, levels);
    }
    return levels;
}

}  // namespace

ImagePlayer::ImagePlayer(ImageCacheStore* imageStore, std::function<void()> refreshAgain,
                         std::function<void(std::shared_ptr<BlockAttribute>)> onBlock,
                         std::function<void(std::shared_ptr<AttributeCommand>)> onAttributeCommand,
                         std::function<void()> onViewChanged,
                         std::function<std::vector<int>(const PopupContent&)> onPopup,
                         ResultCallback resultCallback)
    : onResult(std::move(resultCallback)), store(imageStore) {
    // The device comes from the shared pool of GlobalOpenGL and is given back with Recycle in the
    // destructor, never deleted here.
    device = GlobalOpenGL::Instance().AcquireDevice("ImagePlayer", true);
    // The screens exist before the thread runs, so a run never meets a half-built map.
    const std::pair<int, int> layout[] = {
        {0, ScreenRenderer::kViewportControl},
        {1, ScreenRenderer::kViewportControl},
        {2, ScreenRenderer::kViewportControl | ScreenRenderer::kSplitControl}};
    for (const auto& [index, flags] : layout) {
        // The callbacks are copied rather than moved, because the loop hands the same ones to each
        // screen. The lambdas hold a bare this, which works because the player owns the screens
        // and clears them in its destructor.
        screens[index] = std::make_unique<ScreenRenderer>(
            index, flags, refreshAgain, [this] { RepaintAll(); }, onBlock, onAttributeCommand, onPopup,
            [this](PairF offset) { SetOffsetAll(offset); },
            [this](ValueKey step, PairF point) { ZoomByAll(step, point); },
            [this](PairF point) { ToggleFitAll(point); }, onViewChanged);
    }
    for (int index : {1, 0, 2}) screens[index]->GetViewport().SetOnChanged(onViewChanged);
    // The mode starts at 0, which shows screens 0 and 1, so the comparison screen starts disabled,
    // just as SetScreenMode(0) would leave it.
    screens[2]->SetEnabled(false);
    Start("ImagePlayer");
}

namespace {

// An export task that ends without its picture still delivers its target, empty: the exporter
// waiting for it learns that nothing comes instead of waiting for ever.
void AbandonExport(const std::shared_ptr<ImagePlayer::Task>& task) {
    // A target that is already ready is left alone, so this can be called after any run, whether
    // or not its picture was delivered. A null task or a preview without a target is accepted too.
    if (task && task->exportTarget && !task->exportTarget->IsReady()) task->exportTarget->Reset(true);
}

}  // namespace

ImagePlayer::~ImagePlayer() {
    // The thread has to end first: a run uses the device and the screens, which are torn down
    // below.
    Quit(true);
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // No run will serve these tasks any more, so an exporter still waiting on either of them
        // is released with an empty target before the tasks are dropped.
        AbandonExport(pending);
        AbandonExport(current);
        pending.reset();
        current.reset();
    }
    if (device) device->Recycle();
    screens.clear();
}

// ---- tasks -------------------------------------------------------------------------------------------

bool ImagePlayer::AreModelsReady(const RenderItem& item) {
    // An item without an attribute counts as not ready, so its request can only look up a stored
    // result and never renders.
    if (!item.attribute) return false;
    for (const auto& effect : item.attribute->GetRenderEffects()) {
        // Effects that are not AI effects need no models and pass; an empty chain is therefore
        // ready.
        auto ai = std::dynamic_pointer_cast<VideoAIEffect>(effect);
        if (ai && !ai->IsModelsReady()) return false;
    }
    return true;
}

// Puts the request into the one pending slot. A request that is replaced there before it ran gets
// no onResult call, so a caller must not wait for a report on every seq.
void ImagePlayer::PostTask(std::function<void(double)> progress, uint64_t seq, const RenderItem& item,
                           bool clearCache, bool searchOnlyRequested,
                           std::shared_ptr<HostImage> exportTarget) {
    // Asked before the lock: model readiness takes the effects' own locks.
    const bool modelsReady = AreModelsReady(item);
    Lock();
    // A pending export replaced before it ran ends empty.
    std::shared_ptr<Task> replaced;
    if (pending && pending->exportTarget) {
        replaced = pending;
        pending.reset();
    }
    // A waiting preview's task object is reused, and each of its fields is overwritten below, so
    // nothing of the old request remains. A field added to Task has to be set here as well.
    if (!pending) pending = std::make_shared<Task>();
    pending->progress = std::move(progress);
    pending->seq = seq;
    pending->item = item;
    pending->clearCache = clearCache;
    // Read as (A and no export) ? true : !modelsReady. A preview that clears the cache only
    // searches, even with its models ready; an export ignores both flags and is search-only just
    // when its models are missing. This must come before the next line, which moves exportTarget
    // away.
    pending->searchOnly = (clearCache || searchOnlyRequested) && !exportTarget ? true : !modelsReady;
    pending->exportTarget = std::move(exportTarget);
    // The running preview's remaining windows serve no one once another picture is asked for, or
    // another rendering of any: they stop. Looking up a stored result of the same picture, or an
    // export, leaves it running.
    if (runningFocus && !pending->exportTarget && (!pending->searchOnly || item.resource != runningResource))
        runningFocus->Stop();
    UnlockAndNotify();
    // Done after unlocking, so code woken by the empty target does not run into the mutex still
    // held here. For a replaced preview the pointer is null and nothing happens.
    AbandonExport(replaced);
}

// Takes no lock itself although PostTask writes pending under the mutex, so it counts on being
// called with the mutex held; FetchWork does too.
bool ImagePlayer::HasWork() {
    return pending != nullptr;
}

bool ImagePlayer::FetchWork() {
    // Moving the task out empties the slot, so a PostTask during the run makes a new Task instead
    // of changing the one being run.
    current = std::move(pending);
    pending.reset();
    return true;
}

void ImagePlayer::Run() {
    while (!IsStopRequested()) {
        if (!WaitForWork()) break;
        std::shared_ptr<Task> task;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            // The local copy keeps the task alive for the whole run, even if current is cleared
            // meanwhile.
            task = current;
        }
        if (!task) break;
        try {
            // An exception ends only this task: it is reported as failed under the task's seq, and
            // the loop goes on to the target clean-up and the next task.
            RunTask(task);
        } catch (const std::exception& e) {
            LOG_ERROR("ImagePlayer Run failed: %s", e.what());
            if (onResult) onResult(task->seq, false, true, e.what());
        } catch (...) {
            LOG_ERROR("ImagePlayer Run failed: unknown exception");
            if (onResult) onResult(task->seq, false, true, "unknown exception");
        }
        AbandonExport(task);
    }
}

void ImagePlayer::RunTask(const std::shared_ptr<Task>& task) {
    const RenderItem& item = task->item;
    const bool bExport = task->exportTarget != nullptr;
    // Readiness is asked again because it may have changed since posting. It can only narrow the
    // request: one posted as search-only stays so even if the models have arrived since.
    const bool bSearchOnly = !AreModelsReady(item) || task->searchOnly;
    LOG_INFO("ImagePlayer Run start, bSearchOnly: %s, bExport: %s", YesNo(bSearchOnly), YesNo(bExport));

    MediaAttribute::EffectList chain;
    if (item.attribute) chain = item.attribute->GetRenderEffects();
    DecodeResult result = DecodeForTask(task, chain, bExport, bSearchOnly);

    bool render = true;
    if (bSearchOnly && !result.target) {
        // Neither finished nor failed: this tells the caller that the search found no stored
        // result. The run goes on without rendering, so the source is still shown.
        if (onResult) onResult(task->seq, false, false, "");
        render = false;
    }
    // A preview has nothing to show without its source. An export goes on, since a stored result
    // may be all it needs.
    if (!result.source && !bExport) {
        LOG_WARN("ImagePlayer Run: None origin frame.");
        if (onResult) onResult(task->seq, false, true, "");
        return;
    }

    // A preview's chain fills the bar up to its share; the screens' levels below fill the rest.
    std::function<void(double)> chainProgress = task->progress;
    // With a share of 0.9, a chain that is half done shows as 0.45. An export makes no screen
    // levels, so its chain keeps the whole bar.
    if (!bExport && task->progress)
        chainProgress = [progress = task->progress](double value) { progress(value * kChainShare); };
    // A rendering preview shows its picture's windows over the source as they are done, those in
    // view first.
    std::shared_ptr<WindowFocus> focus;
    if (!bExport && render) {
        focus = MakeFocus(item, DisplaySizeOf(chain, result.source), LevelsOf(store, result.source),
                          std::make_shared<PartialPicture>());
        std::lock_guard<std::mutex> lock(Mutex());
        // Published under the mutex so that PostTask, on another thread, can stop this preview;
        // the picture is kept beside it to tell a request for the same one from a request for
        // another.
        runningFocus = focus;
        runningResource = item.resource;
    }
    std::string errorText;
    // No lock is held during the chain, otherwise PostTask could neither queue a request nor stop
    // the focus until it ended.
    const bool ok = ImageAIProcessor::ProcessPreview(chainProgress, device, store, item, bExport, render,
                                                     result, &errorText, focus);
    if (focus) {
        std::lock_guard<std::mutex> lock(Mutex());
        // Only this run's own focus is withdrawn. After this a new request can no longer stop the
        // run, and its picture goes on to the screens.
        if (runningFocus == focus) {
            runningFocus.reset();
            runningResource.reset();
        }
    }
    // This must be tested before the failure branch, or a replaced preview would be reported as an
    // error. A stop that comes too late, with the chain already successful, is ignored and the
    // picture is shown.
    if (!ok && focus && focus->Stopped()) {
        // Replaced while it ran: the next request shows what it asks for; this one reports nothing.
        LOG_INFO("ImagePlayer Run: the preview was replaced before its picture was done.");
        return;
    }
    if (!ok && render) {
        ReportFailure(task, bExport, errorText, result);
        // Turning render off marks the screens' tasks as not processed and suppresses the success
        // report below, so a failed preview is reported once.
        render = false;
    }

    if (bExport) {
        // Also called after a failure, so the target is served in either case. A successful export
        // makes no onResult call; its target is the answer.
        ExportResult(task, ok, result);
        return;
    }

    const PairF displaySize = DisplaySizeOf(chain, result.source);
    LOG_INFO("ImagePlayer Run Create Screen Image Finshed, Source: %s, Target: %s",
             YesNo(result.source != nullptr), YesNo(result.target != nullptr));
    const bool notProcessed = !render;

    std::shared_ptr<MipmapLevels> sourceSet = LevelsOf(store, result.source);
    std::shared_ptr<MipmapLevels> targetSet = LevelsOf(store, result.target);
    // The levels come before the posting, so the screens find the ones they need already made, and
    // success is reported only after the pictures were handed over.
    MakeScreenLevels(task, displaySize, sourceSet, targetSet, result.source);
    PostToScreens(item, displaySize, sourceSet, targetSet, notProcessed);

    if (render && onResult) onResult(task->seq, true, false, "");
    std::lock_guard<std::mutex> lock(Mutex());
    // Reset may have cleared current already, so it is dropped only if it is still this task.
    if (current == task) current.reset();
}

DecodeResult ImagePlayer::DecodeForTask(const std::shared_ptr<Task>& task,
                                        const MediaAttribute::EffectList& chain, bool bExport,
                                        bool bSearchOnly) {
    const RenderItem& item = task->item;
    // An export that keeps the model's precision runs its chain from the source: the stored results
    // hold bytes only.
    bool precise = false;
    if (bExport) {
        for (const auto& effect : chain) {
            auto scaling = std::dynamic_pointer_cast<ISRScalingPipeline>(effect);
            if (scaling && scaling->KeepsPrecision()) precise = true;
        }
    }
    // The last argument is true for previews and for exports that keep precision, which both need
    // the source; another export can do with a stored result.
    DecodeResult result =
        ImageAIProcessor::DecodeAndStore(device, store, item, bExport, task->clearCache, !bExport || precise);
    if (precise) {
        // The target and its effect id go together: the id tells how far along the chain the
        // target is, and with both cleared the chain starts from the source.
        result.target.reset();
        result.cachedEffectId.clear();
    }
    LOG_INFO("ImagePlayer Run Decoding image finshed, Source: %s, Target: %s",
             YesNo(result.source != nullptr), YesNo(result.target != nullptr));

    // For a chain A, B, C a result stored after B is dropped and one stored after C is kept. A
    // rendering run skips this test, because it can continue from B. The check for an empty chain
    // must precede back().
    if (bSearchOnly && result.target && !chain.empty() && result.cachedEffectId != chain.back()->GetId()) {
        // Only a prefix of the chain is cached: not a result to show.
        result.target.reset();
        result.cachedEffectId.clear();
    }
    return result;
}

void ImagePlayer::ReportFailure(const std::shared_ptr<Task>& task, bool bExport, const std::string& errorText,
                                DecodeResult& result) {
    LOG_INFO("ImagePlayer Run RenderImage Failed: %s", errorText.c_str());
    if (onResult) onResult(task->seq, false, true, errorText);
    if (!bExport) {
        // Whatever the failed chain left behind is no result: the source is shown again.
        result.target.reset();
        result.cachedEffectId.clear();
        // Runs with rendering off and without an error text, so this second pass prepares the
        // source only and cannot report a second failure.
        ImageAIProcessor::ProcessPreview(task->progress, device, store, task->item, bExport, false, result,
                                         nullptr);
    }
}

void ImagePlayer::ExportResult(const std::shared_ptr<Task>& task, bool ok, const DecodeResult& result) {
    const RenderItem& item = task->item;
    // The text layers go over the finished picture, as the group export draws them.
    std::shared_ptr<VideoFrame> picture = result.target;
    if (ok && picture && item.blocks && !item.blocks->empty()) {
        // The environment has to live while the text is drawn, hence the inner scope. If drawing
        // fails, the picture becomes null and is passed on as such, so an export lacking its text
        // is not delivered as if it were complete.
        GLEnvironment environment(device);
        picture = ImageAIProcessor::RenderText(device, environment, item.blocks, true, picture, PairF(0, 0),
                                               PairF(1, 1), ValueKey(1.0));
        if (!picture) LOG_ERROR("ImagePlayer: the text layers could not be drawn on the export.");
    }
    ImageAIProcessor::ExportImage(picture, task->exportTarget);
}

void ImagePlayer::MakeScreenLevels(const std::shared_ptr<Task>& task, const PairF& displaySize,
                                   const std::shared_ptr<MipmapLevels>& sourceSet,
                                   const std::shared_ptr<MipmapLevels>& targetSet,
                                   const std::shared_ptr<VideoFrame>& source) {
    // The screens' levels: those the enabled screens' zooms draw from are made now, under the rest
    // of the bar, so it is full only once the picture can be shown; any other level is made by a
    // screen when a zoom first asks for it.
    std::vector<ValueKey> sourceWanted, targetWanted;
    const int sourceWidth = source ? source->GetWidth() : 0;
    for (auto& [index, screen] : screens) {
        ValueKey zoom, ratio;
        // Disabled screens and those that give no zoom for this picture are skipped. Two screens
        // at the same zoom add the same ratio twice.
        if (!screen->IsEnabled() || !screen->ZoomFor(displaySize, task->item.resource, zoom)) continue;
        // As the pass picks them: the result at the zoom, the source at the zoom times its
        // enlargement to the displayed size.
        if (targetSet && targetSet->LevelFor(zoom, ratio)) targetWanted.push_back(ratio);
        // With a source 1000 wide shown at 4000 and a zoom of 0.5, the source is drawn at 0.5 * 4
        // = 2, while the result is drawn at 0.5. The width test keeps a missing source from
        // dividing by zero.
        if (sourceSet && sourceWidth > 0 &&
            sourceSet->LevelFor(zoom * (displaySize.x / ValueKey(sourceWidth)), ratio))
            sourceWanted.push_back(ratio);
    }
    // The two sets share the rest of the bar by the pixels they read.
    const double sourceWork = sourceSet ? sourceSet->WorkFor(sourceWanted) : 0.0;
    const double targetWork = targetSet ? targetSet->WorkFor(targetWanted) : 0.0;
    const double total = sourceWork + targetWork;
    bool full = false;
    // Maps one set's progress into the last tenth of the bar. With source work 300 and target work
    // 100, the finished source gives 300 / 400 = 0.75, shown as 0.9 + 0.1 * 0.75 = 0.975. With no
    // work the callback is empty, which also avoids dividing by zero.
    const auto share = [&](double from, double part) -> std::function<void(double)> {
        if (!task->progress || total <= 0.0 || part <= 0.0) return {};
        // The callback refers to the local variable full, so it may be called only while this
        // method runs.
        return [&full, progress = task->progress, from, part, total](double done) {
            const double value = (from + part * done) / total;
            full = value >= 1.0;
            progress(full ? 1.0 : kChainShare + (1.0 - kChainShare) * value);
        };
    };
    // Work above zero implies that the set exists, so no null test is needed. The source goes
    // first, because the target's share starts where the source's ends.
    if (sourceWork > 0.0) sourceSet->Make(sourceWanted, share(0.0, sourceWork));
    if (targetWork > 0.0) targetSet->Make(targetWanted, share(sourceWork, targetWork));
    // Completes the bar when there was nothing to make or the last step never reached the end; the
    // flag prevents sending 1.0 twice.
    if (!full && task->progress) task->progress(1.0);
}

void ImagePlayer::PostToScreens(const RenderItem& item, const PairF& displaySize,
                                const std::shared_ptr<MipmapLevels>& sourceSet,
                                const std::shared_ptr<MipmapLevels>& targetSet, bool notProcessed) {
    LOG_INFO("Sending image to screen");
    const std::pair<ValueKey, ValueKey> size{displaySize.x, displaySize.y};
    // The screens get their tasks whatever the mode is, including the disabled ones.
    screens[0]->PostTask(item, size, sourceSet, targetSet, notProcessed);
    screens[2]->PostTask(item, size, sourceSet, targetSet, notProcessed);
    RenderItem sourceOnly = item;
    // Only the copy loses its attribute, so screen 1 gets the picture without effects while the
    // other two keep theirs.
    sourceOnly.attribute.reset();
    screens[1]->PostTask(sourceOnly, size, sourceSet, targetSet, notProcessed);
}

std::shared_ptr<WindowFocus> ImagePlayer::MakeFocus(const RenderItem& item, const PairF& displaySize,
                                                    const std::shared_ptr<MipmapLevels>& sourceSet,
                                                    const std::shared_ptr<PartialPicture>& partial) {
    const std::shared_ptr<Resource> resource = item.resource;
    // Read at every pick: a pan or zoom while the pass runs reorders the windows not yet begun.
    auto view = [this, resource, displaySize](WindowFocus::Region& region) {
        // The mode is atomic, so the worker can read it here without a lock, and a switch of
        // layout during the pass takes effect at the next pick.
        ScreenRenderer* screen = screens.at(mode.load() != 0 ? 2 : 0).get();
        return screen->VisibleFor(displaySize, resource, region.x, region.y, region.width, region.height);
    };
    const std::pair<ValueKey, ValueKey> size{displaySize.x, displaySize.y};
    // A window out of view changes nothing on screen: it is kept for a pan, which draws anew.
    auto finished = [this, item, size, sourceSet, partial](const cv::Mat& picture, const cv::Rect& written,
                                                           bool inView) {
        // The window is added before the view test, so one finished out of view is already in the
        // shared partial picture when a later task draws it.
        partial->Add(picture, written);
        if (!inView) return;
        // Screen 1 is left out because it shows only the source. The target set is null, as no
        // complete result exists yet; the partial picture stands in for it.
        for (int index : {0, 2}) screens.at(index)->PostTask(item, size, sourceSet, nullptr, false, partial);
    };
    return std::make_shared<WindowFocus>(std::move(view), std::move(finished));
}

// ---- screens and views ---------------------------------------------------------------------------------

void ImagePlayer::Reset(bool clearScreens) {
    // The wait must come before the lock, since a run needs the mutex to finish. A task posted
    // between the two is dropped below, without a report but with its export target released.
    SecureThread::WaitUntilIdle();
    Lock();
    std::shared_ptr<Task> dropped = pending;
    pending.reset();
    current.reset();
    UnlockAndNotify();
    AbandonExport(dropped);
    ClearScreens(clearScreens);
}

void ImagePlayer::ClearScreens(bool clearScreens) {
    // Each screen is reset either way; the flag is only passed on to it.
    for (auto& [index, screen] : screens) screen->Reset(clearScreens);
}

void ImagePlayer::SetScreenMode(int32_t newMode) {
    mode.exchange(newMode);
    // The view comes from the screen of the layout being left: screen 2 when going to mode 0,
    // otherwise screen 0. Any mode other than 0 means the comparison screen.
    ScreenRenderer* from = newMode == 0 ? screens[2].get() : screens[0].get();
    const PairF imageSize = from->GetViewport().GetImageSize();
    ValueKey scale;
    PairF offset;
    from->GetViewport().GetScaleOffset(scale, offset);
    auto carry = [&](ScreenRenderer* to) {
        Viewport& view = to->GetViewport();
        // The image size is set first, because scale and offset apply to it. The offset comes
        // last, so that zooming cannot shift it from the copied value.
        view.SetImageSize(imageSize, false);
        view.ZoomTo(scale, PairF(-1, -1));
        view.SetOffset(offset);
    };
    if (newMode == 0) {
        // The view is carried over before the screens are enabled, so they start with the position
        // and scale the user just had.
        carry(screens[0].get());
        carry(screens[1].get());
        screens[2]->SetEnabled(false);
        screens[0]->SetEnabled(true);
        screens[1]->SetEnabled(true);
    } else {
        carry(screens[2].get());
        screens[0]->SetEnabled(false);
        screens[1]->SetEnabled(false);
        screens[2]->SetEnabled(true);
    }
    Lock();
    mode.exchange(newMode);
    UnlockAndNotify();
}

GLDevice* ImagePlayer::GetScreenDevice(bool single, GLDevice** second) {
    // In the single case second is not written, so a caller has to initialise it if it reads it
    // afterwards.
    if (single) return screens[2]->GetDevice();
    if (second) *second = screens[1]->GetDevice();
    return screens[0]->GetDevice();
}

ScreenRenderer* ImagePlayer::GetScreen(int index) {
    // Looks the index up with find, because operator[] would insert an empty screen for an unknown
    // index, which the loops over all screens would then dereference.
    auto it = screens.find(index);
    return it == screens.end() ? nullptr : it->second.get();
}

GLController* ImagePlayer::GetActiveController() {
    return screens[mode.load() != 0 ? 2 : 0]->GetController();
}

Viewport* ImagePlayer::GetActiveViewport() {
    // The viewport belongs to the screen, so the pointer must not be kept beyond the player's
    // life. After a mode change it may no longer be the active one.
    return &screens[mode.load() != 0 ? 2 : 0]->GetViewport();
}

void ImagePlayer::GetActiveGeometry(PairF& displayed, PairF& offset, PairF& viewSize) {
    GetActiveViewport()->GetGeometry(displayed, offset, viewSize);
}

void ImagePlayer::GetActiveScaleOffset(ValueKey& scale, PairF& offset) {
    GetActiveViewport()->GetScaleOffset(scale, offset);
}

void ImagePlayer::SetDisplayScale(const ValueKey& scale) {
    for (auto& [index, screen] : screens) {
        screen->GetViewport().SetDisplayScale(scale);
        screen->Repaint();
    }
}

void ImagePlayer::SetOffsetAll(const PairF& offset) {
    // Disabled screens are moved too, and so is the screen whose gesture led here; it gets its new
    // offset from this loop like the others.
    for (auto& [index, screen] : screens) screen->GetViewport().SetOffset(offset);
}

void ImagePlayer::ZoomToAll(const ValueKey& scale, const PairF& point) {
    for (auto& [index, screen] : screens) screen->GetViewport().ZoomTo(scale, point);
}

void ImagePlayer::ZoomByAll(const ValueKey& step, const PairF& point) {
    for (auto& [index, screen] : screens) screen->GetViewport().ZoomBy(step, point);
}

void ImagePlayer::ToggleFitAll(const PairF& point) {
    for (auto& [index, screen] : screens) screen->GetViewport().ToggleFit(point);
}

void ImagePlayer::RepaintAll() {
    for (auto& [index, screen] : screens) screen->Repaint();
}

void ImagePlayer::RefreshSplitAll() {
    // Goes to every controller, although only screen 2 was created with the split control.
    for (auto& [index, screen] : screens) screen->GetController()->RefreshSplit();
}

void ImagePlayer::SetEnableControlsAll(bool enable) {
    for (auto& [index, screen] : screens) screen->GetController()->SetEnableControls(enable);
}

void ImagePlayer::SetShowControlsAll(bool show) {
    for (auto& [index, screen] : screens) screen->GetController()->SetShowControls(show);
}

void ImagePlayer::WaitUntilIdle() {
    // The qualified name is needed: an unqualified call would find this method again and recurse
    // without end.
    SecureThread::WaitUntilIdle();
}
