#include "src/ai/effects/TiledInference.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <future>
#include <limits>
#include <mutex>
#include <set>
#include <string>

#include <omp.h>
#include <opencv2/imgproc.hpp>

#include "src/inference/imageai/IImageAI.h"
#include "src/inference/imageai/PixelLayoutConverters.h"
#include "src/inference/imageai/TileLayoutSearch.h"
#include "src/inference/imageai/VideoAICache.h"
#include "src/ai/effects/PlaneKernels.h"
#include "src/ai/effects/WindowFocus.h"
#include "src/foundation/utils/Logging.h"

namespace {

// Real neighbouring pixels put around a tile, so the model never sees an artificial edge inside
// the picture; its result is cut away again.
constexpr int kFrame = 32;

// Threads for the work beside a window's model run (the next window's input, the last one's blend),
// and the rows of output a thread claims of that blend at a time.
constexpr int kThreadsBesideRun = 1;
constexpr int kBlendBand = 32;

using Clock = std::chrono::steady_clock;

int64_t WholeMs(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

void LogTile(bool ok, int counter, int count, int x, int y, int w, int h, int64_t infer, int64_t in,
             int64_t out, int64_t total) {
    if (ok) {
        LOG_INFO(
            "[ImageAI]inference tile (%d/%d): %d %d %d %d, inference success, infer: %ldms, hwc2chw: %ldms, "
            "chw2hwc: %ldms, total: %ldms",
            counter, count, x, y, w, h, static_cast<long>(infer), static_cast<long>(in),
            static_cast<long>(out), static_cast<long>(total));
    } else {
        LOG_WARN(
            "[ImageAI]inference tile (%d/%d): %d %d %d %d, inference failed, infer: %ldms, hwc2chw: %ldms, "
            "chw2hwc: %ldms, total: %ldms",
            counter, count, x, y, w, h, static_cast<long>(infer), static_cast<long>(in),
            static_cast<long>(out), static_cast<long>(total));
    }
}

// The model input of a tile: the tile and `frame` pixels around it, taken from the image where it
// has them, so the model sees a tile's real neighbours; only where the tile or its frame reaches past
// the picture is the picture mirrored at its edge (as a whole-image run would see it).
void TileWithFrame(const cv::Mat& input, const TileRect& tile, int frame, cv::Mat& x) {
    const cv::Rect wanted(tile.x - frame, tile.y - frame, tile.width + 2 * frame, tile.height + 2 * frame);
    const cv::Rect inside = wanted & cv::Rect(0, 0, input.cols, input.rows);
    cv::copyMakeBorder(input(inside), x, inside.y - wanted.y, wanted.br().y - inside.br().y,
                       inside.x - wanted.x, wanted.br().x - inside.br().x,
                       cv::BORDER_REFLECT | cv::BORDER_ISOLATED);
}

// Lays a grid onto the image. Plans are made over the padded image, so their last columns and rows
// may start beyond the picture: those that do are dropped, and the last remaining column and row are
// moved to end at the image's edge. Only then is the grid checked: equal tiles in rows and columns,
// every tile starting inside the image, and no pixel left uncovered.
bool FitGridToImage(std::vector<TileRect>& tiles, int& rows, int& columns, int width, int height) {
    if (tiles.empty() || rows < 1 || columns < 1 ||
        static_cast<size_t>(rows) * static_cast<size_t>(columns) != tiles.size())
        return false;
    const int tileW = tiles.front().width;
    const int tileH = tiles.front().height;
    if (tileW <= 0 || tileH <= 0) return false;
    std::vector<int> xs(static_cast<size_t>(columns));
    std::vector<int> ys(static_cast<size_t>(rows));
    for (int c = 0; c < columns; ++c) xs[static_cast<size_t>(c)] = tiles[static_cast<size_t>(c)].x;
    for (int r = 0; r < rows; ++r) ys[static_cast<size_t>(r)] = tiles[static_cast<size_t>(r * columns)].y;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const TileRect& tile = tiles[static_cast<size_t>(r * columns + c)];
            if (tile.width != tileW || tile.height != tileH || tile.x != xs[static_cast<size_t>(c)] ||
                tile.y != ys[static_cast<size_t>(r)])
                return false;
        }
    }
    auto fit = [](std::vector<int>& starts, int tile, int extent) {
        while (starts.size() > 1 && starts.back() >= extent) starts.pop_back();
        if (starts.size() > 1) starts.back() = std::max(0, extent - tile);
        // Starting at the image's corner, without gaps, reaching its far edge.
        if (starts.front() != 0 || starts.back() + tile < extent) return false;
        for (size_t i = 1; i < starts.size(); ++i) {
            if (starts[i] < 0 || starts[i] >= extent || starts[i] > starts[i - 1] + tile) return false;
        }
        return true;
    };
    if (!fit(xs, tileW, width) || !fit(ys, tileH, height)) return false;
    rows = static_cast<int>(ys.size());
    columns = static_cast<int>(xs.size());
    tiles.clear();
    for (int y : ys) {
        for (int x : xs) tiles.push_back(TileRect{x, y, tileW, tileH});
    }
    return true;
}

// The plan's own grid, run with framed tiles. A plan is laid over the padded picture without the
// frame each tile carries, so its inner tiles can fall short of the picture, and a layout at the
// planned inner size then adds a column or row that mostly repeats its neighbour (at 1920x1080 x4,
// twelve model runs for a plan of six). Inner tiles grown just enough for the plan's count to cover
// the picture at the smallest overlap, and never past the planned tile, keep the plan's count; when
// no such size exists the caller lays the planned inner size as before.
bool PlannedGrid(const std::vector<TileRect>& plan, int width, int height, int scale,
                 std::vector<TileRect>& tiles) {
    const int tileW = plan.front().width;
    const int tileH = plan.front().height;
    std::set<int> starts[2];
    for (const TileRect& tile : plan) {
        if (tile.x < width) starts[0].insert(tile.x);
        if (tile.y < height) starts[1].insert(tile.y);
    }
    const int columns = static_cast<int>(starts[0].size());
    const int rows = static_cast<int>(starts[1].size());
    if (columns < 1 || rows < 1 || (columns == 1 && rows == 1)) return false;
    const int alignment = TileAlignmentOf(scale);
    auto fitted = [alignment](int extent, int count, int planned, int smallestOverlap) {
        const int needed = (extent + (count - 1) * smallestOverlap + count - 1) / count;
        return std::max(planned, (needed + alignment - 1) / alignment * alignment);
    };
    int lower = 0;
    int upper = 0;
    TiledInference::OverlapRange(tileW - 2 * kFrame, tileH - 2 * kFrame, lower, upper);
    int innerW = fitted(width, columns, tileW - 2 * kFrame, lower);
    int innerH = fitted(height, rows, tileH - 2 * kFrame, lower);
    // A larger tile may ask for a larger overlap.
    TiledInference::OverlapRange(innerW, innerH, lower, upper);
    innerW = fitted(width, columns, innerW, lower);
    innerH = fitted(height, rows, innerH, lower);
    if (innerW > tileW || innerH > tileH) return false;
    // The largest overlap that still covers the picture; the last column and row end at its edge.
    auto overlap = [](int extent, int count, int inner) {
        return count > 1 ? (count * inner - extent) / (count - 1) : 0;
    };
    const int overlapX = overlap(width, columns, innerW);
    const int overlapY = overlap(height, rows, innerH);
    if ((columns > 1 && overlapX < lower) || (rows > 1 && overlapY < lower)) return false;
    tiles = TileLayoutSearch::MakeTiles(width, height, innerW, innerH, columns, rows, overlapX, overlapY);
    return static_cast<int>(tiles.size()) == columns * rows;
}

// The starts of a grid of equal windows along one axis, each window lying inside the picture, that
// together leave every pixel at least `reach` pixels inside some window or at the picture's edge:
// the first starts at 0, the last ends at the edge, and neighbours overlap by at least 2 * reach.
bool WindowStarts(const std::vector<int>& starts, int window, int extent, int reach) {
    if (starts.empty() || window < 1 || window > extent || starts.front() != 0 ||
        starts.back() + window != extent)
        return false;
    for (size_t i = 1; i < starts.size(); ++i) {
        const int stride = starts[i] - starts[i - 1];
        if (stride <= 0 || stride > window - 2 * reach) return false;
    }
    return true;
}

// Where the output of window i of an axis begins and ends (in input pixels): the seam between two
// windows lies in the middle of the part both compute exactly (at least `reach` from either's edge).
std::vector<int> WindowSeams(const std::vector<int>& starts, int window, int extent, int reach) {
    std::vector<int> seams(starts.size() + 1);
    seams.front() = 0;
    seams.back() = extent;
    for (size_t i = 1; i < starts.size(); ++i) {
        const int low = starts[i] + reach;
        const int high = starts[i - 1] + window - reach;
        seams[i] = (low + high) / 2;
    }
    return seams;
}

