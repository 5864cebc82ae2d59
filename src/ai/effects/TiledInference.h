#pragma once
// Enlarges one three-channel image (8 or 16 bits a sample) into bytes by a model's integer scale,
// tile by tile through the inference host. For a model whose reach is known (how far an input pixel
// changes its output), the tiles are windows of the picture that overlap by twice that reach, and
// each writes only what it computed exactly, so the result is the bytes of one run over the whole
// picture. Otherwise tiles run inside a 32-pixel frame of real neighbouring pixels that is cut away
// again, and overlapping tiles are faded in along a gamma ramp; small images and tiles take a plain
// path, where overlapping tiles meet in the middle of their overlap. A tile whose inference fails
// gets the bicubic enlargement instead, and the run counts it. The loops between model runs use the
// cache's worker threads. Windows may run two at a time (SetRunsAtOnce), and in the order a
// preview's focus gives (SetFocus). One object per run; the caller holds the host's cache lock
// meanwhile.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "src/inference/imageai/TileLayout.h"

class DepthToSpaceTail;
class IImageAI;
class PlaneKernels;
class RowPool;
class WindowFocus;
struct VideoAICache;

class TiledInference {
public:
    using Progress = std::function<void(double)>;

    // `enabled` is the run flag read before the run and before every tile; clearing it cancels.
    TiledInference(IImageAI& host, const std::atomic<bool>& enabled, bool warmUpFirstTile = false);

    // Runs the tiles over `input` into `output` (input size x scale, 8-bit, 3 channels, allocated
    // by the caller). The input has 3 channels of 8 or 16 bits (the model sees v / 255 or
    // v / 65535); a 16-bit input's failed tiles take their stand-in from its bytes.
    // False when cancelled or when the images or tiles cannot be used (logged at
    // ERROR); true otherwise, also when tiles fell back to resizing (see FailedTiles).
    // `reach` >= 0 is the loaded model's reach and the tiles are windows laid for it
    // (TileLayoutSearch::WindowLayout): a grid of equal windows inside the picture, from its corner to
    // its far edges, neighbours overlapping by at least 2 * reach; run as they are, no frame, no ramp.
    // Below 0 the tiles are a plan over the padded picture, framed and blended as described above.
    bool inference_full_image(const std::shared_ptr<VideoAICache>& cache, Progress progress,
                              const cv::Mat& input, cv::Mat& output, int scale, std::vector<TileRect> tiles,
                              int reach = -1);

    // A second output at 16 bits a sample (CV_16UC3, the output's size, allocated by the caller), or
    // null for none: every run then writes the model's values there too, rounded to 16 bits instead of
    // 8 and blended with the same weights, so it holds the precision the bytes lose. Where a tile
    // failed, it holds the bytes' values (v * 257).
    void SetWideOutput(cv::Mat* wide) { wideOutput = wide; }

    // Windows laid for a model's reach run `runs` at a time when above 1 and the host takes image
    // runs at once (IImageAI::ConcurrentImageRuns): two lanes, each with its own set of planes,
    // take the next window in turn; the bytes are those of one window at a time. Else, and for
    // framed tiles, one window at a time. Progress is still reported on the calling thread; a
    // cancel or an exception in either lane ends the pass once the other lane's window is done.
    void SetRunsAtOnce(int runs) { runsAtOnce = runs; }

