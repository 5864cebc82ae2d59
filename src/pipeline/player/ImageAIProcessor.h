#pragma once
// The steps that carry one image through processing, shared by the preview, the export stages and
// the screens: decode by resource class, keep the source in the decoded-image store, run the effect
// chain resumed after the cached prefix (each AI effect's output written to the disk cache), limit
// preview frames to 4096 pixels, and hand a finished picture to the writers. No state of its own.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/pipeline/player/DecodeResult.h"
#include "src/pipeline/player/RenderItem.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

class BlockAttribute;
class CVFrame;
class Effect;
class GLEnvironment;
class MediaAttribute;
class GLDevice;
class HostImage;
class ImageCacheStore;
class OutputQueue;
struct ExportResource;
class Resource;
class VideoFrame;
class VideoUniversalInfo;
class WindowFocus;

class ImageAIProcessor {
public:
    ImageAIProcessor() = delete;

    // The longer side a preview keeps when it does not render.
    static constexpr int kPreviewLimit = 4096;

    // An export of a still picture whose file changed since it was added throws PictureRefusal
    // (Changed) before any stored result is taken.
    static DecodeResult DecodeAndStore(GLDevice* device, ImageCacheStore* store, const RenderItem& item,
                                       bool exporting, bool clearCache, bool needSource);
    // A CVFrame from the decoder of the resource's class; empty for any other resource. A still
    // picture decoded from a file that is no longer as it was added
    // (StillImageResource::CheckUnchanged, asked after the decode) throws PictureRefusal (Changed).
    static std::shared_ptr<VideoFrame> DecodeResource(GLDevice* device, const std::shared_ptr<Resource>& resource);
    // The first picture of a file only the media decoder reads (AVIF, JFIF and the like): decoded in
    // software through the resource's own decoder, drawn upright to RGBA by the image renderer and
    // read back (three channels unless the stream has alpha). Empty without a path or a picture.
    static std::shared_ptr<VideoFrame> DecodeMediaImage(GLDevice* device, const std::shared_ptr<Resource>& resource);
    // The preview (or single export) step after decoding: runs the chain from the cached target when
    // rendering or exporting, else limits both frames to the preview size. False without a device.
    // `focus` (a preview's) reaches the chain's effects through their render information.
    static bool ProcessPreview(const std::function<void(double)>& progress, GLDevice* device, ImageCacheStore* store,
                               const RenderItem& item, bool exporting, bool render, DecodeResult& result,
                               std::string* errorText, std::shared_ptr<WindowFocus> focus = nullptr);
    // One effect of an export pass on a host picture, its progress reported to the queue; `origin`,
    // when given, is the decoded source the effect gets beside the picture (as the effect chain's).
    static std::shared_ptr<VideoFrame> RenderEffect(GLDevice* device, const std::shared_ptr<Effect>& effect,
                                                    const std::shared_ptr<Resource>& resource,
                                                    const std::shared_ptr<VideoFrame>& frame,
                                                    const std::shared_ptr<OutputQueue>& queue,
                                                    const std::shared_ptr<ExportResource>& exportResource,
                                                    const std::shared_ptr<VideoFrame>& origin = nullptr);
    // Draws the blocks' text layers over the frame (a host picture uploaded and read back when
    // hostFrames, else a GL frame); the frame itself without blocks; empty when it cannot be drawn on.
    static std::shared_ptr<VideoFrame> RenderText(GLDevice* device, GLEnvironment& environment,
                                                  const std::shared_ptr<std::vector<std::shared_ptr<BlockAttribute>>>& blocks,
                                                  bool hostFrames, std::shared_ptr<VideoFrame> frame, PairF offset,
                                                  PairF scale, ValueKey zoom);
    // RenderText on a host picture larger than a texture can hold: drawn window by window (at most
    // `windowSide` a side, each with a margin drawn and dropped so edge effects meet), each window
    // placed in the whole picture through the offset and scale the preview's cuts use. A new
    // picture of the same size; empty when a window cannot be drawn on.
    static std::shared_ptr<CVFrame> RenderTextInWindows(
        GLDevice* device, const std::shared_ptr<std::vector<std::shared_ptr<BlockAttribute>>>& blocks,
        const std::shared_ptr<CVFrame>& picture, int windowSide);
    // One text layer: the attribute's effects drawn in turn through two pooled frames.
    static void ProcessTextAttribute(const std::shared_ptr<VideoUniversalInfo>& info,
                                     std::shared_ptr<VideoFrame>& frame,
                                     const std::shared_ptr<MediaAttribute>& attribute);
    // Runs the item's render chain on `current` (a host image), skipping every effect up to and
    // including `resumeId`; an AI effect's failure stops the chain with its message in `errorText`.
    static bool RunEffectChain(const std::shared_ptr<VideoUniversalInfo>& info, ImageCacheStore* store,
                               const RenderItem& item, const std::shared_ptr<VideoFrame>& origin,
                               std::shared_ptr<VideoFrame>& current, std::string& resumeId,
                               std::string* errorText);
    // Copies a host picture into `hostImage` (format 1 for four channels, 0 for three); anything
    // but a 3- or 4-channel picture is a fatal check, a frame without one leaves it ready and empty.
    static void ExportImage(const std::shared_ptr<VideoFrame>& frame, const std::shared_ptr<HostImage>& hostImage);
    static void LimitPreviewSize(bool skip, DecodeResult& result);
    static std::shared_ptr<VideoFrame> ResizeFrame(const ValueKey& factor, const std::shared_ptr<VideoFrame>& frame);
    // The decoded media frame drawn upright into RGBA by the process's image renderer, into a frame
    // of the info's environment; the input itself when that fails or there is no environment.
    static std::shared_ptr<VideoFrame> RenderMediaFrame(const std::shared_ptr<VideoUniversalInfo>& info,
                                                        const std::shared_ptr<VideoFrame>& frame);
    // The process's image renderer effect, made on first use (thread-safe).
    static std::shared_ptr<Effect> ImageRendererEffect();
    // Lets the OpenCV bridge draw frames that are not RGBA through the image renderer.
    static void InstallImageRenderer();
};
