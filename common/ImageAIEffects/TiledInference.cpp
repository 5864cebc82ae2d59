/*
 * Enlarges an 8-bit three-channel image by running the model over a grid of tiles and joining the
 * results in an output image the caller has already allocated. When tile and image are large
 * enough, inference_full_image lays out smaller tiles, so that each can carry a frame of
 * neighbouring pixels into the model. Each tile is padded into x, run by InferTile into w, then
 * blended or copied into the output. Tiles must run row by row, because each one fades over those
 * already written above and to its left. A failed tile is counted and filled by cubic enlargement,
 * so the run goes on.
 */
#include "common/ImageAIEffects/TiledInference.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>

#include <opencv2/imgproc.hpp>

#include "common/ImageAI/IImageAI.h"
#include "common/ImageAI/PixelLayoutConverters.h"
#include "common/ImageAI/TileLayoutSearch.h"
#include "common/ImageAI/VideoAICache.h"
#include "utils/Logging.h"

namespace {

// Real neighbouring pixels put around a tile, so the model never sees an artificial edge inside
// the picture; its result is cut away again.
constexpr int kFrame = 32;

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

// The input pixels a tile's frame can take from its neighbours (the rest stays reflected).
void CopyNeighbours(const cv::Mat& input, cv::Mat& x, const TileRect& tile, int clippedW, int clippedH,
                    bool firstRow, bool lastRow, bool firstColumn, bool lastColumn) {
    // A side is copied only if its whole 32-pixel strip lies in the image; a tile at y = 20 keeps
    // its reflected top. When below or right holds, the tile is not clipped on that axis, so the
    // strip read after the clipped size meets the frame's far edge exactly.
    const bool above = !firstRow && tile.y >= kFrame;
    const bool below = !lastRow && tile.y + tile.height + kFrame < input.rows;
    const bool left = !firstColumn && tile.x >= kFrame;
    const bool right = !lastColumn && tile.x + tile.width + kFrame < input.cols;
    auto copy = [&](int sx, int sy, int w, int h, int dx, int dy) {
        input(cv::Rect(sx, sy, w, h)).copyTo(x(cv::Rect(dx, dy, w, h)));
    };
    const int bottom = x.rows - kFrame;
    const int rightEdge = x.cols - kFrame;
    if (above) copy(tile.x, tile.y - kFrame, clippedW, kFrame, kFrame, 0);
    if (below) copy(tile.x, tile.y + clippedH, clippedW, kFrame, kFrame, bottom);
    if (left) copy(tile.x - kFrame, tile.y, kFrame, clippedH, 0, kFrame);
    if (right) copy(tile.x + clippedW, tile.y, kFrame, clippedH, rightEdge, kFrame);
    // Corners need both adjoining sides, since their 32 by 32 block lies outside the tile in both
    // directions.
    if (above && left) copy(tile.x - kFrame, tile.y - kFrame, kFrame, kFrame, 0, 0);
    if (above && right) copy(tile.x + clippedW, tile.y - kFrame, kFrame, kFrame, rightEdge, 0);
    if (below && left) copy(tile.x - kFrame, tile.y + clippedH, kFrame, kFrame, 0, bottom);
    if (below && right) copy(tile.x + clippedW, tile.y + clippedH, kFrame, kFrame, rightEdge, bottom);
}

}  // namespace

// The host and the run flag are held by reference and must outlive this object; clearing the flag
// from another thread stops the run before its next tile.
TiledInference::TiledInference(IImageAI& inferenceHost, const std::atomic<bool>& runFlag, bool warmUp)
    : host(inferenceHost), enabled(runFlag), warmUpFirstTile(warmUp) {}

// Walks the list once, comparing each tile with the one before, so it expects row-by-row order
// starting at 0, 0. The column count restarts with every new row and ends as that of the last row.
// Tiles 512 wide at x = 0 and x = 488 give two columns and an overlap of |0 + 512 - 488| = 24.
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