    // With a focus, windows laid for a model's reach are begun in the focus's order (what a preview
    // shows first), each window whose bytes are final is told to it, and a stopped focus ends the
    // pass as a cancel does. Framed tiles keep their row order (their blend depends on it). The bytes
    // are those of any other order.
    void SetFocus(std::shared_ptr<WindowFocus> focus);
    // With a focus and `first`, a pass of windows laid for a model's reach begins with windows of
    // its own over the part of the picture in view as the pass starts: as few as fit the grid's
    // window size (each holding the model's reach around what it writes), when the view is at most a
    // quarter of the picture and they give the model fewer pixels than the grid's windows that meet
    // the view. Each is told to the focus as it is
    // done; the grid's windows then write only what those did not (a grid window left nothing is not
    // run). The bytes are those of the grid alone. A view window whose run fails is left to the grid.
    void SetViewFirst(bool first) { viewFirst = first; }
    // What the last run's own windows over the view wrote (in the input's pixels), in the order
    // they ran; empty when it had none.
    const std::vector<cv::Rect>& ViewWindows() const { return viewWritten; }
    // The windows of the last run laid for a model's reach, in the order they were begun (indices
    // into Tiles()); without those the view's own windows left nothing to write.
    const std::vector<int>& Order() const { return order; }

    // Tiles of the last run whose inference failed and that hold the bicubic enlargement.
    int FailedTiles() const { return failedTiles; }
    // Tiles of the last run's final grid, row by row (after the layout search, with columns and rows
    // that started beyond the image dropped and the last ones moved to its edge).
    const std::vector<TileRect>& Tiles() const { return runTiles; }
    int TileCount() const { return static_cast<int>(runTiles.size()); }

    // Columns, rows, tile size and overlaps of a tile list (zeros for an empty one).
    static TileInfo ComputeTileInfo(const std::vector<TileRect>& tiles);
    // Lower and upper overlap bound of the layout search for a tile's inner size.
    static void OverlapRange(int innerWidth, int innerHeight, int& lower, int& upper);
    // Writes the colour of a four-channel tile (colour, weight) over `output`: weight 255 copies,
    // others mix round(tile * a + output * (1 - a)) with a = weight / 255. Rows in parallel, on `rows`
    // when given (else OpenMP), as for the blends below.
    static void BlendTile(cv::Mat& output, const cv::Mat& tile, const cv::Rect& destination,
                          const cv::Rect& source, RowPool* rows = nullptr);
    // BlendTile fused with the conversion from the model's output: reads pixel (sourceX + c, sourceY + r)
    // of three float planes of planeWidth x planeHeight (values x 255, saturated, rounded), weighs
    // it by min(rowWeights[r], columnWeights[c]) (255 past either list) and mixes it into `output`
    // over `destination` exactly as BlendTile would. Rows in parallel.
    static void BlendPlanes(cv::Mat& output, const float* planes, int planeWidth, int planeHeight,
                            int sourceX, int sourceY, const cv::Rect& destination,
                            const std::vector<uint8_t>& rowWeights, const std::vector<uint8_t>& columnWeights,
                            RowPool* rows = nullptr, const PlaneKernels* kernels = nullptr);
    // BlendPlanes over a model's packed output: `planes` are {3 * b * b, modelHeight, modelWidth} before
    // the model's last depth-to-space `tail` (block b), and pixel (sourceX + c, sourceY + r) of the
    // enlarged tile is read where that rearrangement would have put it, clamped as the model would
    // have, then weighed and mixed exactly as BlendPlanes does. Blocks up to kLargestBlock.
    static void BlendPackedPlanes(cv::Mat& output, const float* planes, const DepthToSpaceTail& tail,
                                  int modelWidth, int modelHeight, int sourceX, int sourceY,
                                  const cv::Rect& destination, const std::vector<uint8_t>& rowWeights,
                                  const std::vector<uint8_t>& columnWeights, RowPool* rows = nullptr,
                                  const PlaneKernels* kernels = nullptr);
    // The four blends run the processor's best vector kernels (PlaneKernels::ForCpu), or `kernels`
    // when given; every level gives the same samples.
    // BlendPlanes and BlendPackedPlanes into 16-bit samples (CV_16UC3): values x 65535, saturated,
    // rounded, mixed with the same weights.
    static void BlendPlanesWide(cv::Mat& output, const float* planes, int planeWidth, int planeHeight,
                                int sourceX, int sourceY, const cv::Rect& destination,
                                const std::vector<uint8_t>& rowWeights,
                                const std::vector<uint8_t>& columnWeights, RowPool* rows = nullptr,
                                const PlaneKernels* kernels = nullptr);
    static void BlendPackedPlanesWide(cv::Mat& output, const float* planes, const DepthToSpaceTail& tail,
                                      int modelWidth, int modelHeight, int sourceX, int sourceY,
                                      const cv::Rect& destination, const std::vector<uint8_t>& rowWeights,
                                      const std::vector<uint8_t>& columnWeights, RowPool* rows = nullptr,
                                      const PlaneKernels* kernels = nullptr);
    static constexpr int kLargestBlock = 16;
    // The fade-in weights of `rows` rows (or columns) of an overlap of `overlap` pixels.
    static std::vector<uint8_t> RampWeights(int overlap);

