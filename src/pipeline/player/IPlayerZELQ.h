#pragma once
// The one way the user interface and the batch export reach the image pipeline: refreshes of the
// selected image (each numbered; only the latest request's result is reported), the screens and
// their views, new text blocks and the single-picture export. Made by CreatePlayerZELQ; the caller
// deletes it through this interface.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/effects/controls/PopupContent.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

class AttributeCommand;
class OutputQueue;
struct ExportAISettings;
struct ExportAnalysis;
struct ExportGroup;
struct DeviceMemoryInfo;
class BlockAttribute;
class EventManagerSender;
class FaceEnhancer;
class GLDevice;
class HostImage;
class QObject;
class Resource;
class SRScalingPipeline;
class VideoEffect;

// The GL facts InitPlayerDevices fills in (version, renderer, vendor, usable texture size).
using GLInfo = GLDeviceInfo;

class IPlayerZELQ {
public:
    using BlockList = std::vector<std::shared_ptr<BlockAttribute>>;
    using RenderCallback = void (*)(bool finished, bool failed, std::string message, void* user);
    using ProgressCallback = void (*)(double progress, void* user);

    virtual ~IPlayerZELQ() = default;

    virtual void SetRenderCallback(RenderCallback callback, void* user) = 0;
    virtual int32_t GetScreenMode() = 0;
    virtual void SetScreenMode(int32_t mode) = 0;
    virtual GLDevice* GetScreenDevice(bool single, GLDevice** second = nullptr) = 0;
    virtual void Reset(bool clearScreens) = 0;
    virtual std::shared_ptr<BlockAttribute> CreateTextBlock() = 0;
    // The refreshes: true when the request was posted, so the render callback reports its end (or
    // that of a later request); false when nothing will report (a group export runs), or when the
    // report of an empty refresh was sent already.
    virtual bool TryRefresh(const std::shared_ptr<Resource>& resource,
                            const std::shared_ptr<SRScalingPipeline>& scaling,
                            const std::shared_ptr<FaceEnhancer>& face,
                            const std::shared_ptr<BlockList>& blocks) = 0;
    virtual bool ClearTargetCache(const std::shared_ptr<Resource>& resource,
                                  const std::shared_ptr<SRScalingPipeline>& scaling,
                                  const std::shared_ptr<FaceEnhancer>& face) = 0;
    virtual bool Refresh(const std::shared_ptr<Resource>& resource,
                         const std::shared_ptr<SRScalingPipeline>& scaling,
                         const std::shared_ptr<FaceEnhancer>& face, const std::shared_ptr<BlockList>& blocks,
                         ProgressCallback progress, void* user) = 0;
    virtual void RefreshScreen() = 0;
    virtual bool WaitUntilIdle() = 0;
    // The picture of a rendering refresh delivered into `target` instead of the screens. False, with
    // nothing posted, while a group export runs or without a scaling effect: `target` never fills.
    virtual bool ExportSingle(const std::shared_ptr<Resource>& resource,
                              const std::shared_ptr<SRScalingPipeline>& scaling,
                              const std::shared_ptr<FaceEnhancer>& face,
                              const std::shared_ptr<BlockList>& blocks, ProgressCallback progress, void* user,
                              const std::shared_ptr<HostImage>& target) = 0;
    // Cuts a batch into export groups, one per model and pass step (the facade's preview waits).
    virtual ExportAnalysis AnalyzeExportingResource2(const std::vector<std::shared_ptr<Resource>>& pictures,
                                                     ExportAISettings settings, int32_t gpuIndex,
                                                     DeviceMemoryInfo& memory) = 0;
    // Posts a group to the group export; its output queue. Throws (fatal check) for a group without
    // its model or a later pass without its input.
    virtual std::shared_ptr<OutputQueue> ExportGroup(const std::shared_ptr<::ExportGroup>& group,
                                                     const std::shared_ptr<BlockList>& blocks) = 0;
    virtual void CancelExporting() = 0;
    virtual void SetShowControls(bool show) = 0;
    virtual void SetEnableControls(bool enable) = 0;
    virtual void SetActiveEffect(const std::shared_ptr<VideoEffect>& effect,
                                 const std::shared_ptr<BlockAttribute>& block) = 0;
    virtual void GetViewGeometry(PairF& displayed, PairF& offset, PairF& viewSize) = 0;
    virtual void GetViewScaleOffset(ValueKey& scale, PairF& offset) = 0;
    virtual void SetViewScale(const ValueKey& scale, const PairF& point) = 0;
    virtual void SetViewOffset(const PairF& offset) = 0;
    virtual void RefreshSplit() = 0;
    virtual void SetDisplayScale(const ValueKey& scale) = 0;
    virtual PairF MapViewPoint(const PairF& point) = 0;
};

IPlayerZELQ* CreatePlayerZELQ(std::shared_ptr<EventManagerSender> sender,
                              std::function<void(std::shared_ptr<BlockAttribute>)> onBlock,
                              std::function<void(std::shared_ptr<AttributeCommand>)> onAttributeCommand,
                              std::function<void()> onViewChanged,
                              std::function<std::vector<int>(const PopupContent&)> onPopup);

// Once per process at start-up, before any player exists, on any thread once the device creator
// exists (DeviceCreator::Instance() on the GUI thread); the process's GL context is made on the
// calling thread. Logs the GL facts into `info`, keeps the usable texture size and starts the
// OpenCV bridge's thread, which makes its device there, asks OpenCV about OpenCL and logs it
// (WaitOpenCVBridge waits for that). False when OpenGL 3.3 is not available; later calls give the
// first answer.
bool InitPlayerDevices(GLInfo& info);
bool InitPlayerDevices(GLInfo* info);
// Returns once the OpenCV bridge has its OpenCL answer (at once when it never started).
void WaitOpenCVBridge();
// Has the GL contexts a player makes on the GUI thread (its own and its screens', the export's) made
// on another thread, then calls `ready` on the GUI thread (never once `receiver` is gone). A player
// made after that takes them instead of making them, so the GUI thread answers its events meanwhile.
// With no receiver they are only made (a program that will show a player soon). GUI thread only
// when there is a receiver; makes the process's GL context first when there is none.
void PreparePlayerDevices(QObject* receiver, std::function<void()> ready);
