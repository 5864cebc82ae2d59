#pragma once
// One preview screen: a worker thread that owns the screen's on-screen GL device and draws the
// current image into it. Screen 0 shows the processed result, 1 the source, 2 the before/after
// comparison with the split line. A pass cuts the visible window out of the mipmap level that suits
// the zoom (made on the host when missing, then one upload), draws the text layers, composes the
// split view, paints the on-canvas controls and presents. Work is handed over through one pending
// task; repaints render the last task again and never block. An exception inside a pass is logged
// and the previous picture is presented again: one bad pass must not take the application down.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "src/pipeline/player/MipmapLevels.h"
#include "src/pipeline/player/RenderCache.h"
#include "src/pipeline/player/RenderItem.h"
#include "src/pipeline/player/ShowingBlock.h"
#include "src/effects/controls/PopupContent.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/SecureThread.h"
#include "src/foundation/utils/ValueKey.h"
#include "src/foundation/utils/Viewport.h"

class AttributeCommand;
class BlockAttribute;
class GLController;
class GLDevice;
class IBlockAttribute;
class PartialPicture;
class Resource;
class SplitEffect;
class VideoFrame;

class ScreenRenderer : public SecureThread {
public:
    using BlockList = std::vector<std::shared_ptr<BlockAttribute>>;

    struct Task {
        RenderItem item;
        ValueKey width{0.0};
        ValueKey height{0.0};
        std::shared_ptr<MipmapLevels> sourceMipmaps;
        std::shared_ptr<MipmapLevels> targetMipmaps;
        std::shared_ptr<BlockList> textBlocks;
        bool resourceChanged = false;
        // A result still being computed, shown over the source while there are no target levels.
        std::shared_ptr<PartialPicture> partial;
    };

    // Where a pass puts the visible window: the display rectangle as fractions of the view (fx, fy),
    // its size in pixels (dw, dh fractional; DW, DH integral and even) and the window in normalised
    // image coordinates.
    struct Display {
        ValueKey fx{0.0};
        ValueKey fy{0.0};
        ValueKey dw{0.0};
        ValueKey dh{0.0};
        int DW = 0;
        int DH = 0;
        PairF origin;
        PairF size;
    };

    // What the last cut produced, for tests and logs.
    struct CutRecord {
        ValueKey level{0.0};
        int width = 0;
        int height = 0;
        int interpolation = -1;
    };

    static constexpr int kRefLineControl = 1;
    static constexpr int kSplitControl = 2;
    static constexpr int kViewportControl = 4;
    static constexpr float kBackground = 0.0863f;

    ScreenRenderer(int screenIndex, int controlFlags, std::function<void()> refreshAgain,
                   std::function<void()> repaintAll,
                   std::function<void(std::shared_ptr<BlockAttribute>)> onBlock,
                   std::function<void(std::shared_ptr<AttributeCommand>)> onAttributeCommand,
                   std::function<std::vector<int>(const PopupContent&)> onPopup,
                   std::function<void(PairF)> setOffsetAll, std::function<void(ValueKey, PairF)> zoomByAll,
                   std::function<void(PairF)> toggleFitAll, std::function<void()> onViewChanged);
    ~ScreenRenderer() override;

    // Replaces the pending task; with wait, blocks (while the screen is enabled) until it is taken.
    // Either set of levels may be null. Without target levels, the final parts of `partial` are
    // shown over the source (every pass reads them anew, so a repaint shows those added since).
    void PostTask(const RenderItem& item, const std::pair<ValueKey, ValueKey>& size,
                  std::shared_ptr<MipmapLevels> source, std::shared_ptr<MipmapLevels> target, bool wait,
                  std::shared_ptr<PartialPicture> partial = nullptr);
    // Another pass over the last task (or an empty one); never blocks.
    void Repaint();
    // Hands over an empty task and waits (while enabled) until it is taken; with the flag the last
    // output is forgotten first, so only the background shows. Without it the picture stays on the
    // screen, and so does the view: the next task of the same picture keeps its zoom and pan.
    void Reset(bool dropLastOutput);
    void SetEnabled(bool enabled);
    bool IsEnabled();
    // The device's paint request: a pass, waited for while the screen is enabled.
    void OnDevicePaint();

    int GetScreenIndex() const { return screenIndex; }
    GLController* GetController() const { return controller.get(); }
    GLDevice* GetDevice() const { return device; }
    Viewport& GetViewport() { return viewport; }
    std::vector<ShowingBlock> GetShowingBlocks();
    std::shared_ptr<IBlockAttribute> GetBlockAttribute(const std::shared_ptr<BlockAttribute>& block);
    ValueKey GetZoom();
    // The zoom the pass over a picture of this size from this resource will draw at, as the view
    // stands now (the view is not changed); false while the screen has no size to draw into.
    bool ZoomFor(const PairF& size, const std::shared_ptr<Resource>& resource, ValueKey& zoom);
    // The part of a picture of this size from this resource that the screen shows, as the view
    // stands now (or will stand for another picture), as fractions of the picture from its top-left
    // corner; false while the screen has no size to draw into.
    bool VisibleFor(const PairF& size, const std::shared_ptr<Resource>& resource, double& x, double& y,
                    double& width, double& height);