    // One tile through the model: X to planes, inference, planes to W. Durations in whole ms.
    bool InferTile(VideoAICache& cache, const cv::Mat& x, cv::Mat& w, int64_t& convertInMs, int64_t& inferMs,
                   int64_t& convertOutMs);

private:
    // The steps of one pass of tiles without a known reach, and of one pass of windows laid for a
    // model's reach (in the source file).
    struct TileSteps;
    struct WindowSteps;
    // What a run relies on (the images, the scale, the tiles, the wide output); false, logged, else.
    bool CheckCall(const std::shared_ptr<VideoAICache>& cache, const cv::Mat& input, const cv::Mat& output,
                   int scale, const std::vector<TileRect>& tiles) const;
    // The tiles of a model without a known reach (see inference_full_image), row by row.
    bool RunTiles(VideoAICache& cache, const Progress& progress, const cv::Mat& input, cv::Mat& output, int scale,
                  std::vector<TileRect> tiles);
    // The windows of a model with a known reach (see inference_full_image): laid, then run in turn
    // or two at a time.
    bool RunWindows(VideoAICache& cache, const Progress& progress, const cv::Mat& input, cv::Mat& output,
                    int scale, const std::vector<TileRect>& tiles, int reach);
    // One window after the other, the next one's conversion and the last one's blend beside each run.
    bool RunWindowsInTurn(WindowSteps& steps, const Progress& progress);
    // The view's own windows (SetViewFirst), one after the other on all threads, before the grid;
    // false when the pass stopped meanwhile.
    bool RunViewWindows(WindowSteps& steps, int reach, const Progress& progress);
    // One window of a pass of windows: converted into set `slot` of planes, run, and written into
    // the output (its stand-in when the run failed, then false), loops on `rows`.
    using WindowWork = std::function<bool(int index, int slot, RowPool* rows)>;
    // `count` windows two at a time through `window` (see SetRunsAtOnce), each lane taking the next
    // from `take` (-1 when none is left); `warmUp` first. While `holdSecond` says so (windows in a
    // focus's view are left), the second lane takes none.
    bool RunWindowsTogether(int count, const Progress& progress, const std::function<int()>& take,
                            const WindowWork& window, const std::function<void()>& warmUp,
                            const std::function<bool()>& holdSecond);
    // False once the run flag is cleared or the focus stopped.
    bool Running() const;
    // Logs why the pass ended before window `position` of `count`.
    void LogEnded(int position, int count) const;
    // X to planes and inference, leaving the model's output in the cache's output planes.
    // With `packedBlock` above 1 the planes receive the model's packed output (see BlendPackedPlanes).
    bool InferPlanes(VideoAICache& cache, const cv::Mat& x, int outWidth, int outHeight, int64_t& convertInMs,
                     int64_t& inferMs, int packedBlock);

    IImageAI& host;
    const std::atomic<bool>& enabled;
    bool warmUpFirstTile;
    cv::Mat* wideOutput = nullptr;
    int runsAtOnce = 1;
    std::shared_ptr<WindowFocus> focus;
    bool viewFirst = false;
    std::vector<cv::Rect> viewWritten;
    int failedTiles = 0;
    std::vector<TileRect> runTiles;
    std::vector<int> order;
};