// A tile of 8- or 16-bit samples (three channels, continuous) as the model's input planes, each
// sample over its depth's largest value.
void ToPlanes(const cv::Mat& x, float* planes, RowPool* rows) {
    const size_t width = static_cast<size_t>(x.cols);
    const size_t height = static_cast<size_t>(x.rows);
    if (x.depth() == CV_16U) {
        ConvertHwcToChw(3, width, height, x.ptr<uint16_t>(), planes, 1.0 / 65535.0, rows);
    } else {
        ConvertHwcToChw(3, width, height, x.ptr<uint8_t>(), planes, 1.0 / 255.0, rows);
    }
}

// One model run over a width x height tile's planes. With `packedBlock` above 1 the output is the
// model's before its last depth-to-space, {1, 3 * b * b, height, width}; else the enlarged
// outWidth x outHeight planes.
bool RunModel(IImageAI& host, const float* input, int width, int height, float* output, int outWidth,
              int outHeight, int packedBlock) {
    if (packedBlock > 1) {
        outWidth = width;
        outHeight = height;
    }
    const int64_t channels = packedBlock > 1 ? 3 * packedBlock * packedBlock : 3;
    const int64_t shapes[8] = {1, 3, height, width, 1, channels, outHeight, outWidth};
    return host.DoInferenceImage(width, height, input, shapes, outWidth, outHeight, output);
}

// A tile as bytes: a 16-bit input's failed tile has its bicubic stand-in made from these, since the
// output it is blended into holds bytes (the wide copy then takes them widened, as for any input).
cv::Mat AsBytes(const cv::Mat& tile) {
    if (tile.depth() == CV_8U) return tile;
    cv::Mat bytes;
    tile.convertTo(bytes, CV_8U, 255.0 / 65535.0);
    return bytes;
}

// A failed tile's bicubic enlargement, weighed like a model result and blended into `output`.
// The working images are the caller's, kept for later failures.
void BlendFailedTile(cv::Mat& output, const cv::Mat& source, int width, int height,
                     const cv::Rect& destination, const std::vector<uint8_t>& rowWeights,
                     const std::vector<uint8_t>& columnWeights, cv::Mat& weights, cv::Mat& withWeights,
                     RowPool* rows) {
    cv::Mat result;
    cv::resize(source, result, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    weights.create(height, width, CV_8UC1);
    withWeights.create(height, width, CV_8UC4);
    weights.setTo(255);
    for (int i = 0; i < std::min<int>(static_cast<int>(rowWeights.size()), weights.rows); ++i)
        weights.row(i).setTo(rowWeights[static_cast<size_t>(i)]);
    if (!columnWeights.empty()) {
        const int ramp = std::min<int>(static_cast<int>(columnWeights.size()), weights.cols);
        for (int yy = 0; yy < weights.rows; ++yy) {
            uint8_t* line = weights.ptr<uint8_t>(yy);
            for (int i = 0; i < ramp; ++i) line[i] = std::min(line[i], columnWeights[static_cast<size_t>(i)]);
        }
    }
    const cv::Mat sources[2] = {result, weights};
    const int channelMap[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    cv::mixChannels(sources, 2, &withWeights, 1, channelMap, 4);
    TiledInference::BlendTile(output, withWeights, destination,
                              cv::Rect(0, 0, destination.width, destination.height), rows);
}

// One pixel of a tile mixed into the output: weight 255 copies, others give
// round(tile * a + output * (1 - a)) with a = weight / 255. Every blend path mixes through this, so
// they give the same bytes; the wide copy of the output mixes its 16-bit samples the same way, with the
// same weights. The exact mix is never halfway between two bytes (it would need
// 2 * (tile - output) * weight to be an odd multiple of 255), and its float error is far below the
// 1/510 that keeps it from halfway, so the float sum rounds as the exact one does.
template <typename Sample>
inline void MixInto(Sample* out, const Sample* in, uint8_t weight) {
    if (weight == 255) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        return;
    }
    const float a = static_cast<float>(weight) / 255.0f;
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<Sample>(static_cast<float>(in[k]) * a + static_cast<float>(out[k]) * (1.0f - a) + 0.5f);
}

template <typename Sample>
Sample OutputSample(float value);
template <>
inline uint8_t OutputSample<uint8_t>(float value) {
    return OutputByte(value);
}
template <>
inline uint16_t OutputSample<uint16_t>(float value) {
    return OutputWord(value);
}

// Rows [0, rows) through `body(first, end)`: on the pool when given, else in an OpenMP loop.
template <typename Body>
void ForRows(RowPool* pool, int rows, const Body& body) {
    if (pool != nullptr) {
        pool->Run(rows,
                  [&](int64_t first, int64_t end) { body(static_cast<int>(first), static_cast<int>(end)); });
        return;
    }
#pragma omp parallel
    {
        // One share of the rows per thread, as a static schedule would give them.
        const int64_t threads = omp_get_num_threads();
        const int64_t thread = omp_get_thread_num();
        const int first = static_cast<int>(rows * thread / threads);
        const int end = static_cast<int>(rows * (thread + 1) / threads);
        if (first < end) body(first, end);
    }
}

// The ramps' blend of one tile into `output` over `target`: row r's bytes come from `fillRow(r, bytes)`
// (three per column), and each is mixed in with weight min(rowWeights[r], columnWeights[c]) (255 past
// either list) exactly as BlendTile mixes. Rows in parallel, each range of rows with a line of its own.
template <typename Sample, typename FillRow>
void BlendRows(cv::Mat& output, const cv::Rect& target, int rows, int columns,
               const std::vector<uint8_t>& rowWeights, const std::vector<uint8_t>& columnWeights,
               RowPool* pool, const PlaneKernels& kernels, const FillRow& fillRow) {
    const int columnRamp = std::min<int>(static_cast<int>(columnWeights.size()), columns);
    const int rowRamp = static_cast<int>(rowWeights.size());
    ForRows(pool, rows, [&](int first, int end) {
        std::vector<Sample> line(static_cast<size_t>(columns) * 3);
        for (int r = first; r < end; ++r) {
            Sample* out = output.ptr<Sample>(target.y + r) + static_cast<size_t>(target.x) * 3;
            const uint8_t rowWeight = r < rowRamp ? rowWeights[static_cast<size_t>(r)] : 255;
            if (rowWeight == 255 && columnRamp == 0) {
                // Nothing to mix: the row's bytes go straight into the output.
                fillRow(r, out);
                continue;
            }
            fillRow(r, line.data());
            const Sample* in = line.data();
            for (int c = 0; c < columnRamp; ++c, out += 3, in += 3)
                MixInto(out, in, std::min(rowWeight, columnWeights[static_cast<size_t>(c)]));
            // Past the column ramp one weight holds for the rest of the row.
            kernels.Mix(out, in, (columns - columnRamp) * 3, rowWeight);
        }
    });
}

}  // namespace

static_assert(3 * TiledInference::kLargestBlock <= PlaneKernels::kLargestLines, "a block's lines fit the kernels");

TiledInference::TiledInference(IImageAI& inferenceHost, const std::atomic<bool>& runFlag, bool warmUp)
    : host(inferenceHost), enabled(runFlag), warmUpFirstTile(warmUp) {}

TileInfo TiledInference::ComputeTileInfo(const std::vector<TileRect>& tiles) {
    TileInfo info;
    if (tiles.empty()) return info;
    int columns = 1;
    int rows = 1;
    int overlapX = 0;
    int overlapY = 0;
    int previousX = 0;
    int previousY = 0;
    for (const TileRect& tile : tiles) {
        if (tile.y == previousY && tile.x != previousX) {
            ++columns;
            overlapX = std::abs(previousX + tile.width - tile.x);
        }
        if (tile.y != previousY) {
            ++rows;
            columns = 1;
            overlapY = std::abs(previousY + tile.height - tile.y);
        }
        previousX = tile.x;
        previousY = tile.y;
    }
    info.count = PairF(columns, rows);
    info.size = PairF(tiles.front().width, tiles.front().height);
    info.overlap = PairF(overlapX, overlapY);
    return info;
}

void TiledInference::OverlapRange(int innerWidth, int innerHeight, int& lower, int& upper) {
    const int smaller = std::min(innerWidth, innerHeight);
    const int larger = std::max(innerWidth, innerHeight);
    lower = smaller <= 320 ? static_cast<int>(std::trunc(0.1 * smaller)) : 27;
    upper = lower + std::max(70, static_cast<int>(std::trunc(0.1 * larger)));
}

std::vector<uint8_t> TiledInference::RampWeights(int overlap) {
    std::vector<uint8_t> weights(static_cast<size_t>(std::max(overlap, 0)));
    if (overlap <= 0) return weights;
    const float step = 255.0f / static_cast<float>(overlap);
    for (int r = 0; r < overlap; ++r) {
        const float fraction = static_cast<float>(r) * step / 255.0f;
        const double value = 255.0 * std::pow(static_cast<double>(fraction), 0.45454545454545453);
        weights[static_cast<size_t>(r)] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    }
    return weights;
}

