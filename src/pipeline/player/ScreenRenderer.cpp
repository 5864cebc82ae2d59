#include "src/pipeline/player/ScreenRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/model/effectmodel/AttributeCommand.h"
#include "src/gl/frames/CVFrame.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/platform/egl/GLApi.h"
#include "src/pipeline/player/ImageAIProcessor.h"
#include "src/pipeline/player/PartialPicture.h"
#include "src/pipeline/player/PreviewControlFactory.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/controls/GLCtrlBase.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/split/SplitEffect.h"
#include "src/effects/split/SplitResource.h"
#include "src/foundation/utils/CanvasInfo.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SettingsAccess.h"
#include "src/foundation/utils/SettingsSchema.h"

namespace {

// How long a paint of the screen's window waits for its pass (see OnDevicePaint).
constexpr std::chrono::milliseconds kPaintWait(100);

// An odd pixel count moves one step away from zero, so the picture always has even sides.
int MakeEven(int value) {
    if (value % 2 == 0) return value;
    return value > 0 ? value + 1 : value - 1;
}

}  // namespace

ScreenRenderer::ScreenRenderer(int index, int controlFlags, std::function<void()> refreshAgain,
                               std::function<void()> repaintAll,
                               std::function<void(std::shared_ptr<BlockAttribute>)> onBlock,
                               std::function<void(std::shared_ptr<AttributeCommand>)> onAttributeCommand,
                               std::function<std::vector<int>(const PopupContent&)> onPopup,
                               std::function<void(PairF)> setOffsetAll,
                               std::function<void(ValueKey, PairF)> zoomByAll,
                               std::function<void(PairF)> toggleFitAll, std::function<void()> onViewChanged)
    : screenIndex(index) {
    device = CreateGLDevice(&GlobalOpenGL::Instance(), false, false);
    if (!device) {
        LOG_ERROR("ScreenRenderer: no screen device could be made.");
        throw std::runtime_error("CHECK_FATAL");
    }
    device->SetName("ScreenRenderer");
    device->Lock(nullptr);
    controller = std::make_unique<GLController>(device, device->GetPainter(), nullptr, controlFlags, nullptr,
                                                std::make_shared<PreviewControlFactory>());
    device->Unlock(nullptr);
    device->SetPaintCallback([this] { OnDevicePaint(); });

    controller->SetMappingCallbacks(
        // The view is laid out in the device's pixels: the controls' sizes follow the interface's
        // scale times the screen's pixel ratio, so they keep their size to the eye on a dense screen.
        [this] { return device->GetSize(); },
        [this] { return ValueKey(viewport.GetDisplayScale().value * device->pixelRatio()); },
        [this] { return viewport.GetDisplayedSize(); },
        [this](PairF p) { return viewport.MapViewToImage(p); },
        [this](PairF p) { return viewport.MapImageToView(p); }, std::move(setOffsetAll), std::move(zoomByAll),
        [this] { return GetZoom(); }, std::move(toggleFitAll), std::move(onViewChanged), nullptr);
    // The preview shows a control's menu later (an empty answer here); the chosen path comes back
    // through GLController::DeliverPopupChoice.
    controller->SetPopupQueryCallback(std::move(onPopup));
    controller->SetQueryCallbacks(
        nullptr, nullptr, nullptr,
        [this] {
            std::vector<GLController::HostEntry> entries;
            for (const ShowingBlock& shown : GetShowingBlocks()) entries.push_back({shown.block});
            return entries;
        },
        [this](const GLController::Target& target) {
            std::vector<GLController::Block> blocks;
            if (auto attribute = GetBlockAttribute(FindShownBlock(target))) blocks.push_back(attribute);
            return blocks;
        },
        nullptr);
    controller->SetGeometryCallbacks(
        [refreshAgain = std::move(refreshAgain)] {
            if (refreshAgain) refreshAgain();
            return 0;
        },
        std::move(repaintAll),
        [this, onBlock = std::move(onBlock)](const GLController::Target& target, int) {
            if (onBlock) onBlock(FindShownBlock(target));
        },
        nullptr,
        [onAttributeCommand = std::move(onAttributeCommand)](const std::shared_ptr<CBaseCommand>& command,
                                                             int) {
            auto attributeCommand = std::dynamic_pointer_cast<AttributeCommand>(command);
            if (onAttributeCommand && attributeCommand) onAttributeCommand(attributeCommand);
        },
        nullptr, nullptr, nullptr, nullptr);
    controller->SetAllControlsShown(true);

    if (controlFlags & kSplitControl) {
        auto duration = BlockDuration::Create(TimeKey(5000), false, nullptr);
        auto resource = std::make_shared<SplitResource>();
        splitEffect = std::dynamic_pointer_cast<SplitEffect>(resource->CreateEffect(duration));
        controller->SetSplitSource(splitEffect);
        if (screenIndex != 2) {
            LOG_ERROR("ScreenRenderer Error Screen Type For Ctrl Types.");
            splitEffect.reset();
            device->Lock(nullptr);
            controller.reset();
            device->Unlock(nullptr);
            delete device;
            device = nullptr;
            throw std::runtime_error("CHECK_FATAL");
        }
    }
    Start("ScreenRenderer");
}