    // The display rectangle of a visible region (x, y, w, h in image pixels) of an image Wt x Ht at
    // zoom z in a view W x H.
    static Display ComputeDisplay(const ValueKey& W, const ValueKey& H, const ValueKey& Wt,
                                  const ValueKey& Ht, int x, int y, int w, int h, const ValueKey& z);
    // The visible window cut out of a host picture at the display size: linear interpolation when
    // enlarging (s > 1), nearest otherwise; outside the picture is black. Empty for an empty picture
    // or display.
    static cv::Mat CutLevel(const cv::Mat& level, const Display& display, const ValueKey& s,
                            int* interpolation);
    // Draws the `parts` of `picture` (its pixels) into `into` (the display's size, RGBA) where
    // CutLevel(picture, display, s) would put them, reading nothing of the picture outside them:
    // each display pixel whose sample lies in a part takes it from that part alone (its edge
    // repeated for the linear filter), the others keep what `into` holds.
    static void PaintParts(const cv::Mat& picture, const std::vector<cv::Rect>& parts, const Display& display,
                           const ValueKey& s, cv::Mat& into);

    // Test hooks: passes run, views cut, the last cut, and a function called on the render thread
    // with the device's framebuffer bound and drawn, just before it is presented.
    uint64_t PassCount() const { return passCount.load(); }
    uint64_t CutCount() const { return cutCount.load(); }
    CutRecord LastCut();
    std::shared_ptr<const Task> LastTask();
    void SetPresentHook(std::function<void(int width, int height)> hook);
    // A function called on the render thread once a presented picture is finished (glFinish) and
    // swapped to the screen: from then on the screen shows it. Timings of what the user sees end here.
    void SetShownHook(std::function<void(int width, int height)> hook);

protected:
    void Run() override;
    bool HasWork() override;
    bool FetchWork() override;

private:
    void RenderPass(const std::shared_ptr<Task>& task);
    // The level cut to the display as a new frame uploaded on the device; null when the level is not
    // a host picture.
    std::shared_ptr<VideoFrame> CutView(const std::shared_ptr<VideoFrame>& level, const ValueKey& levelKey,
                                        const Display& display, const ValueKey& s);
    // The source cut as CutView does, and the partial result over a copy of it as the target view.
    void CutPartialViews(const std::shared_ptr<VideoFrame>& level, const ValueKey& levelKey, const Display& display,
                         const ValueKey& s, const PartialPicture& partial, const ValueKey& zoom, const ValueKey& width,
                         std::shared_ptr<VideoFrame>& sourceView, std::shared_ptr<VideoFrame>& targetView);
    // A host cut as a frame uploaded on the device (RGBA, as every other frame of a pass).
    std::shared_ptr<VideoFrame> Upload(const std::shared_ptr<cv::Mat>& cut);
    // Draws the composed picture into the window's back buffer over the background.
    void DrawToWindow(const std::shared_ptr<VideoFrame>& output, int W, int H);
    // Draws and swaps it; the shown hook runs once the window shows it.
    void Present(const std::shared_ptr<VideoFrame>& output, int W, int H);
    std::shared_ptr<BlockAttribute> FindShownBlock(const std::shared_ptr<void>& target);
    static bool KeepScaleSetting();
    // Whether a task of this resource shows another picture than the screen shows (under the lock).
    bool IsAnotherPicture(const std::shared_ptr<Resource>& resource) const;

    const int screenIndex;
    GLDevice* device = nullptr;
    bool enabled = true;
    std::shared_ptr<Task> pending;
    std::shared_ptr<Task> current;
    std::shared_ptr<Task> last;
    bool repaintWait = false;
    // A pass is running (under the lock).
    bool rendering = false;
    bool syncWait = false;
    // The picture the screen shows, for telling another picture from the same one drawn again. Empty
    // tasks (a reset, a repaint with nothing to draw) draw no picture and leave it; a reset that
    // clears the screen forgets it, so the next picture is placed anew. Weak: the screen must not
    // keep a removed picture alive.
    enum class Shown { Nothing, Picture, Cleared };
    Shown shown = Shown::Nothing;
    std::weak_ptr<Resource> shownResource;
    std::shared_ptr<SplitEffect> splitEffect;
    Viewport viewport{true};
    std::unique_ptr<GLController> controller;
    RenderCache renderCache;

    std::atomic<uint64_t> passCount{0};
    std::atomic<uint64_t> cutCount{0};
    std::mutex hookMutex;
    CutRecord lastCut;
    std::function<void(int, int)> presentHook;
    std::function<void(int, int)> shownHook;
};
