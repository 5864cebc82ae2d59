#pragma once
// The memory-image road of the super-resolution effect: one pass of the inference host's loaded
// model over an 8-bit image of three or four channels (alpha enlarged in a second, grey run). It
// plans the tiles for the loaded model, answers single-colour pictures with a fill, and otherwise
// runs the tiled inference. One pass at a time per object; the host's cache is held for a pass.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "src/inference/imageai/ModelKey.h"
#include "src/inference/imageai/TileLayout.h"

class IImageAI;
class RowPool;
class WindowFocus;

class SuperResolutionImageFilter {
public:
    using Progress = std::function<void(double)>;

    // `host` runs the model (the process's host in the program); `enabled` is the AI run flag.
    SuperResolutionImageFilter(IImageAI& host, const std::atomic<bool>& enabled);

    // Three channels: one run; four: the colour run (the colour under fully transparent pixels first
    // filled from the visible ones, HiddenColourFill), then the alpha channel as a grey picture,
    // merged again. Each run reports its fraction to its own callback (either may be empty). False,
    // with a log line, for an empty input, another channel count, a cancelled or failed run;
    // `output` is then left as it was.
    // With `wide`, the colour run's result is also given at 16 bits a sample (CV_16UC3, see
    // TiledInference::SetWideOutput), with the precision the bytes lose; the alpha run has none.
    // With `focus` the colour run takes its windows in the focus's order and tells it each finished
    // one (TiledInference::SetFocus); the alpha run has none.
    bool Filter(const cv::Mat& input, cv::Mat& output, const Progress& colourProgress,
                const Progress& alphaProgress, cv::Mat* wide = nullptr,
                const std::shared_ptr<WindowFocus>& focus = nullptr);
    // One model run over a three-channel image into `output` (input size x the model's scale), and
    // into `wide` at 16 bits when given; `focus` as for Filter.
    bool FilterPri(const cv::Mat& input, cv::Mat& output, Progress progress, cv::Mat* wide = nullptr,
                   const std::shared_ptr<WindowFocus>& focus = nullptr);

    // One model run over a three-channel picture of 16-bit samples (a source stored at 16 bits, or
    // an earlier pass's 16-bit result) into `wide` only (CV_16UC3, input size x the model's scale):
    // the same tile plan as FilterPri's for that size, the model seeing v / 65535. A picture of one
    // colour is filled with it. False as FilterPri, `wide` then left as it was.
    bool FilterWide(const cv::Mat& input, cv::Mat& wide, Progress progress);

    // The steps of a run over packed 3-byte pixels kept in the host cache's byte buffers, rows bottom
    // first (as GL keeps them): `read` fills the input bytes, `sizeOutput` is told the output size
    // once it is known (also after a failed read), `write` takes the enlarged bytes.
    struct ByteRun {
        std::function<bool(uint8_t* bytes)> read;
        std::function<void(int width, int height)> sizeOutput;
        std::function<bool(const uint8_t* bytes, int width, int height)> write;
    };
    // One model run of a width x height picture through `run`, timing the read, the enlargement and
    // the write. The cache's byte buffers are resized only when their sizes change.
    bool FilterPriBytes(int width, int height, const ByteRun& run, Progress progress);

    void SetWarmUpFirstTile(bool warmUp);
    bool WarmUpFirstTile();
    // Why the last pass failed, or how many tiles fell back to resizing; kept until overwritten. For
    // four channels the colour run's text comes first.
    std::string LastError();
    // Tiles of the last pass that hold the bicubic enlargement because their inference failed (for
    // four channels, those of the colour and the alpha run together).
    int FailedTiles();

    // True when every 3-byte pixel equals the first; `colour` receives the first pixel. In parallel on
    // `rows` when given (the pass's cache's workers), else with OpenMP.
    static bool IsSingleColour(const uint8_t* bytes, size_t count, std::array<uint8_t, 3>& colour,
                               RowPool* rows = nullptr);
    // Fills a continuous 8-bit 3-channel image with the colour (in parallel as IsSingleColour).
    static void FillColour(cv::Mat& image, const std::array<uint8_t, 3>& colour, RowPool* rows = nullptr);

private:
    // The tile plan of the loaded model for a width x height input, with its log block; false (and
    // `lastError` set) without a model or a plan. `reach` receives the model's reach when the tiles
    // are windows laid for it, else -1 (see TiledInference::inference_full_image); `runsAtOnce` the
    // windows the plan runs together (2 on an engine taking image runs at once, else 1).
    // A preview's pass (`preview`) lays windows of a quarter of the area: its first ones, in view,
    // show sooner, for a few per cent more model pixels in all (the bytes are the same).
    // `fixedInput`, when given, receives whether the model takes windows of one size only (a user's
    // model of a fixed input size, whose wrapper pads smaller ones).
    bool PlanPass(int width, int height, ModelKey& key, std::vector<TileRect>& tiles, int& reach,
                  int& runsAtOnce, bool preview = false, bool* fixedInput = nullptr);
    static constexpr int kPreviewAreaShare = 4;

    IImageAI& host;
    const std::atomic<bool>& enabled;
    // Held for a whole pass; also guards the fields below.
    std::mutex filterMutex;
    bool warmUpFirstTile = false;
    std::string lastError;
    int failedTiles = 0;
};