void TiledInference::BlendTile(cv::Mat& output, const cv::Mat& tile, const cv::Rect& destination,
                               const cv::Rect& source, RowPool* rows) {
    CHECK_FATAL(output.type() == CV_8UC3 && tile.type() == CV_8UC4, "BlendTile needs 3- and 4-channel bytes");
    // Never past either image, whatever the rectangles say.
    const cv::Rect target = destination & cv::Rect(0, 0, output.cols, output.rows);
    const cv::Rect from = source & cv::Rect(0, 0, tile.cols, tile.rows);
    const int height = std::min(target.height, from.height);
    const int columns = std::min(target.width, from.width);
    if (height <= 0 || columns <= 0) return;
    ForRows(rows, height, [&](int first, int end) {
        for (int r = first; r < end; ++r) {
            uint8_t* out = output.ptr<uint8_t>(target.y + r) + static_cast<size_t>(target.x) * 3;
            const uint8_t* in = tile.ptr<uint8_t>(from.y + r) + static_cast<size_t>(from.x) * 4;
            for (int c = 0; c < columns; ++c, out += 3, in += 4) MixInto(out, in, in[3]);
        }
    });
}

namespace {

// BlendPlanes at either depth: Sample is uint8_t for the bytes, uint16_t for the wide copy.
template <typename Sample>
void BlendPlanesAs(cv::Mat& output, const float* planes, int planeWidth, int planeHeight, int sourceX,
                   int sourceY, const cv::Rect& destination, const std::vector<uint8_t>& rowWeights,
                   const std::vector<uint8_t>& columnWeights, RowPool* pool, const PlaneKernels& kernels) {
    // Never past the output or the planes, whatever the rectangles say.
    const cv::Rect target = destination & cv::Rect(0, 0, output.cols, output.rows);
    const cv::Rect from =
        cv::Rect(sourceX, sourceY, target.width, target.height) & cv::Rect(0, 0, planeWidth, planeHeight);
    const int rows = std::min(target.height, from.height);
    const int columns = std::min(target.width, from.width);
    if (rows <= 0 || columns <= 0 || from.x != sourceX || from.y != sourceY) return;
    const size_t plane = static_cast<size_t>(planeWidth) * static_cast<size_t>(planeHeight);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    BlendRows<Sample>(output, target, rows, columns, rowWeights, columnWeights, pool, kernels,
                      [&](int r, Sample* bytes) {
        const size_t first =
            static_cast<size_t>(from.y + r) * static_cast<size_t>(planeWidth) + static_cast<size_t>(from.x);
        const float* const lines[3] = {planes + first, planes + first + plane, planes + first + 2 * plane};
        kernels.Interleave(lines, 3, 0, columns, -kInf, kInf, bytes);
    });
}

// BlendPackedPlanes at either depth.
template <typename Sample>
void BlendPackedPlanesAs(cv::Mat& output, const float* planes, const DepthToSpaceTail& tail, int modelWidth,
                         int modelHeight, int sourceX, int sourceY, const cv::Rect& destination,
                         const std::vector<uint8_t>& rowWeights, const std::vector<uint8_t>& columnWeights,
                         RowPool* pool, const PlaneKernels& kernels) {
    constexpr int kLargestBlock = TiledInference::kLargestBlock;
    const int block = tail.block;
    const cv::Rect target = destination & cv::Rect(0, 0, output.cols, output.rows);
    const cv::Rect from = cv::Rect(sourceX, sourceY, target.width, target.height) &
                          cv::Rect(0, 0, modelWidth * block, modelHeight * block);
    const int rows = std::min(target.height, from.height);
    const int columns = std::min(target.width, from.width);
    if (rows <= 0 || columns <= 0 || from.x != sourceX || from.y != sourceY) return;
    const size_t plane = static_cast<size_t>(modelWidth) * static_cast<size_t>(modelHeight);
    const float low = tail.low;
    const float high = tail.high;
    BlendRows<Sample>(output, target, rows, columns, rowWeights, columnWeights, pool, kernels,
                      [&](int r, Sample* bytes) {
        // Output row Y reads model row Y / block of the planes of its row offset in the block.
        const int outY = sourceY + r;
        const int y = outY / block;
        const int dy = outY % block;
        const float* lines[3][kLargestBlock];
        for (int k = 0; k < 3; ++k) {
            for (int dx = 0; dx < block; ++dx) {
                lines[k][dx] = planes + static_cast<size_t>(tail.PackedChannel(k, dy, dx, 3)) * plane +
                               static_cast<size_t>(y) * static_cast<size_t>(modelWidth);
            }
        }
        // The clamp as DepthToSpaceTail::Clamp computes it (NaN stays NaN), inline: this loop writes
        // every byte of the output picture.
        auto byte = [low, high](float value) {
            return OutputSample<Sample>(std::min(std::max(value, low), high));
        };
        int x = sourceX / block;
        int dx = sourceX % block;
        int c = 0;
        for (; c < columns && dx != 0; ++c, bytes += 3) {
            bytes[0] = byte(lines[0][dx][x]);
            bytes[1] = byte(lines[1][dx][x]);
            bytes[2] = byte(lines[2][dx][x]);
            if (++dx == block) {
                dx = 0;
                ++x;
            }
        }
        // Whole blocks: `block` output pixels from one column of the planes, that is the 3 x block lines
        // of this row interleaved, in the order of a block's pixels and their channels.
        const int blocks = (columns - c) / block;
        if (blocks > 0) {
            const float* interleaved[PlaneKernels::kLargestLines];
            for (int d = 0; d < block; ++d) {
                for (int k = 0; k < 3; ++k) interleaved[d * 3 + k] = lines[k][d];
            }
            kernels.Interleave(interleaved, 3 * block, x, blocks, low, high, bytes);
            bytes += static_cast<size_t>(blocks) * static_cast<size_t>(block) * 3;
            c += blocks * block;
            x += blocks;
        }
        for (int d = 0; c < columns; ++c, ++d, bytes += 3) {
            bytes[0] = byte(lines[0][d][x]);
            bytes[1] = byte(lines[1][d][x]);
            bytes[2] = byte(lines[2][d][x]);
        }
    });
}

// The bytes of `output` over `area` as 16-bit samples (v * 257) in `wide`: where a tile holds no model
// values (its bicubic stand-in), the wide copy says no more than the bytes.
void WidenInto(cv::Mat& wide, const cv::Mat& output, const cv::Rect& area) {
    const cv::Rect inside = area & cv::Rect(0, 0, output.cols, output.rows);
    if (inside.empty()) return;
    output(inside).convertTo(wide(inside), CV_16U, 257.0);
}

}  // namespace

void TiledInference::BlendPlanes(cv::Mat& output, const float* planes, int planeWidth, int planeHeight,
                                 int sourceX, int sourceY, const cv::Rect& destination,
                                 const std::vector<uint8_t>& rowWeights,
                                 const std::vector<uint8_t>& columnWeights, RowPool* pool,
                                 const PlaneKernels* kernels) {
    CHECK_FATAL(output.type() == CV_8UC3 && planes != nullptr,
                "BlendPlanes needs 3-channel bytes and planes");
    BlendPlanesAs<uint8_t>(output, planes, planeWidth, planeHeight, sourceX, sourceY, destination, rowWeights,
                           columnWeights, pool, kernels ? *kernels : PlaneKernels::ForCpu());
}

void TiledInference::BlendPlanesWide(cv::Mat& output, const float* planes, int planeWidth, int planeHeight,
                                     int sourceX, int sourceY, const cv::Rect& destination,
                                     const std::vector<uint8_t>& rowWeights,
                                     const std::vector<uint8_t>& columnWeights, RowPool* pool,
                                     const PlaneKernels* kernels) {
    CHECK_FATAL(output.type() == CV_16UC3 && planes != nullptr,
                "BlendPlanesWide needs 3-channel 16-bit samples and planes");
    BlendPlanesAs<uint16_t>(output, planes, planeWidth, planeHeight, sourceX, sourceY, destination,
                            rowWeights, columnWeights, pool, kernels ? *kernels : PlaneKernels::ForCpu());
}

void TiledInference::BlendPackedPlanes(cv::Mat& output, const float* planes, const DepthToSpaceTail& tail,
                                       int modelWidth, int modelHeight, int sourceX, int sourceY,
                                       const cv::Rect& destination, const std::vector<uint8_t>& rowWeights,
                                       const std::vector<uint8_t>& columnWeights, RowPool* pool,
                                       const PlaneKernels* kernels) {
    CHECK_FATAL(output.type() == CV_8UC3 && planes != nullptr && tail.block >= 1 &&
                    tail.block <= kLargestBlock,
                "BlendPackedPlanes needs 3-channel bytes, planes and a block of 1 to %d", kLargestBlock);
    BlendPackedPlanesAs<uint8_t>(output, planes, tail, modelWidth, modelHeight, sourceX, sourceY, destination,
                                 rowWeights, columnWeights, pool, kernels ? *kernels : PlaneKernels::ForCpu());
}

