#pragma once
// The render information of one picture render pass: the GL device and frame pool of the pass,
// the canvas and output sizes, the output mode and the progress callback. A copy shares the device
// and the pool and owns a copy of the callback.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "src/gl/frames/UniversalInfo.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

class GLDevice;
class TempFramePool;
class VideoStream;
class WindowFocus;

class VideoUniversalInfo : public UniversalInfo {
public:
    VideoUniversalInfo() = default;
    VideoUniversalInfo(GLDevice* device, std::shared_ptr<TempFramePool> pool)
        : device(device), framePool(std::move(pool)) {}
    // A render on the environment's device whose temporary frames the environment keeps.
    explicit VideoUniversalInfo(GLEnvironment* environment)
        : device(environment ? environment->GetDevice() : nullptr), environment(environment) {}
    VideoUniversalInfo(const VideoUniversalInfo&) = default;
    VideoUniversalInfo& operator=(const VideoUniversalInfo&) = default;
    ~VideoUniversalInfo() override = default;

    GLDevice* device = nullptr;
    std::shared_ptr<TempFramePool> framePool;
    std::pair<int, int> canvasSize{1920, 1080};
    std::pair<int, int> renderSize{1920, 1080};
    std::pair<int, int> outputSize{1920, 1080};
    // 1 makes the image renderer produce an 8-bit RGBA texture.
    int outputMode = 0;
    // Non-zero for a render whose result is kept (an export): effects then never trade quality for
    // speed as they may for a preview.
    int32_t quality = 0;
    // Receives the progress of the render, 0 to 1; may be empty.
    std::function<void(double)> progress;
    // The scope the render's temporary frames live in; may be null.
    GLEnvironment* environment = nullptr;
    // The visible window for text layers: zoom, normalised top-left corner and normalised size.
    ValueKey zoom{1.0};
    PairF offset{0.0, 0.0};
    PairF scale{1.0, 1.0};
    // The frame's times in milliseconds: the timeline time, the source-file time, the source-block
    // time, the block time and the block's play duration. Effects read a setting at the file or the
    // source-block time by the setting's time mode, and read the block time when no setting decides.
    TimeKey times[5] = {TimeKey(0.0), TimeKey(0.0), TimeKey(0.0), TimeKey(0.0), TimeKey(0.0)};
    TimeKey& FileTime() { return times[1]; }
    const TimeKey& FileTime() const { return times[1]; }
    TimeKey& SourceBlockTime() { return times[2]; }
    const TimeKey& SourceBlockTime() const { return times[2]; }
    TimeKey& BlockTime() { return times[3]; }
    const TimeKey& BlockTime() const { return times[3]; }
    TimeKey& PlayDuration() { return times[4]; }
    const TimeKey& PlayDuration() const { return times[4]; }
    // Asks the blocks' background effects to draw; the picture pipeline leaves it clear.
    bool renderBackground = false;
    // The rendered resource's video stream; null when it has none.
    std::shared_ptr<VideoStream> videoStream;
    // A preview's view of the picture: an effect that computes its picture window by window takes
    // the windows in view first and shows each as it is done (see WindowFocus); null for none.
    std::shared_ptr<WindowFocus> windowFocus;
};