ScreenRenderer::~ScreenRenderer() {
    Quit(true);
    {
        std::lock_guard<std::mutex> lock(Mutex());
        pending.reset();
        current.reset();
        last.reset();
    }
    splitEffect.reset();
    if (!device) return;
    device->Lock(nullptr);
    // Frames give their textures back to the device's pool, so they go while it exists.
    renderCache.Clear();
    controller.reset();
    device->Unlock(nullptr);
    device->SetPaintCallback(nullptr);
    delete device;
}

// ---- handing over work ---------------------------------------------------------------------------

void ScreenRenderer::PostTask(const RenderItem& item, const std::pair<ValueKey, ValueKey>& size,
                              std::shared_ptr<MipmapLevels> source, std::shared_ptr<MipmapLevels> target,
                              bool wait, std::shared_ptr<PartialPicture> partial) {
    auto task = std::make_shared<Task>();
    task->partial = std::move(partial);
    task->item = item;
    task->width = size.first;
    task->height = size.second;
    task->sourceMipmaps = std::move(source);
    task->targetMipmaps = std::move(target);
    task->textBlocks = item.blocks;
    std::unique_lock<std::mutex> lock(Mutex());
    pending = std::move(task);
    if (!ShouldExit() && wait) syncWait = true;
    Condition().notify_all();
    if (enabled && wait) Condition().wait(lock, [this] { return ShouldExit() || !syncWait; });
}

void ScreenRenderer::Repaint() {
    Lock();
    if (!pending) pending = last ? last : std::make_shared<Task>();
    UnlockAndNotify();
}

void ScreenRenderer::OnDevicePaint() {
    std::unique_lock<std::mutex> lock(Mutex());
    if (!pending) pending = last ? last : std::make_shared<Task>();
    if (!ShouldExit()) repaintWait = true;
    Condition().notify_all();
    // Qt paints nothing of this native window: the wait only lets a resize show the picture at its
    // new size before the GUI goes on. None while a pass runs, and bounded: a screen's first pass
    // over a picture (its upload, the driver compiling the screen's programs) takes up to a second on
    // the CPU's GL, and the GUI held that long kept everything queued to it waiting, the preview's
    // rendering request among them. The pass asked for presents when it is done.
    if (enabled && !rendering)
        Condition().wait_for(lock, kPaintWait, [this] { return ShouldExit() || !repaintWait; });
}

void ScreenRenderer::Reset(bool dropLastOutput) {
    std::unique_lock<std::mutex> lock(Mutex());
    if (dropLastOutput) {
        renderCache.DropLastOutput();
        shown = Shown::Cleared;
    }
    pending = std::make_shared<Task>();
    if (!ShouldExit()) syncWait = true;
    Condition().notify_all();
    if (enabled) Condition().wait(lock, [this] { return ShouldExit() || !syncWait; });
}

void ScreenRenderer::SetEnabled(bool flag) {
    Lock();
    enabled = flag;
    UnlockAndNotify();
}

bool ScreenRenderer::IsEnabled() {
    std::lock_guard<std::mutex> lock(Mutex());
    return enabled;
}

bool ScreenRenderer::HasWork() {
    return pending && enabled;
}

bool ScreenRenderer::IsAnotherPicture(const std::shared_ptr<Resource>& resource) const {
    if (!resource) return false;
    switch (shown) {
        case Shown::Nothing:
            return false;  // the first picture keeps the view it was given
        case Shown::Cleared:
            return true;
        case Shown::Picture:
            // By owner, so a picture made where a removed one lay is still another picture.
            return shownResource.owner_before(resource) || resource.owner_before(shownResource);
    }
    return false;
}