// Gives the overlap limits, in input pixels, for the layout search. An inner tile of 256 by 256
// gives lower = 25 and upper = 25 + 70 = 95; one of 960 by 448 gives lower = 27 and upper = 27 +
// 96 = 123.
void TiledInference::OverlapRange(int innerWidth, int innerHeight, int& lower, int& upper) {
    const int smaller = std::min(innerWidth, innerHeight);
    const int larger = std::max(innerWidth, innerHeight);
    lower = smaller <= 320 ? static_cast<int>(std::trunc(0.1 * smaller)) : 27;
    upper = lower + std::max(70, static_cast<int>(std::trunc(0.1 * larger)));
}

// Opacity of a tile across its overlap, rising from 0 along a 1/2.2 power curve. An overlap of 4
// gives 0, 136, 186, 224; the full 255 comes only with the first pixel after the ramp. A zero or
// negative overlap gives an empty list, meaning no fade.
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

// Draws the tile over the output using its fourth channel as opacity: 0 keeps what earlier tiles
// wrote and 255 replaces it. Rows can run in parallel because each iteration writes only its own
// output row.
void TiledInference::BlendTile(cv::Mat& output, const cv::Mat& tile, const cv::Rect& destination,
                               const cv::Rect& source) {
    CHECK_FATAL(output.type() == CV_8UC3 && tile.type() == CV_8UC4, "BlendTile needs 3- and 4-channel bytes");
    // Never past either image, whatever the rectangles say.
    const cv::Rect target = destination & cv::Rect(0, 0, output.cols, output.rows);
    const cv::Rect from = source & cv::Rect(0, 0, tile.cols, tile.rows);
    const int rows = std::min(target.height, from.height);
    const int columns = std::min(target.width, from.width);
    if (rows <= 0 || columns <= 0) return;
#pragma omp parallel for schedule(static)
    for (int r = 0; r < rows; ++r) {
        uint8_t* out = output.ptr<uint8_t>(target.y + r) + static_cast<size_t>(target.x) * 3;
        const uint8_t* in = tile.ptr<uint8_t>(from.y + r) + static_cast<size_t>(from.x) * 4;
        for (int c = 0; c < columns; ++c, out += 3, in += 4) {
            const uint8_t weight = in[3];
            if (weight == 255) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                continue;
            }
            const float a = static_cast<float>(weight) / 255.0f;
            for (int k = 0; k < 3; ++k) {
                // The cast drops the fraction: a new value of 200 over 100 at weight 136 gives
                // 153.3, stored as 153.
                out[k] = static_cast<uint8_t>(static_cast<float>(in[k]) * a +
                                              static_cast<float>(out[k]) * (1.0f - a));
            }
        }
    }
}

// Turns x into planes scaled by 1/255, runs the host and writes the result into w scaled back by
// 255. The caller must have sized both cache planes for x and w, and both images must be
// continuous, as they are read and written through one pointer. On failure w is not touched and
// convertOutMs stays 0.
bool TiledInference::InferTile(VideoAICache& cache, const cv::Mat& x, cv::Mat& w, int64_t& convertInMs,
                               int64_t& inferMs, int64_t& convertOutMs) {
    convertInMs = inferMs = convertOutMs = 0;
    const Clock::time_point start = Clock::now();
    ConvertHwcToChw(3, static_cast<size_t>(x.cols), static_cast<size_t>(x.rows), x.ptr<uint8_t>(),
                    cache.inputPlanes.data(), 1.0 / 255.0);
    const Clock::time_point converted = Clock::now();
    convertInMs = WholeMs(start, converted);
    // Both shapes are in batch, channels, height, width order, whereas the host call takes width
    // before height.
    const int64_t shapes[8] = {1, 3, x.rows, x.cols, 1, 3, w.rows, w.cols};
    const bool ok = host.DoInferenceImage(x.cols, x.rows, cache.inputPlanes.data(), shapes, w.cols, w.rows,
                                          cache.outputPlanes.data());
    const Clock::time_point inferred = Clock::now();
    inferMs = WholeMs(converted, inferred);
    if (!ok) return false;
    ConvertChwToHwc(3, static_cast<size_t>(w.cols), static_cast<size_t>(w.rows), cache.outputPlanes.data(),
                    w.ptr<uint8_t>(), 255.0);
    convertOutMs = WholeMs(inferred, Clock::now());
    return true;
}

