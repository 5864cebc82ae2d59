#pragma once
// The preview thread: takes the latest refresh (one pending task; a newer one replaces it, the
// running one finishes first), decodes the image or finds it decoded, runs the rest of its effect
// chain after the cached prefix, makes the levels of source and result that the screens' zooms draw
// from and hands them to its three screens (0 result, 1 source, 2 comparison). A refresh with an
// export target delivers the result into a host image and leaves the screens alone. It is also the
// hub that keeps the screens' viewports in step: pan, zoom and fit from one screen reach all three.
// An exception inside a run is logged and reported as a failed result; the thread goes on with the
// next refresh.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/pipeline/player/RenderItem.h"
#include "src/effects/controls/PopupContent.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/SecureThread.h"
#include "src/foundation/utils/ValueKey.h"

class AttributeCommand;
class BlockAttribute;
class Effect;
class GLController;
class GLDevice;
class HostImage;
class ImageCacheStore;
class MipmapLevels;
class PartialPicture;
class Resource;
class ScreenRenderer;
class VideoFrame;
class Viewport;
class WindowFocus;
struct DecodeResult;

class ImagePlayer : public SecureThread {
public:
    using ResultCallback = std::function<void(uint64_t seq, bool finished, bool failed, std::string message)>;

    struct Task {
        std::function<void(double)> progress;
        uint64_t seq = 0;
        RenderItem item;
        bool clearCache = false;
        std::shared_ptr<HostImage> exportTarget;
        bool searchOnly = false;
    };

    ImagePlayer(ImageCacheStore* store, std::function<void()> refreshAgain,
                std::function<void(std::shared_ptr<BlockAttribute>)> onBlock,
                std::function<void(std::shared_ptr<AttributeCommand>)> onAttributeCommand,
                std::function<void()> onViewChanged,
                std::function<std::vector<int>(const PopupContent&)> onPopup, ResultCallback onResult);
    ~ImagePlayer() override;

    void PostTask(std::function<void(double)> progress, uint64_t seq, const RenderItem& item, bool clearCache,
                  bool searchOnly, std::shared_ptr<HostImage> exportTarget);
    void Reset(bool clearScreens);
    void ClearScreens(bool clearScreens);

    int32_t GetScreenMode() const { return mode.load(); }
    void SetScreenMode(int32_t mode);
    GLDevice* GetScreenDevice(bool single, GLDevice** second);
    ScreenRenderer* GetScreen(int index);
    GLController* GetActiveController();
    Viewport* GetActiveViewport();
    void GetActiveGeometry(PairF& displayed, PairF& offset, PairF& viewSize);
    void GetActiveScaleOffset(ValueKey& scale, PairF& offset);
    void SetDisplayScale(const ValueKey& scale);
    void SetOffsetAll(const PairF& offset);
    void ZoomToAll(const ValueKey& scale, const PairF& point);
    void ZoomByAll(const ValueKey& step, const PairF& point);
    void ToggleFitAll(const PairF& point);
    void RepaintAll();
    void RefreshSplitAll();
    void SetEnableControlsAll(bool enable);
    void SetShowControlsAll(bool show);
    void WaitUntilIdle();

    // Share of a preview's progress that its effect chain covers; making the screens' levels of the
    // source and the result covers the rest, so the bar is full only when the picture can be shown.
    static constexpr double kChainShare = 0.9;

    // True when the item has an attribute and every AI effect of its chain has its models.
    static bool AreModelsReady(const RenderItem& item);

protected:
    void Run() override;
    bool HasWork() override;
    bool FetchWork() override;

private:
    void RunTask(const std::shared_ptr<Task>& task);
    // The steps of one run, in their order; RunTask keeps the locks between them.
    // Decodes the image or finds it stored; drops a stored result an export must not use (it keeps
    // the model's precision) or a search must not show (only a prefix of the chain).
    DecodeResult DecodeForTask(const std::shared_ptr<Task>& task,
                               const std::vector<std::shared_ptr<Effect>>& chain, bool bExport,
                               bool bSearchOnly);
    // Reports a failed chain; a preview then shows the source again.
    void ReportFailure(const std::shared_ptr<Task>& task, bool bExport, const std::string& errorText,
                       DecodeResult& result);
    // Draws the text layers over an export's picture and delivers it into the host image.
    void ExportResult(const std::shared_ptr<Task>& task, bool ok, const DecodeResult& result);
    // Makes the levels the enabled screens' zooms draw from, filling the rest of the bar.
    void MakeScreenLevels(const std::shared_ptr<Task>& task, const PairF& displaySize,
                          const std::shared_ptr<MipmapLevels>& sourceSet,
                          const std::shared_ptr<MipmapLevels>& targetSet,
                          const std::shared_ptr<VideoFrame>& source);
    void PostToScreens(const RenderItem& item, const PairF& displaySize,
                       const std::shared_ptr<MipmapLevels>& sourceSet,
                       const std::shared_ptr<MipmapLevels>& targetSet, bool notProcessed);
    // The focus of a rendering preview: the windows the active screen shows of the picture come
    // first, and each finished window goes into `partial`, shown at once on the result and split
    // screens when it was in view.
    std::shared_ptr<WindowFocus> MakeFocus(const RenderItem& item, const PairF& displaySize,
                                           const std::shared_ptr<MipmapLevels>& sourceSet,
                                           const std::shared_ptr<PartialPicture>& partial);

    std::atomic<int32_t> mode{0};
    GLDevice* device = nullptr;
    std::shared_ptr<Task> pending;
    std::shared_ptr<Task> current;
    ResultCallback onResult;
    std::map<int, std::unique_ptr<ScreenRenderer>> screens;
    ImageCacheStore* store;
    // The running preview's focus and picture (under the thread's mutex): a later request for
    // another picture, or another rendering request, stops its remaining windows.
    std::shared_ptr<WindowFocus> runningFocus;
    std::shared_ptr<Resource> runningResource;
};