bool ScreenRenderer::FetchWork() {
    // Compared with the picture shown, not with the task before: the empty task of a reset (the
    // player's before every export) would make the same picture, drawn again, a new one, and its
    // view would go back to where a new picture starts.
    if (pending && pending->item.resource) {
        if (IsAnotherPicture(pending->item.resource)) pending->resourceChanged = true;
        shown = Shown::Picture;
        shownResource = pending->item.resource;
    }
    if (syncWait) {
        last.reset();
        current.reset();
        syncWait = false;
        Condition().notify_all();
    }
    current = std::move(pending);
    pending.reset();
    last = current;
    return true;
}

// ---- accessors for the controller ------------------------------------------------------------------

std::vector<ShowingBlock> ScreenRenderer::GetShowingBlocks() {
    std::lock_guard<std::mutex> lock(Mutex());
    std::vector<ShowingBlock> shown;
    // The source screen draws no text, so a press there must not pick one it cannot show.
    if (screenIndex == 1 || !last || !last->textBlocks) return shown;
    for (const auto& block : *last->textBlocks) {
        ShowingBlock entry;
        entry.block = block;
        shown.push_back(entry);
    }
    return shown;
}

std::shared_ptr<IBlockAttribute> ScreenRenderer::GetBlockAttribute(
    const std::shared_ptr<BlockAttribute>& block) {
    return block;
}

std::shared_ptr<BlockAttribute> ScreenRenderer::FindShownBlock(const std::shared_ptr<void>& target) {
    // The controller hands back the targets it got from the host list; only blocks shown now count.
    if (!target) return nullptr;
    for (const ShowingBlock& shown : GetShowingBlocks()) {
        if (static_cast<void*>(shown.block.get()) == target.get()) return shown.block;
    }
    return nullptr;
}

ValueKey ScreenRenderer::GetZoom() {
    ValueKey scale;
    PairF offset;
    viewport.GetScaleOffset(scale, offset);
    return scale;
}

bool ScreenRenderer::ZoomFor(const PairF& size, const std::shared_ptr<Resource>& resource, ValueKey& zoom) {
    const int w = device->width();
    const int h = device->height();
    if (w <= 0 || h <= 0) return false;
    bool resourceChanged = false;
    {
        // As the pass will see it: FetchWork compares the task's resource with the picture shown.
        std::lock_guard<std::mutex> lock(Mutex());
        resourceChanged = IsAnotherPicture(resource);
    }
    zoom = viewport.ScaleAfter(PairF(w, h), size, resourceChanged, KeepScaleSetting());
    return true;
}

bool ScreenRenderer::VisibleFor(const PairF& size, const std::shared_ptr<Resource>& resource, double& x, double& y,
                                double& width, double& height) {
    const int w = device->width();
    const int h = device->height();
    if (w <= 0 || h <= 0 || !(size.x > ValueKey(0.0)) || !(size.y > ValueKey(0.0))) return false;
    bool resourceChanged = false;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        resourceChanged = IsAnotherPicture(resource);
    }
    int rx = 0, ry = 0, rw = 0, rh = 0;
    viewport.RegionAfter(PairF(w, h), size, resourceChanged, KeepScaleSetting(), rx, ry, rw, rh);
    // The viewport counts its rows from the picture's bottom.
    const double pw = size.x.value;
    const double ph = size.y.value;
    x = rx / pw;
    y = (ph - (ry + rh)) / ph;
    width = rw / pw;
    height = rh / ph;
    return rw > 0 && rh > 0;
}

ScreenRenderer::CutRecord ScreenRenderer::LastCut() {
    std::lock_guard<std::mutex> lock(hookMutex);
    return lastCut;
}

std::shared_ptr<const ScreenRenderer::Task> ScreenRenderer::LastTask() {
    std::lock_guard<std::mutex> lock(Mutex());
    return last;
}

void ScreenRenderer::SetPresentHook(std::function<void(int, int)> hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    presentHook = std::move(hook);
}

void ScreenRenderer::SetShownHook(std::function<void(int, int)> hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    shownHook = std::move(hook);
}