// Returns false when the run is cancelled or its arguments are refused, but true even if tiles
// failed; failedTiles tells those apart. After a cancellation the output keeps the tiles finished
// so far.
bool TiledInference::inference_full_image(const std::shared_ptr<VideoAICache>& cache, Progress progress,
                                          const cv::Mat& input, cv::Mat& output, int scale,
                                          std::vector<TileRect> tiles) {
    failedTiles = 0;
    runTiles.clear();
    if (!enabled.load()) {
        LOG_INFO("[ImageAI]inference_full_image was canceled by user.");
        return false;
    }
    // What the run relies on, checked once: a bad call is an error, never a crash.
    if (!cache || input.empty() || input.type() != CV_8UC3 || scale < 1 || output.type() != CV_8UC3 ||
        output.cols != input.cols * scale || output.rows != input.rows * scale || tiles.empty()) {
        LOG_ERROR(
            "[ImageAI]inference_full_image: unusable input (%dx%d type %d), output (%dx%d type %d), "
            "scale %d or %d tiles.",
            input.cols, input.rows, input.type(), output.cols, output.rows, output.type(), scale,
            static_cast<int>(tiles.size()));
        return false;
    }
    const Clock::time_point runStart = Clock::now();
    TileInfo info = ComputeTileInfo(tiles);
    // The frame is taken out of the given tile size: a 512-pixel tile leaves 448 for the picture,
    // and adding 32 on each side later brings the model input back to 512.
    const int innerW = info.size.x.ToInt() - 2 * kFrame;
    const int innerH = info.size.y.ToInt() - 2 * kFrame;
    // Blending needs a tile of at least 97 pixels each way, since 97 - 64 = 33.
    const bool blend = innerW >= 33 && innerH >= 33 && input.cols >= 65 && input.rows >= 65;
    bool framed = false;
    if (blend) {
        int lower = 0;
        int upper = 0;
        OverlapRange(innerW, innerH, lower, upper);
        std::vector<TileLayout> layouts = TileLayoutSearch::SearchListedSizes(
            input.cols, input.rows, TileAlignmentOf(scale), {{innerW, innerH}}, lower, upper);
        // With no layout found, the given tiles are kept and still blended, but without a frame.
        if (!layouts.empty()) {
            tiles = std::move(layouts.front().tiles);
            info = ComputeTileInfo(tiles);
            framed = true;
        }
    }

    const int tileW = info.size.x.ToInt();
    const int tileH = info.size.y.ToInt();
    const int rows = info.count.y.ToInt();
    const int columns = info.count.x.ToInt();
    // Rows times columns must equal the list's length, which catches uneven rows that
    // ComputeTileInfo cannot report. The loop then requires one common size and an origin inside
    // the image, so the rectangles cut later are never empty.
    bool usable =
        tileW > 0 && tileH > 0 && static_cast<size_t>(rows) * static_cast<size_t>(columns) == tiles.size();
    for (const TileRect& tile : tiles) {
        usable = usable && tile.width == tileW && tile.height == tileH && tile.x >= 0 && tile.y >= 0 &&
                 tile.x < input.cols && tile.y < input.rows;
    }
    if (!usable) {
        LOG_ERROR(
            "[ImageAI]inference_full_image: the %d tiles do not form a grid of equal tiles inside %dx%d.",
            static_cast<int>(tiles.size()), input.cols, input.rows);
        return false;
    }
    // The last column and row end exactly at the image's edge.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            TileRect& tile = tiles[static_cast<size_t>(r * columns + c)];
            // With an input 1000 wide and tiles of 448, the last column moves to x = 552. This can
            // change its overlap with the column before, so the ramps below are worked out from
            // these final positions and not from info.
            if (columns > 1 && c == columns - 1) tile.x = std::max(0, input.cols - tileW);
            if (rows > 1 && r == rows - 1) tile.y = std::max(0, input.rows - tileH);
        }
    }

    const int modelW = framed ? tileW + 2 * kFrame : tileW;
    const int modelH = framed ? tileH + 2 * kFrame : tileH;
    cv::Mat x(modelH, modelW, CV_8UC3);
    cv::Mat w(modelH * scale, modelW * scale, CV_8UC3);
    const size_t inputValues = 3 * x.total();
    const size_t outputValues = 3 * w.total();
    // The planes keep their memory between runs of equal size. A 512 by 512 model input needs 3 *
    // 512 * 512 = 786432 floats, and at scale 2 the output needs four times as many.
    if (cache->inputPlanes.size() != inputValues || cache->outputPlanes.size() != outputValues) {
        cache->inputPlanes.resize(inputValues);
        cache->outputPlanes.resize(outputValues);
    }

    // Blend working images, made once per run: the usable result, its weights and the two joined.
    cv::Mat weights;
    cv::Mat withWeights;
    if (blend) {
        weights.create(tileH * scale, tileW * scale, CV_8UC1);
        withWeights.create(tileH * scale, tileW * scale, CV_8UC4);
    }
    const int count = static_cast<int>(tiles.size());
    // Records the tiles as actually run, after any new layout and the shift to the edges.
    runTiles = tiles;
    int counter = 1;
    cv::Mat region;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c, ++counter) {
            // The flag is read once per tile, so a tile already in the model is finished first.
            if (!enabled.load()) {
                LOG_INFO("[ImageAI]inference_full_image (%d/%d) was canceled by user.", counter, count);
                return false;
            }
            const Clock::time_point tileStart = Clock::now();
            const TileRect& tile = tiles[static_cast<size_t>(r * columns + c)];
            const int clippedW = std::min(tile.width, input.cols - tile.x);
            const int clippedH = std::min(tile.height, input.rows - tile.y);
            const cv::Mat inside = input(cv::Rect(tile.x, tile.y, clippedW, clippedH));
            // A tile reaching past the right or bottom edge is filled up by mirroring, because the
            // model input has one fixed size for the whole run.
            if (clippedW < tile.width || clippedH < tile.height) {
                cv::copyMakeBorder(inside, region, 0, tile.height - clippedH, 0, tile.width - clippedW,
                                   cv::BORDER_REFLECT);
            } else {
                inside.copyTo(region);
            }
            if (framed) {
                // The full frame is mirrored first and real pixels are laid over it, so any strip
                // CopyNeighbours skips, or misses through an exception, still holds usable values.
                cv::copyMakeBorder(region, x, kFrame, kFrame, kFrame, kFrame, cv::BORDER_REFLECT);
                try {
                    CopyNeighbours(input, x, tile, clippedW, clippedH, r == 0, r == rows - 1, c == 0,
                                   c == columns - 1);
                } catch (const std::exception& error) {
                    LOG_INFO("%s", error.what());
                }
            } else {
                region.copyTo(x);
            }

            int64_t convertIn = 0;
            int64_t infer = 0;
            int64_t convertOut = 0;
            const int logW = blend ? tile.width : clippedW;
            const int logH = blend ? tile.height : clippedH;
            // The warm-up runs the first tile an extra time and is logged as tile 0. Its result is
            // replaced by the real run below, and its failure does not count in failedTiles.
            if (warmUpFirstTile && counter == 1) {
                const bool warmOk = InferTile(*cache, x, w, convertIn, infer, convertOut);
                LogTile(warmOk, 0, count, tile.x, tile.y, logW, logH, infer, convertIn, convertOut,
                        WholeMs(tileStart, Clock::now()));
            }
            const bool ok = InferTile(*cache, x, w, convertIn, infer, convertOut);
            if (!ok) ++failedTiles;

            const int x0 = scale * tile.x;
            const int y0 = scale * tile.y;
            const int x1 = std::min(x0 + scale * tile.width, output.cols);
            const int y1 = std::min(y0 + scale * tile.height, output.rows);
            if (blend) {
                cv::Mat result;
                if (framed) {
                    // result is a view into w without the frame. The cubic fallback therefore
                    // starts from region, which has no frame either, and as size and type match it
                    // writes straight into w.
                    result =
                        w(cv::Rect(kFrame * scale, kFrame * scale, tile.width * scale, tile.height * scale));
                    if (!ok) cv::resize(region, result, result.size(), 0, 0, cv::INTER_CUBIC);
                } else {
                    result = w;
                    if (!ok) cv::resize(x, result, result.size(), 0, 0, cv::INTER_CUBIC);
                }
                std::vector<uint8_t> rowWeights;
                std::vector<uint8_t> columnWeights;
                if (r > 0) {
                    const TileRect& above = tiles[static_cast<size_t>((r - 1) * columns + c)];
                    // The overlap is scaled to output pixels: a tile at y = 408 below one covering
                    // 0 to 448 overlaps by 40 rows, which gives a ramp of 80 at scale 2.
                    rowWeights = RampWeights(scale * (above.y + above.height - tile.y));
                }
                if (c > 0) {
                    const TileRect& before = tiles[static_cast<size_t>(r * columns + c - 1)];
                    columnWeights = RampWeights(scale * (before.x + before.width - tile.x));
                }
                // Starting from full weight leaves the first row and column of tiles without a
                // fade on their outer edges, and clears the ramps of the previous tile.
                weights.setTo(255);
                for (int i = 0; i < std::min<int>(static_cast<int>(rowWeights.size()), weights.rows); ++i)
                    weights.row(i).setTo(rowWeights[static_cast<size_t>(i)]);
                if (!columnWeights.empty()) {
                    const int ramp = std::min<int>(static_cast<int>(columnWeights.size()), weights.cols);
                    for (int yy = 0; yy < weights.rows; ++yy) {
                        uint8_t* line = weights.ptr<uint8_t>(yy);
                        for (int i = 0; i < ramp; ++i)
                            line[i] = std::min(line[i], columnWeights[static_cast<size_t>(i)]);
                    }
                }
                const cv::Mat sources[2] = {result, weights};
                // Channels are numbered across both sources, so 3 is the only channel of weights
                // and becomes the fourth channel that BlendTile reads. mixChannels needs its
                // destination allocated beforehand.
                const int channelMap[8] = {0, 0, 1, 1, 2, 2, 3, 3};
                cv::mixChannels(sources, 2, &withWeights, 1, channelMap, 4);
                BlendTile(output, withWeights, cv::Rect(x0, y0, x1 - x0, y1 - y0),
                          cv::Rect(0, 0, x1 - x0, y1 - y0));
            } else {
                if (!ok) cv::resize(x, w, w.size(), 0, 0, cv::INTER_CUBIC);
                // Without blending, a later tile simply overwrites the overlap. The rectangle was
                // cut at the output's edge, so mirrored filling is dropped: a 128-pixel tile on a
                // 100-pixel input at scale 2 copies 200 of its 256 columns.
                w(cv::Rect(0, 0, x1 - x0, y1 - y0)).copyTo(output(cv::Rect(x0, y0, x1 - x0, y1 - y0)));
            }
            LogTile(ok, counter, count, tile.x, tile.y, logW, logH, infer, convertIn, convertOut,
                    WholeMs(tileStart, Clock::now()));
            // Failed tiles advance the progress too, so a run that is not cancelled ends at
            // exactly 1.0.
            if (progress) progress(static_cast<double>(counter) / static_cast<double>(count));
        }
    }
    const double runMs = std::chrono::duration<double, std::milli>(Clock::now() - runStart).count();
    LOG_DEBUG("[ImageAI]inference_full_image() duration: %s", (std::to_string(runMs) + "ms").c_str());
    return true;
}