void TiledInference::BlendPackedPlanesWide(cv::Mat& output, const float* planes, const DepthToSpaceTail& tail,
                                           int modelWidth, int modelHeight, int sourceX, int sourceY,
                                           const cv::Rect& destination, const std::vector<uint8_t>& rowWeights,
                                           const std::vector<uint8_t>& columnWeights, RowPool* pool,
                                           const PlaneKernels* kernels) {
    CHECK_FATAL(output.type() == CV_16UC3 && planes != nullptr && tail.block >= 1 &&
                    tail.block <= kLargestBlock,
                "BlendPackedPlanesWide needs 3-channel 16-bit samples, planes and a block of 1 to %d",
                kLargestBlock);
    BlendPackedPlanesAs<uint16_t>(output, planes, tail, modelWidth, modelHeight, sourceX, sourceY,
                                  destination, rowWeights, columnWeights, pool,
                                  kernels ? *kernels : PlaneKernels::ForCpu());
}

bool TiledInference::InferPlanes(VideoAICache& cache, const cv::Mat& x, int outWidth, int outHeight,
                                 int64_t& convertInMs, int64_t& inferMs, int packedBlock) {
    const Clock::time_point start = Clock::now();
    ToPlanes(x, cache.inputPlanes.data(), cache.rows.get());
    const Clock::time_point converted = Clock::now();
    convertInMs = WholeMs(start, converted);
    const bool ok = RunModel(host, cache.inputPlanes.data(), x.cols, x.rows, cache.outputPlanes.data(),
                             outWidth, outHeight, packedBlock);
    inferMs = WholeMs(converted, Clock::now());
    return ok;
}

bool TiledInference::InferTile(VideoAICache& cache, const cv::Mat& x, cv::Mat& w, int64_t& convertInMs,
                               int64_t& inferMs, int64_t& convertOutMs) {
    convertInMs = inferMs = convertOutMs = 0;
    const bool ok = InferPlanes(cache, x, w.cols, w.rows, convertInMs, inferMs, 1);
    if (!ok) return false;
    const Clock::time_point inferred = Clock::now();
    ConvertChwToHwc(3, static_cast<size_t>(w.cols), static_cast<size_t>(w.rows), cache.outputPlanes.data(),
                    w.ptr<uint8_t>(), 255.0, cache.rows.get());
    convertOutMs = WholeMs(inferred, Clock::now());
    return true;
}

// ---- tiles of a model without a known reach --------------------------------------------------------

// One pass of tiles laid over the picture: their grid, whether they are framed and blended, the
// model's input and output sizes, and the images a tile goes through.
struct TiledInference::TileSteps {
    TileSteps(TiledInference& run, VideoAICache& planes, const cv::Mat& picture, cv::Mat& result, int factor)
        : pass(run), cache(planes), input(picture), output(result), scale(factor) {}

    // Lays the given plan (or a layout of its inner size) as a grid inside the picture and sizes the
    // buffers; false (logged) when the tiles form no grid.
    bool Lay(std::vector<TileRect> given);
    // Tile (r, c)'s pixels into the model's input `x`, framed by its neighbours when framed.
    void Take(const TileRect& tile);
    // `x` through the model: into the cache's planes when blending, else into `w`.
    bool Infer(int64_t& convertIn, int64_t& infer, int64_t& convertOut);
    // The blending path: tile (r, c) faded in over its neighbours above and before it, from the
    // model's planes, or from its bicubic stand-in when `ok` is false.
    void Blend(int r, int c, bool ok, int64_t& convertOut);
    // The plain path: tile (r, c)'s half of each overlap away from its own edge, copied.
    void Place(int r, int c, bool ok);
    const TileRect& At(int r, int c) const { return tiles[static_cast<size_t>(r * columns + c)]; }
    // Where tile (r, c) lies in the output, clipped to it.
    cv::Rect Into(const TileRect& tile) const {
        const int x0 = scale * tile.x;
        const int y0 = scale * tile.y;
        return {x0, y0, std::min(x0 + scale * tile.width, output.cols) - x0,
                std::min(y0 + scale * tile.height, output.rows) - y0};
    }

    TiledInference& pass;
    VideoAICache& cache;
    const cv::Mat& input;
    cv::Mat& output;
    const int scale;
    std::vector<TileRect> tiles;
    int rows = 0;
    int columns = 0;
    bool blend = false;
    bool framed = false;
    std::shared_ptr<const DepthToSpaceTail> tail;
    int packedBlock = 1;
    int modelW = 0;
    int modelH = 0;
    int outW = 0;
    int outH = 0;
    cv::Mat x;
    // The enlarged tile as bytes: the plain path's result, and a failed tile's bicubic stand-in; the
    // blending path reads the model's planes directly and makes it only for a failed tile.
    cv::Mat w;
    // A framed tile's own pixels inside `x`.
    cv::Mat region;
    // A failed tile's blend images, made on the first failure and reused: its weights and the
    // stand-in joined with them.
    cv::Mat weights;
    cv::Mat withWeights;
    std::vector<uint8_t> rowWeights;
    std::vector<uint8_t> columnWeights;
};

bool TiledInference::TileSteps::Lay(std::vector<TileRect> given) {
    tiles = std::move(given);
    TileInfo info = ComputeTileInfo(tiles);
    const int innerW = info.size.x.ToInt() - 2 * kFrame;
    const int innerH = info.size.y.ToInt() - 2 * kFrame;
    blend = innerW >= 33 && innerH >= 33 && input.cols >= 65 && input.rows >= 65;
    if (blend) {
        int lower = 0;
        int upper = 0;
        OverlapRange(innerW, innerH, lower, upper);
        std::vector<TileRect> planned;
        if (PlannedGrid(tiles, input.cols, input.rows, scale, planned)) {
            tiles = std::move(planned);
            info = ComputeTileInfo(tiles);
            framed = true;
        } else {
            std::vector<TileLayout> layouts = TileLayoutSearch::SearchListedSizes(
                input.cols, input.rows, TileAlignmentOf(scale), {{innerW, innerH}}, lower, upper);
            if (!layouts.empty()) {
                tiles = std::move(layouts.front().tiles);
                info = ComputeTileInfo(tiles);
                framed = true;
            }
        }
    }
    const int tileW = info.size.x.ToInt();
    const int tileH = info.size.y.ToInt();
    rows = info.count.y.ToInt();
    columns = info.count.x.ToInt();
    const int givenTiles = static_cast<int>(tiles.size());
    if (!FitGridToImage(tiles, rows, columns, input.cols, input.rows)) {
        LOG_ERROR("[ImageAI]inference_full_image: the %d tiles do not form a grid of equal tiles inside %dx%d.",
                  givenTiles, input.cols, input.rows);
        return false;
    }
    // A model whose last depth-to-space the host leaves to its caller: the blend reads the packed
    // output directly (the same values; one pass and one output-sized tensor fewer).
    tail = blend ? pass.host.GetOutputTail() : nullptr;
    if (tail && (tail->block != scale || tail->block > kLargestBlock)) tail.reset();
    packedBlock = tail ? tail->block : 1;
    modelW = framed ? tileW + 2 * kFrame : tileW;
    modelH = framed ? tileH + 2 * kFrame : tileH;
    x.create(modelH, modelW, input.type());
    outW = modelW * scale;
    outH = modelH * scale;
    if (!blend) w.create(outH, outW, CV_8UC3);
    const size_t inputValues = 3 * x.total();
    const size_t outputValues = 3 * static_cast<size_t>(outW) * static_cast<size_t>(outH);
    if (cache.inputPlanes.size() != inputValues || cache.outputPlanes.size() != outputValues) {
        cache.inputPlanes.resize(inputValues);
        cache.outputPlanes.resize(outputValues);
    }
    return true;
}

void TiledInference::TileSteps::Take(const TileRect& tile) {
    if (!framed) {
        TileWithFrame(input, tile, 0, x);
        return;
    }
    try {
        TileWithFrame(input, tile, kFrame, x);
    } catch (const std::exception& error) {
        // Without neighbours the tile is mirrored into its frame.
        LOG_INFO("%s", error.what());
        cv::Mat alone;
        TileWithFrame(input, tile, 0, alone);
        cv::copyMakeBorder(alone, x, kFrame, kFrame, kFrame, kFrame, cv::BORDER_REFLECT);
    }
    region = x(cv::Rect(kFrame, kFrame, tile.width, tile.height));
}

bool TiledInference::TileSteps::Infer(int64_t& convertIn, int64_t& infer, int64_t& convertOut) {
    return blend ? pass.InferPlanes(cache, x, outW, outH, convertIn, infer, packedBlock)
                 : pass.InferTile(cache, x, w, convertIn, infer, convertOut);
}