bool ScreenRenderer::KeepScaleSetting() {
    void* answer = nullptr;
    if (InvokeMediaHostService("GetConfiguration", &answer) < 0 || answer == nullptr)
        return SettingsSchema::DefaultPreviewKeepScale().boolDefault;
    return SettingsAccess::GetBool(static_cast<CConfigurations*>(answer),
                                   SettingsSchema::DefaultPreviewKeepScale());
}

// ---- the render thread -----------------------------------------------------------------------------

void ScreenRenderer::Run() {
    GLEnvironment environment(device);
    while (!IsStopRequested()) {
        if (!WaitForWork()) break;
        std::shared_ptr<Task> task;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            task = current;
        }
        if (!task) break;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            rendering = true;
        }
        try {
            RenderPass(task);
        } catch (const std::exception& e) {
            LOG_ERROR("ScreenRenderer %d: render pass failed (%s); presenting the previous picture",
                      screenIndex, e.what());
            try {
                std::shared_ptr<VideoFrame> previous;
                renderCache.ExchangeOutput(previous);
                Present(previous, device->width(), device->height());
            } catch (const std::exception&) {
            }
        }
        std::lock_guard<std::mutex> lock(Mutex());
        rendering = false;
        repaintWait = false;
        Condition().notify_all();
    }
}

ScreenRenderer::Display ScreenRenderer::ComputeDisplay(const ValueKey& W, const ValueKey& H,
                                                       const ValueKey& Wt, const ValueKey& Ht, int x, int y,
                                                       int w, int h, const ValueKey& z) {
    Display d;
    if (!(W > ValueKey(0.0)) || !(H > ValueKey(0.0)) || w <= 0 || h <= 0 || !(Wt > ValueKey(0.0)) ||
        !(Ht > ValueKey(0.0)))
        return d;
    const ValueKey vw(w), vh(h);
    d.fx = vw / W * z;
    d.fy = vh / H * z;
    if (Wt > W || Ht > H) {
        if (vw / vh > W / H) {
            d.fx = ValueKey(1.0);
            d.fy = (W / H) * vh / vw;
        } else {
            d.fy = ValueKey(1.0);
            d.fx = (H / W) * vw / vh;
        }
    }
    d.dw = d.fx * W;
    d.dh = d.fy * H;
    d.DW = MakeEven(d.dw.ToInt());
    d.DH = MakeEven(d.dh.ToInt());
    d.fx = ValueKey(d.DW) / W;
    d.fy = ValueKey(d.DH) / H;
    d.origin = PairF(ValueKey(x) / Wt, ValueKey(y) / Ht);
    d.size = PairF(vw / Wt, vh / Ht);
    return d;
}

