#pragma once
// The player facade: owns the decoded-image store, the preview thread (with its screens) and the
// group export manager, and runs no thread of its own. A refresh builds the effect chain (face
// restoration before scaling, super-resolution, face restoration after it), numbers the request and
// posts it; it never waits for processing. Results reach the render callback only for the latest
// request, and a failure caused by the facade's own cancel is not reported.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "src/pipeline/player/ExportAISettings.h"
#include "src/pipeline/player/ExportAnalysis.h"
#include "src/pipeline/player/IPlayerZELQ.h"
#include "src/pipeline/player/ImageCacheStore.h"
#include "src/pipeline/player/ImageExporterMgr.h"
#include "src/pipeline/player/ImagePlayer.h"
#include "src/pipeline/player/RenderItem.h"

class BlockDuration;
class Effect;
class MediaAttribute;
class VideoAttribute;

class PlayerZELQ : public IPlayerZELQ {
public:
    PlayerZELQ(std::shared_ptr<EventManagerSender> sender,
               std::function<void(std::shared_ptr<BlockAttribute>)> onBlock,
               std::function<void(std::shared_ptr<AttributeCommand>)> onAttributeCommand,
               std::function<void()> onViewChanged,
               std::function<std::vector<int>(const PopupContent&)> onPopup);
    ~PlayerZELQ() override;

    void SetRenderCallback(RenderCallback callback, void* user) override;
    int32_t GetScreenMode() override;
    void SetScreenMode(int32_t mode) override;
    GLDevice* GetScreenDevice(bool single, GLDevice** second = nullptr) override;
    void Reset(bool clearScreens) override;
    std::shared_ptr<BlockAttribute> CreateTextBlock() override;
    bool TryRefresh(const std::shared_ptr<Resource>& resource,
                    const std::shared_ptr<SRScalingPipeline>& scaling,
                    const std::shared_ptr<FaceEnhancer>& face,
                    const std::shared_ptr<BlockList>& blocks) override;
    bool ClearTargetCache(const std::shared_ptr<Resource>& resource,
                          const std::shared_ptr<SRScalingPipeline>& scaling,
                          const std::shared_ptr<FaceEnhancer>& face) override;
    bool Refresh(const std::shared_ptr<Resource>& resource, const std::shared_ptr<SRScalingPipeline>& scaling,
                 const std::shared_ptr<FaceEnhancer>& face, const std::shared_ptr<BlockList>& blocks,
                 ProgressCallback progress, void* user) override;
    void RefreshScreen() override;
    bool WaitUntilIdle() override;
    bool ExportSingle(const std::shared_ptr<Resource>& resource,
                      const std::shared_ptr<SRScalingPipeline>& scaling,
                      const std::shared_ptr<FaceEnhancer>& face, const std::shared_ptr<BlockList>& blocks,
                      ProgressCallback progress, void* user,
                      const std::shared_ptr<HostImage>& target) override;
    ExportAnalysis AnalyzeExportingResource2(const std::vector<std::shared_ptr<Resource>>& pictures,
                                             ExportAISettings settings, int32_t gpuIndex,
                                             DeviceMemoryInfo& memory) override;
    std::shared_ptr<OutputQueue> ExportGroup(const std::shared_ptr<::ExportGroup>& group,
                                             const std::shared_ptr<BlockList>& blocks) override;
    void CancelExporting() override;
    void SetShowControls(bool show) override;
    void SetEnableControls(bool enable) override;
    void SetActiveEffect(const std::shared_ptr<VideoEffect>& effect,
                         const std::shared_ptr<BlockAttribute>& block) override;
    void GetViewGeometry(PairF& displayed, PairF& offset, PairF& viewSize) override;
    void GetViewScaleOffset(ValueKey& scale, PairF& offset) override;
    void SetViewScale(const ValueKey& scale, const PairF& point) override;
    void SetViewOffset(const PairF& offset) override;
    void RefreshSplit() override;
    void SetDisplayScale(const ValueKey& scale) override;
    PairF MapViewPoint(const PairF& point) override;

    // The effect chain of a refresh in group 5: face before scaling (when enabled), the scaling
    // effect, face after scaling (the process's one instance, given the face effect's settings).
    static std::shared_ptr<VideoAttribute> BuildVideoAttribute(
        const std::shared_ptr<SRScalingPipeline>& scaling, const std::shared_ptr<FaceEnhancer>& face);

    // For tests: the preview thread, the export manager and the latest request number.
    ImagePlayer& GetPlayer() { return mPlayer; }
    ImageExporterMgr& GetExporter() { return mExporter; }
    uint64_t GetRequestSeq();
    RenderItem GetCurrentItem();

private:
    // True when the request was posted.
    bool DoRefresh(std::function<void(double)> progress, const std::shared_ptr<Resource>& resource,
                   const std::shared_ptr<SRScalingPipeline>& scaling,
                   const std::shared_ptr<FaceEnhancer>& face, const std::shared_ptr<BlockList>& blocks,
                   bool clearCache, bool searchOnly, const std::shared_ptr<HostImage>& exportTarget);
    void RefreshCurrent();
    void OnImageRendered(uint64_t seq, bool finished, bool failed, std::string message);
    std::shared_ptr<MediaAttribute> BuildTextAttribute(const std::shared_ptr<BlockDuration>& duration);
    // Called outside the lock, so a callback may call back into the facade.
    std::function<void(bool, bool, std::string)> RenderCallbackCopy();
    static std::function<void(double)> BindProgress(ProgressCallback progress, void* user);

    std::shared_ptr<EventManagerSender> mEventSender;
    std::function<void(bool finished, bool failed, std::string message)> mRenderCallback;
    // Guards the render callback: it is read on the preview thread.
    std::mutex mCallbackMutex;
    ImageCacheStore mStore;
    // Declared before the preview thread: its results and its screens' controllers reach them until
    // the thread is joined. The mutex guards the request number and the current item.
    std::mutex mRequestMutex;
    uint64_t mRequestSeq = 0;
    RenderItem mCurrent;
    std::mutex mExportMutex;
    ImageExporterMgr mExporter;
    ImagePlayer mPlayer;
};