void TiledInference::TileSteps::Blend(int r, int c, bool ok, int64_t& convertOut) {
    const TileRect& tile = At(r, c);
    const cv::Rect into = Into(tile);
    rowWeights.clear();
    columnWeights.clear();
    if (r > 0) {
        const TileRect& above = At(r - 1, c);
        rowWeights = RampWeights(scale * (above.y + above.height - tile.y));
    }
    if (c > 0) {
        const TileRect& before = At(r, c - 1);
        columnWeights = RampWeights(scale * (before.x + before.width - tile.x));
    }
    const int offset = framed ? kFrame * scale : 0;
    cv::Mat* wide = pass.wideOutput;
    RowPool* pool = cache.rows.get();
    if (!ok) {
        BlendFailedTile(output, AsBytes(framed ? region : x), tile.width * scale, tile.height * scale, into,
                        rowWeights, columnWeights, weights, withWeights, pool);
        if (wide) WidenInto(*wide, output, into);
        return;
    }
    // One pass from the model's planes to blended bytes in the output.
    const Clock::time_point blendStart = Clock::now();
    const float* planes = cache.outputPlanes.data();
    if (tail) {
        BlendPackedPlanes(output, planes, *tail, modelW, modelH, offset, offset, into, rowWeights, columnWeights,
                          pool);
        if (wide)
            BlendPackedPlanesWide(*wide, planes, *tail, modelW, modelH, offset, offset, into, rowWeights,
                                  columnWeights, pool);
    } else {
        BlendPlanes(output, planes, outW, outH, offset, offset, into, rowWeights, columnWeights, pool);
        if (wide)
            BlendPlanesWide(*wide, planes, outW, outH, offset, offset, into, rowWeights, columnWeights, pool);
    }
    convertOut = WholeMs(blendStart, Clock::now());
}

void TiledInference::TileSteps::Place(int r, int c, bool ok) {
    const TileRect& tile = At(r, c);
    const cv::Rect clipped = Into(tile);
    if (!ok) cv::resize(AsBytes(x), w, w.size(), 0, 0, cv::INTER_CUBIC);
    // A tile's outermost pixels were computed without their neighbours, so an overlap is split in
    // the middle: each side keeps the half away from its own edge.
    int skipX = 0;
    int skipY = 0;
    if (c > 0) {
        const TileRect& before = At(r, c - 1);
        skipX = std::clamp((before.x + before.width - tile.x) / 2, 0, tile.width - 1);
    }
    if (r > 0) {
        const TileRect& above = At(r - 1, c);
        skipY = std::clamp((above.y + above.height - tile.y) / 2, 0, tile.height - 1);
    }
    const int sx = scale * skipX;
    const int sy = scale * skipY;
    if (clipped.width <= sx || clipped.height <= sy) return;
    const cv::Rect part(sx, sy, clipped.width - sx, clipped.height - sy);
    const cv::Rect into(clipped.x + sx, clipped.y + sy, clipped.width - sx, clipped.height - sy);
    w(part).copyTo(output(into));
    if (!pass.wideOutput) return;
    if (ok) {
        BlendPlanesWide(*pass.wideOutput, cache.outputPlanes.data(), outW, outH, sx, sy, into, {}, {},
                        cache.rows.get());
    } else {
        WidenInto(*pass.wideOutput, output, into);
    }
}

bool TiledInference::CheckCall(const std::shared_ptr<VideoAICache>& cache, const cv::Mat& input,
                               const cv::Mat& output, int scale, const std::vector<TileRect>& tiles) const {
    // What the run relies on, checked once: a bad call is an error, never a crash.
    if (!cache || input.empty() || (input.type() != CV_8UC3 && input.type() != CV_16UC3) || scale < 1 ||
        output.type() != CV_8UC3 || output.cols != input.cols * scale || output.rows != input.rows * scale ||
        tiles.empty()) {
        LOG_ERROR(
            "[ImageAI]inference_full_image: unusable input (%dx%d type %d), output (%dx%d type %d), "
            "scale %d or %d tiles.",
            input.cols, input.rows, input.type(), output.cols, output.rows, output.type(), scale,
            static_cast<int>(tiles.size()));
        return false;
    }
    if (wideOutput && (wideOutput->type() != CV_16UC3 || wideOutput->size() != output.size())) {
        LOG_ERROR("[ImageAI]inference_full_image: the wide output (%dx%d type %d) does not match the output.",
                  wideOutput->cols, wideOutput->rows, wideOutput->type());
        return false;
    }
    return true;
}

bool TiledInference::inference_full_image(const std::shared_ptr<VideoAICache>& cache, Progress progress,
                                          const cv::Mat& input, cv::Mat& output, int scale,
                                          std::vector<TileRect> tiles, int reach) {
    failedTiles = 0;
    runTiles.clear();
    order.clear();
    if (!Running()) {
        LOG_INFO("[ImageAI]inference_full_image was canceled by user.");
        return false;
    }
    if (!CheckCall(cache, input, output, scale, tiles)) return false;
    if (reach >= 0) return RunWindows(*cache, progress, input, output, scale, tiles, reach);
    return RunTiles(*cache, progress, input, output, scale, std::move(tiles));
}

bool TiledInference::RunTiles(VideoAICache& cache, const Progress& progress, const cv::Mat& input, cv::Mat& output,
                              int scale, std::vector<TileRect> tiles) {
    const Clock::time_point runStart = Clock::now();
    TileSteps steps(*this, cache, input, output, scale);
    if (!steps.Lay(std::move(tiles))) return false;
    const int count = static_cast<int>(steps.tiles.size());
    runTiles = steps.tiles;
    int counter = 1;
    for (int r = 0; r < steps.rows; ++r) {
        for (int c = 0; c < steps.columns; ++c, ++counter) {
            if (!Running()) {
                LogEnded(counter, count);
                return false;
            }
            const Clock::time_point tileStart = Clock::now();
            const TileRect& tile = steps.At(r, c);
            steps.Take(tile);
            int64_t convertIn = 0;
            int64_t infer = 0;
            int64_t convertOut = 0;
            const int logW = steps.blend ? tile.width : std::min(tile.width, input.cols - tile.x);
            const int logH = steps.blend ? tile.height : std::min(tile.height, input.rows - tile.y);
            if (warmUpFirstTile && counter == 1) {
                const bool warmOk = steps.Infer(convertIn, infer, convertOut);
                LogTile(warmOk, 0, count, tile.x, tile.y, logW, logH, infer, convertIn, convertOut,
                        WholeMs(tileStart, Clock::now()));
            }
            const bool ok = steps.Infer(convertIn, infer, convertOut);
            if (!ok) ++failedTiles;
            if (steps.blend) {
                steps.Blend(r, c, ok, convertOut);
            } else {
                steps.Place(r, c, ok);
            }
            LogTile(ok, counter, count, tile.x, tile.y, logW, logH, infer, convertIn, convertOut,
                    WholeMs(tileStart, Clock::now()));
            if (progress) progress(static_cast<double>(counter) / static_cast<double>(count));
        }
    }
    const double runMs = std::chrono::duration<double, std::milli>(Clock::now() - runStart).count();
    LOG_DEBUG("[ImageAI]inference_full_image() duration: %s", (std::to_string(runMs) + "ms").c_str());
    return true;
}

// ---- windows laid for a model's reach ------------------------------------------------------------

// The work beside one window's model run: the next window's conversion and the last one's blend.
struct BesideWork {
    int convertIndex = -1;  // the window to convert, or -1
    int convertSlot = 0;
    int blendIndex = -1;  // the window to blend, or -1
    int blendSlot = 0;
    int bands = 0;
    std::atomic<bool> convertTaken{false};
    std::atomic<int> nextBand{0};
};

// One pass of windows: where they lie, what each writes, the order they are taken in, and the two
// slots (planes and the window's pixels) a window is converted into, run from and blended out of.
struct TiledInference::WindowSteps {
    WindowSteps(TiledInference& run, VideoAICache& planes, const cv::Mat& picture, cv::Mat& result, int factor)
        : pass(run), cache(planes), input(picture), output(result), scale(factor) {}

    // Takes the tiles as a grid of windows inside the input overlapping by twice `reach`, and the
    // seams between them; false (logged) when they are none.
    bool Lay(const std::vector<TileRect>& tiles, int reach);
    // Sizes both slots' planes and pixels (one slot for a single window).
    void SetUpSlots();
    void At(int index, size_t& c, size_t& r) const {
        c = static_cast<size_t>(index) % xs.size();
        r = static_cast<size_t>(index) / xs.size();
    }
    // What window `index` writes: from the seam before it to the seam after it, in output pixels,
    // and where that lies in the window's own enlargement.
    cv::Rect Written(int index, int& sourceX, int& sourceY) const;
    // The window is a piece of the picture itself: the model sees real neighbours on every side that
    // has them and the picture's own edge where it ends, as a run over the whole picture.
    void Prepare(int index, int slot, RowPool* rows);
    bool Run(int slot);
    // Rows [firstRow, endRow) of what window `index` writes (of its share's rows; only its parts),
    // from the model's output in `slot`.
    void Blend(int index, int slot, int firstRow, int endRow, RowPool* rows);
    // `written` (output pixels) from a model output of planes for a planeW x planeH window, whose
    // enlargement holds it from (sourceX, sourceY).
    void BlendFrom(const float* planes, int planeW, int planeH, const cv::Rect& written, int sourceX, int sourceY,
                   RowPool* rows);
    // `written` (input pixels) is final already, from a window of the view's own: no grid window
    // writes it again, and one left nothing to write is not run. Before the grid's first window only.
    void Leave(const cv::Rect& written);
    // A failed window's bicubic stand-in, from the pixels kept in `slot`.
    void StandIn(int index, int slot);
    // One whole window in `slot`: converted, run, written (its stand-in when the run failed), logged.
    bool Whole(int index, int slot, RowPool* rows);
    // The next window to begin (the focus's choice, else the next in row order); -1 when none is left.
    int Take();
    // The window's bytes are final: the focus hears of it.
    void Finished(int index);
    // Whether windows in the focus's view are not finished yet.
    bool ViewPending();
    // The conversion and the bands of the blend of `work`, on `rows` (or, for the lone thread beside
    // the run, one band at a time on `alone`).
    void Beside(BesideWork& work, RowPool* rows, RowPool* alone);