cv::Mat ScreenRenderer::CutLevel(const cv::Mat& level, const Display& display, const ValueKey& s,
                                 int* interpolation) {
    if (level.empty() || display.DW <= 0 || display.DH <= 0 || !(display.dw > ValueKey(0.0)) ||
        !(display.dh > ValueKey(0.0)))
        return cv::Mat();
    const double lw = level.cols, lh = level.rows;
    const double x0 = lw * display.origin.x.value;
    const double y0 = lh * display.origin.y.value;
    const double wl = lw * display.size.x.value;
    const double hl = lh * display.size.y.value;
    // Output pixel to level pixel, centre to centre. Host pictures here keep their top row first
    // (the upload turns them for GL), so the window's top edge is y0 itself.
    const double sx = hl / display.dh.value;
    const double sy = wl / display.dw.value;
    // Only the part of the level the window reads (and two pixels around it for the filter) is
    // handed to the warp: OpenCV's remap refuses sources of 32767 pixels a side or more, which a
    // panorama's level can be, and the window never needs more than the screen's pixels.
    const int left = std::max(0, static_cast<int>(std::floor(x0)) - 2);
    const int top = std::max(0, static_cast<int>(std::floor(y0)) - 2);
    const int right = std::min(level.cols, static_cast<int>(std::ceil(x0 + wl)) + 2);
    const int bottom = std::min(level.rows, static_cast<int>(std::ceil(y0 + hl)) + 2);
    if (right <= left || bottom <= top) return cv::Mat();
    const cv::Mat part = level(cv::Rect(left, top, right - left, bottom - top));
    cv::Matx33d m(sx, 0.0, x0 - left + 0.5 * sx - 0.5, 0.0, sy, y0 - top + 0.5 * sy - 0.5, 0.0, 0.0, 1.0);
    const int interp = s > ValueKey(1.0) ? cv::INTER_LINEAR : cv::INTER_NEAREST;
    if (interpolation) *interpolation = interp;
    cv::Mat out;
    // The window lies inside the picture (the viewport keeps it there); repeating the edge keeps an
    // enlarged picture's last row and column from fading into black.
    cv::warpPerspective(part, out, cv::Mat(m), cv::Size(display.DW, display.DH),
                        interp | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    return out;
}

void ScreenRenderer::PaintParts(const cv::Mat& picture, const std::vector<cv::Rect>& parts, const Display& display,
                                const ValueKey& s, cv::Mat& into) {
    if (picture.empty() || into.empty() || display.DW <= 0 || display.DH <= 0 || !(display.dw > ValueKey(0.0)) ||
        !(display.dh > ValueKey(0.0)))
        return;
    // The mapping of CutLevel: display pixel i samples the picture at x0 + (i + 0.5) * sx - 0.5.
    const double x0 = picture.cols * display.origin.x.value;
    const double y0 = picture.rows * display.origin.y.value;
    const double sx = picture.rows * display.size.y.value / display.dh.value;
    const double sy = picture.cols * display.size.x.value / display.dw.value;
    const int interp = s > ValueKey(1.0) ? cv::INTER_LINEAR : cv::INTER_NEAREST;
    // The display pixels whose nearest sample lies in [from, to) of the picture: one part's last is
    // the next part's first, so neighbouring parts meet without a gap.
    auto range = [](double from, double to, double origin, double step, int extent, int& first, int& end) {
        first = std::clamp(static_cast<int>(std::ceil((from - origin) / step - 0.5)), 0, extent);
        end = std::clamp(static_cast<int>(std::ceil((to - origin) / step - 0.5)), 0, extent);
    };
    for (const cv::Rect& part : parts) {
        const cv::Rect inside = part & cv::Rect(0, 0, picture.cols, picture.rows);
        if (inside.area() <= 0) continue;
        int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
        range(inside.x, inside.x + inside.width, x0, sx, into.cols, i0, i1);
        range(inside.y, inside.y + inside.height, y0, sy, into.rows, j0, j1);
        if (i1 <= i0 || j1 <= j0) continue;
        const cv::Matx33d m(sx, 0.0, x0 + (i0 + 0.5) * sx - 0.5 - inside.x, 0.0, sy,
                            y0 + (j0 + 0.5) * sy - 0.5 - inside.y, 0.0, 0.0, 1.0);
        cv::Mat cut;
        cv::warpPerspective(picture(inside), cut, cv::Mat(m), cv::Size(i1 - i0, j1 - j0),
                            interp | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
        if (cut.channels() == 3 && into.channels() == 4) cv::cvtColor(cut, cut, cv::COLOR_RGB2RGBA);
        cut.copyTo(into(cv::Rect(i0, j0, i1 - i0, j1 - j0)));
    }
}

std::shared_ptr<VideoFrame> ScreenRenderer::Upload(const std::shared_ptr<cv::Mat>& cut) {
    // Uploaded as RGBA, the format of every other frame of the pass: a software renderer builds its
    // drawing code per texture format, the first time at the cost of a whole pass.
    if (cut->channels() == 3) cv::cvtColor(*cut, *cut, cv::COLOR_RGB2RGBA);
    auto view = CVFrame::Create(cut);
    view->SyncTexture(device);
    return view;
}

void ScreenRenderer::CutPartialViews(const std::shared_ptr<VideoFrame>& level, const ValueKey& levelKey,
                                     const Display& display, const ValueKey& s, const PartialPicture& partial,
                                     const ValueKey& zoom, const ValueKey& width,
                                     std::shared_ptr<VideoFrame>& sourceView, std::shared_ptr<VideoFrame>& targetView) {
    auto host = std::dynamic_pointer_cast<CVFrame>(level);
    if (!host || !host->HasMat()) return;
    int interpolation = -1;
    auto cut = std::make_shared<cv::Mat>(CutLevel(*host->GetMat(), display, s, &interpolation));
    if (cut->empty()) return;
    ++cutCount;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        lastCut = {levelKey, cut->cols, cut->rows, interpolation};
    }
    if (cut->channels() == 3) cv::cvtColor(*cut, *cut, cv::COLOR_RGB2RGBA);
    cv::Mat picture;
    std::vector<cv::Rect> parts;
    auto composed = std::make_shared<cv::Mat>(cut->clone());
    // The partial picture may be smaller than the displayed one (a plain resize follows its pass).
    if (partial.Get(picture, parts) && picture.cols > 0)
        PaintParts(picture, parts, display, zoom * (width / ValueKey(picture.cols)), *composed);
    sourceView = Upload(cut);
    targetView = Upload(composed);
}

std::shared_ptr<VideoFrame> ScreenRenderer::CutView(const std::shared_ptr<VideoFrame>& level,
                                                    const ValueKey& levelKey, const Display& display,
                                                    const ValueKey& s) {
    auto host = std::dynamic_pointer_cast<CVFrame>(level);
    if (!host || !host->HasMat()) return nullptr;
    int interpolation = -1;
    auto cut = std::make_shared<cv::Mat>(CutLevel(*host->GetMat(), display, s, &interpolation));
    if (cut->empty()) return nullptr;
    ++cutCount;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        lastCut = {levelKey, cut->cols, cut->rows, interpolation};
    }
    return Upload(cut);
}

void ScreenRenderer::RenderPass(const std::shared_ptr<Task>& task) {
    ++passCount;
    GLEnvironment environment(device);
    GLPainter* painter = device->GetPainter();
    FrameBufferObject* fbo = painter ? painter->GetFrameBuffer() : nullptr;
    const int Wi = device->width();
    const int Hi = device->height();
    const ValueKey W(Wi), H(Hi);
    std::shared_ptr<VideoFrame> output;

    if (Wi > 0 && Hi > 0 && fbo) {
        viewport.SetViewSize(PairF(W, H));
        viewport.SetImageSize(PairF(task->width, task->height), task->resourceChanged, KeepScaleSetting());
        task->resourceChanged = false;
        controller->SetScreenSize(Wi, Hi);

        int x = 0, y = 0, w = 0, h = 0;
        ValueKey z;
        PairF o;
        viewport.GetVisibleRegion(x, y, w, h, z, o);

        std::shared_ptr<VideoFrame> src, tgt;
        if (task->sourceMipmaps) src = task->sourceMipmaps->Picture();
        if (task->targetMipmaps) tgt = task->targetMipmaps->Picture();
        const std::shared_ptr<VideoFrame> primary = (screenIndex != 1 && tgt) ? tgt : src;

        std::shared_ptr<VideoFrame> sourceView, targetView;
        // A partial result changes under the same zoom and offset: cut anew on every pass.
        const std::shared_ptr<PartialPicture> partial =
            !tgt && screenIndex != 1 && task->partial ? task->partial : nullptr;
        const bool reused = !partial && renderCache.Reuse(primary, z, o, sourceView, targetView);

        ValueKey factor(1.0);
        if (src && src->GetWidth() > 0) factor = task->width / ValueKey(src->GetWidth());
        // The viewport counts its window from the picture's bottom (as the controls, the navigator and
        // the pan do); the cut and the text layers take its top row, counted from the top.
        const int top = std::max(0, (task->height - ValueKey(y + h)).ToInt());
        const Display d = ComputeDisplay(W, H, task->width, task->height, x, top, w, h, z);

        if (!reused) {
            ValueKey key;
            std::shared_ptr<VideoFrame> level;
            // A level the zoom needs and nobody made yet is made here, once, for every screen.
            if (task->sourceMipmaps && task->sourceMipmaps->Get(z * factor, key, level)) {
                if (partial) {
                    CutPartialViews(level, key, d, z * factor, *partial, z, task->width, sourceView, targetView);
                } else {
                    sourceView = CutView(level, key, d, z * factor);
                }
            }
            if (task->targetMipmaps && task->targetMipmaps->Get(z, key, level))
                targetView = CutView(level, key, d, z);
            if (!partial) renderCache.Store(primary, z, o, sourceView, targetView);
        }

        // Text layers are drawn on every pass over a copy, so the cached cut stays clean.
        if (targetView && screenIndex != 1 && task->textBlocks && !task->textBlocks->empty()) {
            std::shared_ptr<VideoFrame> copy = environment.CreateFrame(PairF(0, 0));
            fbo->CopyTexture(targetView->GetTexture(), copy->GetTexture());
            copy->SetSizeFromPair(targetView->GetSize());
            if (auto drawn = ImageAIProcessor::RenderText(device, environment, task->textBlocks, false, copy,
                                                          d.origin, d.size, z))
                targetView = drawn;
        } else if (!targetView && sourceView && sourceView->HasTexture() &&
                   sourceView->GetTexture()->GetContentValid()) {
            // No processed result yet: the source at 40 % opacity stands in for it.
            std::shared_ptr<VideoFrame> faded = environment.CreateFrame(PairF(0, 0));
            int sw = 0, sh = 0;
            sourceView->GetTexture()->GetSize(sw, sh);
            faded->GetTexture()->ResizeMultisample(sw, sh, 0);
            if (fbo->Bind(faded->GetTexture())) {
                painter->InputTransformDefault(sourceView->GetTexture(), nullptr, nullptr);
                painter->RenderTransparent(sourceView->GetTexture()->GetTextureId(0), 0.4f);
                fbo->Unbind(true);
                targetView = faded;
            }
        }

        const CanvasInfo canvas(Wi, Hi, ValueKey(1.0), ValueKey(-1.0));
        auto place = [&](const std::shared_ptr<VideoFrame>& into,
                         const std::shared_ptr<VideoFrame>& picture) {
            if (!fbo->BindColor(into->GetTexture(), {kBackground, kBackground, kBackground, 1.0f})) return;
            painter->RenderTextureMatrix(picture->GetTexture(), PairF(0.5, 0.5), PairF(d.fx, d.fy),
                                         ValueKey(0.0), canvas, ValueKey(1.0), true);
            fbo->Unbind(true);
        };
        if (splitEffect) {
            if (sourceView && sourceView->HasTexture()) {
                std::shared_ptr<VideoFrame> a = environment.CreateFrame(PairF(W, H));
                place(a, sourceView);
                std::shared_ptr<VideoFrame> b = environment.CreateFrame(PairF(W, H));
                place(b, targetView && targetView->HasTexture() ? targetView : sourceView);
                std::shared_ptr<VideoFrame> c = environment.CreateFrame(PairF(W, H));
                auto info = std::make_shared<VideoUniversalInfo>(&environment);
                info->canvasSize = info->renderSize = info->outputSize = {Wi, Hi};
                output = splitEffect->filter(info, nullptr, {a, b}, c) ? c : b;
            }
        } else {
            std::shared_ptr<VideoFrame> picture = screenIndex == 0 && targetView ? targetView : sourceView;
            if (picture && picture->HasTexture()) {
                std::shared_ptr<VideoFrame> placed = environment.CreateFrame(PairF(W, H));
                place(placed, picture);
                output = placed;
            }
        }

        if (output && output->HasTexture() && fbo->BindClear(output->GetTexture(), false)) {
            if (controller->IsShowControls() && painter->SkiaBeginFrame(fbo)) {
                controller->PaintControls(TimeKey(0.0));
                painter->SkiaEndFrame();
            }
            fbo->Unbind(true);
        }
    }

    renderCache.ExchangeOutput(output);
    Present(output, Wi, Hi);
    // Frames of the pass go back to the pool when the environment ends; their GL work must be done.
    glFinish();
}