    TiledInference& pass;
    VideoAICache& cache;
    const cv::Mat& input;
    cv::Mat& output;
    const int scale;
    int windowW = 0;
    int windowH = 0;
    int outW = 0;
    int outH = 0;
    int count = 0;
    // The grid's windows that have something left to write.
    int toRun = 0;
    // A part (input pixels) as the output pixels it gives.
    cv::Rect Enlarged(const cv::Rect& part) const {
        return {part.x * scale, part.y * scale, part.width * scale, part.height * scale};
    }
    int slotCount = 1;
    int packedBlock = 1;
    std::vector<int> xs;
    std::vector<int> ys;
    std::vector<int> seamsX;
    std::vector<int> seamsY;
    std::shared_ptr<const DepthToSpaceTail> tail;
    FloatPlanes* inputPlanes[2] = {nullptr, nullptr};
    FloatPlanes* outputPlanes[2] = {nullptr, nullptr};
    cv::Mat windows[2];
    // What each window writes in the input's pixels, whether it was in view when taken, and the
    // position it was taken at; written under `takeMutex` before the window begins.
    std::vector<cv::Rect> shares;
    // What each window writes of its share (input pixels): its share, less what the view's own
    // windows wrote before it.
    std::vector<std::vector<cv::Rect>> parts;
    std::vector<char> taken;
    std::vector<char> inView;
    std::vector<int> positionOf;
    std::vector<char> done;
    std::mutex takeMutex;
};

bool TiledInference::WindowSteps::Lay(const std::vector<TileRect>& tiles, int reach) {
    windowW = tiles.front().width;
    windowH = tiles.front().height;
    for (const TileRect& tile : tiles) {
        if (tile.y == tiles.front().y) xs.push_back(tile.x);
        if (tile.x == tiles.front().x) ys.push_back(tile.y);
    }
    bool grid = xs.size() * ys.size() == tiles.size();
    for (size_t i = 0; grid && i < tiles.size(); ++i) {
        const TileRect& tile = tiles[i];
        grid = tile.width == windowW && tile.height == windowH && tile.x == xs[i % xs.size()] &&
               tile.y == ys[i / xs.size()];
    }
    if (!grid || !WindowStarts(xs, windowW, input.cols, reach) || !WindowStarts(ys, windowH, input.rows, reach)) {
        LOG_ERROR(
            "[ImageAI]inference_full_image: the %d tiles are no grid of windows inside %dx%d overlapping by "
            "twice "
            "the model's reach of %d.",
            static_cast<int>(tiles.size()), input.cols, input.rows, reach);
        return false;
    }
    seamsX = WindowSeams(xs, windowW, input.cols, reach);
    seamsY = WindowSeams(ys, windowH, input.rows, reach);
    tail = pass.host.GetOutputTail();
    if (tail && (tail->block != scale || tail->block > kLargestBlock)) tail.reset();
    packedBlock = tail ? tail->block : 1;
    outW = windowW * scale;
    outH = windowH * scale;
    count = static_cast<int>(tiles.size());
    for (int index = 0; index < count; ++index) {
        size_t c = 0;
        size_t r = 0;
        At(index, c, r);
        shares.emplace_back(seamsX[c], seamsY[r], seamsX[c + 1] - seamsX[c], seamsY[r + 1] - seamsY[r]);
        parts.push_back({shares.back()});
    }
    toRun = count;
    taken.assign(static_cast<size_t>(count), 0);
    inView.assign(static_cast<size_t>(count), 0);
    positionOf.assign(static_cast<size_t>(count), 0);
    done.assign(static_cast<size_t>(count), 0);
    return true;
}

void TiledInference::WindowSteps::SetUpSlots() {
    const size_t inputValues = 3 * static_cast<size_t>(windowW) * static_cast<size_t>(windowH);
    const size_t outputValues = inputValues * static_cast<size_t>(scale) * static_cast<size_t>(scale);
    // Two sets of planes when there is more than one window: while the model runs one window, the
    // next window's input is converted and the last one's result blended beside it, so the pass does
    // not stop the runtime's threads for those short loops between runs.
    slotCount = count > 1 ? 2 : 1;
    inputPlanes[0] = &cache.inputPlanes;
    inputPlanes[1] = &cache.nextInputPlanes;
    outputPlanes[0] = &cache.outputPlanes;
    outputPlanes[1] = &cache.nextOutputPlanes;
    for (int s = 0; s < slotCount; ++s) {
        if (inputPlanes[s]->size() != inputValues || outputPlanes[s]->size() != outputValues) {
            inputPlanes[s]->resize(inputValues);
            outputPlanes[s]->resize(outputValues);
        }
    }
    // The windows' pixels, kept for a failed window's bicubic stand-in.
    for (cv::Mat& window : windows) window.create(windowH, windowW, input.type());
}

cv::Rect TiledInference::WindowSteps::Written(int index, int& sourceX, int& sourceY) const {
    size_t c = 0;
    size_t r = 0;
    At(index, c, r);
    const cv::Rect written(seamsX[c] * scale, seamsY[r] * scale, (seamsX[c + 1] - seamsX[c]) * scale,
                           (seamsY[r + 1] - seamsY[r]) * scale);
    sourceX = written.x - xs[c] * scale;
    sourceY = written.y - ys[r] * scale;
    return written;
}

void TiledInference::WindowSteps::Prepare(int index, int slot, RowPool* rows) {
    size_t c = 0;
    size_t r = 0;
    At(index, c, r);
    cv::Mat& x = windows[slot];
    input(cv::Rect(xs[c], ys[r], windowW, windowH)).copyTo(x);
    ToPlanes(x, inputPlanes[slot]->data(), rows);
}

bool TiledInference::WindowSteps::Run(int slot) {
    return RunModel(pass.host, inputPlanes[slot]->data(), windowW, windowH, outputPlanes[slot]->data(), outW, outH,
                    packedBlock);
}

void TiledInference::WindowSteps::Blend(int index, int slot, int firstRow, int endRow, RowPool* rows) {
    int sourceX = 0;
    int sourceY = 0;
    const cv::Rect share = Written(index, sourceX, sourceY);
    // The window's corner in the output, and the band's rows.
    const int originX = share.x - sourceX;
    const int originY = share.y - sourceY;
    const int top = share.y + firstRow;
    const int bottom = share.y + std::min(endRow, share.height);
    for (const cv::Rect& part : parts[static_cast<size_t>(index)]) {
        cv::Rect written = Enlarged(part);
        const int from = std::max(written.y, top);
        const int to = std::min(written.y + written.height, bottom);
        if (to <= from) continue;
        written.y = from;
        written.height = to - from;
        BlendFrom(outputPlanes[slot]->data(), windowW, windowH, written, written.x - originX, written.y - originY,
                  rows);
    }
}

void TiledInference::WindowSteps::BlendFrom(const float* planes, int planeW, int planeH, const cv::Rect& written,
                                            int sourceX, int sourceY, RowPool* rows) {
    static const std::vector<uint8_t> noRamp;
    cv::Mat* wide = pass.wideOutput;
    if (tail) {
        BlendPackedPlanes(output, planes, *tail, planeW, planeH, sourceX, sourceY, written, noRamp, noRamp, rows);
        if (wide)
            BlendPackedPlanesWide(*wide, planes, *tail, planeW, planeH, sourceX, sourceY, written, noRamp, noRamp,
                                  rows);
    } else {
        const int enlargedW = planeW * scale;
        const int enlargedH = planeH * scale;
        BlendPlanes(output, planes, enlargedW, enlargedH, sourceX, sourceY, written, noRamp, noRamp, rows);
        if (wide)
            BlendPlanesWide(*wide, planes, enlargedW, enlargedH, sourceX, sourceY, written, noRamp, noRamp, rows);
    }
}