void ScreenRenderer::DrawToWindow(const std::shared_ptr<VideoFrame>& output, int W, int H) {
    GLPainter* painter = device->GetPainter();
    glBindFramebuffer(GL_FRAMEBUFFER, device->framebuffer());
    glViewport(0, 0, W, H);
    glClearColor(kBackground, kBackground, kBackground, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    // The composed picture is RGBA in display colours already: a plain blit presents it. (The input
    // colour transform gives the same pixels at many times the cost on a software renderer.)
    if (painter && output && output->HasTexture())
        painter->render_transform2(output->GetTexture(), false, false, 0);
    glDisable(GL_BLEND);
}

void ScreenRenderer::Present(const std::shared_ptr<VideoFrame>& output, int W, int H) {
    if (W <= 0 || H <= 0) return;
    DrawToWindow(output, W, H);
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        if (presentHook) presentHook(W, H);
    }
    const auto swap = [this] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFinish();
        device->present();
        device->swapBuffer();
    };
    swap();
    if (device->lastSwapMayBeStale()) {
        // The frame may have gone out at the size the window had before (a new window's first frame
        // at the size it was made with): the window then shows the background where the picture
        // should be, and nothing else may ask for a pass. Drawn once more, it has the window's size.
        DrawToWindow(output, W, H);
        swap();
    }
    std::lock_guard<std::mutex> lock(hookMutex);
    if (shownHook) shownHook(W, H);
}