void TiledInference::WindowSteps::Leave(const cv::Rect& written) {
    for (size_t i = 0; i < parts.size(); ++i) {
        std::vector<cv::Rect> left;
        for (const cv::Rect& part : parts[i]) {
            const cv::Rect hole = part & written;
            if (hole.area() == 0) {
                left.push_back(part);
                continue;
            }
            // The part less the hole: the rows above and below it, and left and right of it beside it.
            const cv::Rect pieces[] = {
                cv::Rect(part.x, part.y, part.width, hole.y - part.y),
                cv::Rect(part.x, hole.br().y, part.width, part.br().y - hole.br().y),
                cv::Rect(part.x, hole.y, hole.x - part.x, hole.height),
                cv::Rect(hole.br().x, hole.y, part.br().x - hole.br().x, hole.height)};
            for (const cv::Rect& piece : pieces)
                if (piece.area() > 0) left.push_back(piece);
        }
        parts[i] = std::move(left);
        if (parts[i].empty() && !taken[i]) {
            taken[i] = 1;
            done[i] = 1;
            --toRun;
        }
    }
}

void TiledInference::WindowSteps::StandIn(int index, int slot) {
    int sourceX = 0;
    int sourceY = 0;
    const cv::Rect share = Written(index, sourceX, sourceY);
    cv::Mat enlarged;
    cv::resize(AsBytes(windows[slot]), enlarged, cv::Size(outW, outH), 0, 0, cv::INTER_CUBIC);
    for (const cv::Rect& part : parts[static_cast<size_t>(index)]) {
        const cv::Rect written = Enlarged(part);
        const cv::Rect from(written.x - share.x + sourceX, written.y - share.y + sourceY, written.width,
                            written.height);
        enlarged(from).copyTo(output(written));
        if (pass.wideOutput) WidenInto(*pass.wideOutput, output, written);
    }
}

bool TiledInference::WindowSteps::Whole(int index, int slot, RowPool* rows) {
    size_t c = 0;
    size_t r = 0;
    At(index, c, r);
    const Clock::time_point tileStart = Clock::now();
    Prepare(index, slot, rows);
    const Clock::time_point modelStart = Clock::now();
    const bool ok = Run(slot);
    const Clock::time_point runEnd = Clock::now();
    if (ok) {
        Blend(index, slot, 0, std::numeric_limits<int>::max(), rows);
    } else {
        StandIn(index, slot);
    }
    LogTile(ok, positionOf[static_cast<size_t>(index)] + 1, toRun, xs[c], ys[r], windowW, windowH,
            WholeMs(modelStart, runEnd), WholeMs(tileStart, modelStart), WholeMs(runEnd, Clock::now()),
            WholeMs(tileStart, Clock::now()));
    Finished(index);
    return ok;
}

int TiledInference::WindowSteps::Take() {
    std::lock_guard<std::mutex> lock(takeMutex);
    int index = -1;
    if (pass.focus) {
        index = pass.focus->Pick(shares, taken, input.size());
    } else {
        const auto next = std::find(taken.begin(), taken.end(), 0);
        if (next != taken.end()) index = static_cast<int>(next - taken.begin());
    }
    if (index < 0) return -1;
    const size_t at = static_cast<size_t>(index);
    taken[at] = 1;
    inView[at] = pass.focus && pass.focus->InView(shares[at], input.size()) ? 1 : 0;
    positionOf[at] = static_cast<int>(pass.order.size());
    pass.order.push_back(index);
    return index;
}

void TiledInference::WindowSteps::Finished(int index) {
    {
        std::lock_guard<std::mutex> lock(takeMutex);
        done[static_cast<size_t>(index)] = 1;
    }
    if (!pass.focus) return;
    for (const cv::Rect& part : parts[static_cast<size_t>(index)])
        pass.focus->Finish(output, Enlarged(part), inView[static_cast<size_t>(index)] != 0);
}

bool TiledInference::WindowSteps::ViewPending() {
    if (!pass.focus) return false;
    std::lock_guard<std::mutex> lock(takeMutex);
    for (size_t i = 0; i < shares.size(); ++i)
        if (!done[i] && pass.focus->InView(shares[i], input.size())) return true;
    return false;
}

void TiledInference::WindowSteps::Beside(BesideWork& work, RowPool* rows, RowPool* alone) {
    if (work.convertIndex >= 0 && !work.convertTaken.exchange(true)) Prepare(work.convertIndex, work.convertSlot, rows);
    auto claimBands = [&] {
        for (int band = work.nextBand++; band < work.bands; band = work.nextBand++)
            Blend(work.blendIndex, work.blendSlot, band * kBlendBand, (band + 1) * kBlendBand, alone);
    };
    if (work.bands == 0) return;
    if (rows == alone) {
        claimBands();
    } else {
        rows->Run(work.bands, [&](int64_t, int64_t) { claimBands(); });
    }
}

void TiledInference::SetFocus(std::shared_ptr<WindowFocus> windowFocus) {
    focus = std::move(windowFocus);
}

bool TiledInference::Running() const {
    return enabled.load() && !(focus && focus->Stopped());
}

void TiledInference::LogEnded(int position, int count) const {
    if (focus && focus->Stopped()) {
        LOG_INFO("[ImageAI]inference_full_image (%d/%d) stopped: its preview was replaced.", position, count);
    } else {
        LOG_INFO("[ImageAI]inference_full_image (%d/%d) was canceled by user.", position, count);
    }
}

bool TiledInference::RunWindows(VideoAICache& cache, const Progress& progress, const cv::Mat& input,
                                cv::Mat& output, int scale, const std::vector<TileRect>& tiles, int reach) {
    WindowSteps steps(*this, cache, input, output, scale);
    if (!steps.Lay(tiles, reach)) return false;
    runTiles = tiles;
    steps.SetUpSlots();
    const Clock::time_point runStart = Clock::now();
    viewWritten.clear();
    if (focus && viewFirst && !RunViewWindows(steps, reach, progress)) return false;
    if (steps.toRun == 0) {
        if (progress) progress(1.0);
        return true;
    }
    // The grid's windows fill the rest of the bar after those over the view.
    const double viewShare =
        static_cast<double>(viewWritten.size()) / static_cast<double>(viewWritten.size() + static_cast<size_t>(steps.toRun));
    Progress gridProgress = progress;
    if (progress && !viewWritten.empty())
        gridProgress = [progress, viewShare](double done) { progress(viewShare + (1.0 - viewShare) * done); };
    bool ok = false;
    if (runsAtOnce > 1 && steps.toRun > 1 && host.ConcurrentImageRuns()) {
        ok = RunWindowsTogether(
            steps.toRun, gridProgress, [&] { return steps.Take(); },
            [&](int index, int slot, RowPool* rows) { return steps.Whole(index, slot, rows); },
            [&] {
                if (!warmUpFirstTile) return;
                steps.Prepare(0, 0, cache.rows.get());
                steps.Run(0);
            },
            [&] { return steps.ViewPending(); });
    } else {
        ok = RunWindowsInTurn(steps, gridProgress);
    }
    if (!ok) return false;
    const double runMs = std::chrono::duration<double, std::milli>(Clock::now() - runStart).count();
    LOG_DEBUG("[ImageAI]inference_full_image() duration: %s%s", (std::to_string(runMs) + "ms").c_str(),
              runsAtOnce > 1 && steps.toRun > 1 && host.ConcurrentImageRuns() ? " (two windows at a time)" : "");
    return true;
}

bool TiledInference::RunViewWindows(WindowSteps& steps, int reach, const Progress& progress) {
    cv::Rect seen;
    if (!focus->ViewNow(steps.input.size(), seen)) return true;
    // A view of more than a quarter of the picture is most of the pass: the grid's windows, with
    // their work beside the runs, serve it as soon.
    if (static_cast<int64_t>(seen.area()) * 4 > static_cast<int64_t>(steps.input.cols) * steps.input.rows)
        return true;
    // What the grid would run to show the view: every window whose share meets it.
    int64_t gridPixels = 0;
    for (const cv::Rect& share : steps.shares)
        if ((share & seen).area() > 0) gridPixels += static_cast<int64_t>(steps.windowW) * steps.windowH;
    // The view cut into as few parts as windows of the grid's size hold with the reach around them.
    auto cuts = [reach](int start, int extent, int window) {
        const int inner = window - 2 * reach;
        const int pieces = inner > 0 ? (extent + inner - 1) / inner : 0;
        std::vector<int> at;
        for (int i = 0; pieces > 0 && i <= pieces; ++i)
            at.push_back(start + static_cast<int>(static_cast<int64_t>(extent) * i / pieces));
        return at;
    };
    const std::vector<int> across = cuts(seen.x, seen.width, steps.windowW);
    const std::vector<int> down = cuts(seen.y, seen.height, steps.windowH);
    if (across.size() < 2 || down.size() < 2) return true;
    const cv::Rect picture(0, 0, steps.input.cols, steps.input.rows);
    struct ViewWindow {
        cv::Rect window;
        cv::Rect written;
    };
    std::vector<ViewWindow> windows;
    int64_t viewPixels = 0;
    for (size_t r = 0; r + 1 < down.size(); ++r) {
        for (size_t c = 0; c + 1 < across.size(); ++c) {
            const cv::Rect written(across[c], down[r], across[c + 1] - across[c], down[r + 1] - down[r]);
            const cv::Rect window =
                cv::Rect(written.x - reach, written.y - reach, written.width + 2 * reach, written.height + 2 * reach) &
                picture;
            windows.push_back({window, written});
            viewPixels += window.area();
        }
    }
    if (viewPixels >= gridPixels) return true;
    // Nearest the view's centre first, as the focus orders the grid's windows in view.
    const cv::Point2d centre(seen.x + seen.width / 2.0, seen.y + seen.height / 2.0);
    std::stable_sort(windows.begin(), windows.end(), [&](const ViewWindow& a, const ViewWindow& b) {
        const auto distance = [&](const cv::Rect& r) {
            return std::hypot(r.x + r.width / 2.0 - centre.x, r.y + r.height / 2.0 - centre.y);
        };
        return distance(a.written) < distance(b.written);
    });
    RowPool* rows = steps.cache.rows.get();
    const int total = static_cast<int>(windows.size());
    for (int n = 0; n < total; ++n) {
        if (!Running()) {
            LogEnded(0, steps.toRun);
            return false;
        }
        const ViewWindow& view = windows[static_cast<size_t>(n)];
        const Clock::time_point start = Clock::now();
        const cv::Mat x = steps.input(view.window).clone();
        ToPlanes(x, steps.inputPlanes[0]->data(), rows);
        const Clock::time_point modelStart = Clock::now();
        const int s = steps.scale;
        const bool ok = RunModel(host, steps.inputPlanes[0]->data(), x.cols, x.rows, steps.outputPlanes[0]->data(),
                                 x.cols * s, x.rows * s, steps.packedBlock);
        const Clock::time_point runEnd = Clock::now();
        const cv::Rect written(view.written.x * s, view.written.y * s, view.written.width * s,
                               view.written.height * s);
        if (ok) {
            steps.BlendFrom(steps.outputPlanes[0]->data(), x.cols, x.rows, written,
                            (view.written.x - view.window.x) * s, (view.written.y - view.window.y) * s, rows);
            steps.Leave(view.written);
            viewWritten.push_back(view.written);
            focus->Finish(steps.output, written, true);
        }
        if (progress) progress(static_cast<double>(n + 1) / static_cast<double>(total + steps.toRun));
        const Clock::time_point end = Clock::now();
        // Its own line: the grid's windows keep their count and numbers.
        LOG_INFO("[ImageAI]inference window over the view (%d/%d): %d %d %d %d, inference %s, infer: %ldms, "
                 "hwc2chw: %ldms, chw2hwc: %ldms, total: %ldms",
                 n + 1, total, view.window.x, view.window.y, view.window.width, view.window.height,
                 ok ? "success" : "failed (left to the grid)", static_cast<long>(WholeMs(modelStart, runEnd)),
                 static_cast<long>(WholeMs(start, modelStart)), static_cast<long>(WholeMs(runEnd, end)),
                 static_cast<long>(WholeMs(start, end)));
    }
    return true;
}

bool TiledInference::RunWindowsInTurn(WindowSteps& steps, const Progress& progress) {
    // The work beside a run goes on one thread: a millisecond or two of one core per window, taken
    // from the runtime's threads, instead of stopping all of them twice per window. What that thread
    // has not done when the run ends (it may get little processor time on a busy machine), the row
    // workers finish: the conversion whole, the blend in bands of rows claimed by whoever comes first.
    // A window in view is blended at once, so that it shows a run sooner.
    RowPool alone(kThreadsBesideRun);
    RowPool* rows = steps.cache.rows.get();
    const int count = steps.toRun;
    const int slotTotal = steps.slotCount;
    std::vector<int> sequence{steps.Take()};
    std::vector<char> pendingBlend(static_cast<size_t>(count), 0);  // by position
    const Clock::time_point firstStart = Clock::now();
    steps.Prepare(sequence[0], 0, rows);
    int64_t convertIn = WholeMs(firstStart, Clock::now());
    for (int position = 0; position < count; ++position) {
        const int index = sequence[static_cast<size_t>(position)];
        const int slot = position % slotTotal;
        size_t c = 0;
        size_t r = 0;
        steps.At(index, c, r);
        if (!Running()) {
            LogEnded(position + 1, count);
            return false;
        }
        const Clock::time_point tileStart = Clock::now();
        if (warmUpFirstTile && position == 0) {
            const bool warmOk = steps.Run(slot);
            LogTile(warmOk, 0, count, steps.xs[c], steps.ys[r], steps.windowW, steps.windowH,
                    WholeMs(tileStart, Clock::now()), convertIn, 0, WholeMs(tileStart, Clock::now()));
        }
        const Clock::time_point modelStart = Clock::now();
        BesideWork beside;
        if (position + 1 < count) {
            sequence.push_back(steps.Take());
            beside.convertIndex = sequence.back();
            beside.convertSlot = (position + 1) % slotTotal;
        }
        if (position > 0 && pendingBlend[static_cast<size_t>(position - 1)]) {
            int sourceX = 0;
            int sourceY = 0;
            beside.blendIndex = sequence[static_cast<size_t>(position - 1)];
            beside.blendSlot = (position - 1) % slotTotal;
            beside.bands = (steps.Written(beside.blendIndex, sourceX, sourceY).height + kBlendBand - 1) / kBlendBand;
        }
        std::future<void> besideRun;
        if (beside.convertIndex >= 0 || beside.bands > 0)
            besideRun = std::async(std::launch::async, [&] { steps.Beside(beside, &alone, &alone); });
        const bool ok = steps.Run(slot);
        const Clock::time_point runEnd = Clock::now();
        if (besideRun.valid()) {
            steps.Beside(beside, rows, &alone);
            besideRun.get();
        }
        if (beside.bands > 0) steps.Finished(beside.blendIndex);
        if (!ok) {
            ++failedTiles;
            steps.StandIn(index, slot);
            steps.Finished(index);
        } else if (position + 1 == count || steps.inView[static_cast<size_t>(index)]) {
            steps.Blend(index, slot, 0, std::numeric_limits<int>::max(), rows);
            steps.Finished(index);
        } else {
            pendingBlend[static_cast<size_t>(position)] = 1;
        }
        // The time the pass waited on the work beside the run, and the window's own blend.
        const int64_t convertOut = WholeMs(runEnd, Clock::now());
        LogTile(ok, position + 1, count, steps.xs[c], steps.ys[r], steps.windowW, steps.windowH,
                WholeMs(modelStart, runEnd), convertIn, convertOut, WholeMs(tileStart, Clock::now()) + convertIn);
        convertIn = 0;
        if (progress) progress(static_cast<double>(position + 1) / static_cast<double>(count));
    }
    return true;
}

bool TiledInference::RunWindowsTogether(int count, const Progress& progress, const std::function<int()>& take,
                                        const WindowWork& window, const std::function<void()>& warmUp,
                                        const std::function<bool()>& holdSecond) {
    warmUp();
    // Each lane takes the next window until none is left; what a window writes lies between its
    // seams, which no other window writes, so the order the lanes finish in changes no byte.
    std::mutex mutex;
    std::condition_variable changed;
    int finished = 0;
    int lanesEnded = 0;
    std::exception_ptr error;
    std::atomic<int> failed{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> cancelled{false};
    auto lane = [&](int slot) {
        // The lane's conversion and blend on its own thread: they overlap the other lane's run.
        RowPool alone(1);
        try {
            while (!stop.load()) {
                if (!Running()) {
                    cancelled = true;
                    stop = true;
                    break;
                }
                if (slot == 1 && holdSecond && holdSecond()) {
                    // Windows in view run one at a time, on all of the runtime's threads: the
                    // first of them shows sooner. Read again after each window and every 5 ms.
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait_for(lock, std::chrono::milliseconds(5));
                    if (lanesEnded == 0) continue;
                }
                const int index = take();
                if (index < 0) break;
                if (!window(index, slot, &alone)) ++failed;
                std::lock_guard<std::mutex> lock(mutex);
                ++finished;
                changed.notify_all();
            }
        } catch (...) {
            // The pass ends with the first error, once the other lane has finished its window.
            stop = true;
            std::lock_guard<std::mutex> lock(mutex);
            if (!error) error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        ++lanesEnded;
        changed.notify_all();
    };
    std::future<void> lanes[2] = {std::async(std::launch::async, lane, 0),
                                  std::async(std::launch::async, lane, 1)};
    // Progress is reported on the caller's thread, for windows whose bytes are written, in order.
    try {
        std::unique_lock<std::mutex> lock(mutex);
        int reported = 0;
        while (true) {
            changed.wait(lock, [&] { return finished > reported || lanesEnded == 2; });
            const int done = finished;
            if (done > reported && progress && !stop.load()) {
                lock.unlock();
                progress(static_cast<double>(done) / static_cast<double>(count));
                lock.lock();
            }
            reported = done;
            if (lanesEnded == 2 && reported == finished) break;
        }
    } catch (...) {
        stop = true;
        for (std::future<void>& running : lanes) running.wait();
        throw;
    }
    for (std::future<void>& running : lanes) running.get();
    failedTiles += failed.load();
    if (error) std::rethrow_exception(error);
    if (cancelled.load()) {
        LogEnded(finished, count);
        return false;
    }
    return true;
}
