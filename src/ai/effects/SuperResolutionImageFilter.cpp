/*
 * Enlarges pictures with the host's loaded model by three roads: 8-bit images, 16-bit images, and
 * packed bytes that callbacks read and write. Each road plans its tiles first, then either fills
 * the result with the picture's single colour or hands the tiles to TiledInference. A picture with
 * alpha goes over the 8-bit road twice, colour first, and the two results are merged. Result
 * pictures, byte buffers and float planes stay in the host's cache between passes, so they may be
 * touched only while that cache is locked. The failed-tile count and the error text belong to the
 * latest run and are read under the same mutex that a run holds.
 */
#include "src/ai/effects/SuperResolutionImageFilter.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include <omp.h>
#include <opencv2/imgproc.hpp>

#include "src/inference/modelmanager/CustomModelSource.h"
#include "src/inference/imageai/IImageAI.h"
#include "src/inference/imageai/TileSizeSelection.h"
#include "src/inference/imageai/VideoAICache.h"
#include "src/ai/effects/HiddenColourFill.h"
#include "src/ai/effects/TiledInference.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// Outputs this large no longer keep the tile buffers for the next pass.
constexpr int kLargeOutput = 8192;
// Pictures smaller than this are checked and filled on the calling thread.
constexpr int64_t kSerialPixels = 65536;

// Takes the host's cache and gives it back on every way out.
class CacheLock {
public:
    // `host` is initialised before `cache` because it is declared first, so the cache can be
    // fetched through it.
    explicit CacheLock(IImageAI& inferenceHost) : host(inferenceHost), cache(host.LockCache()) {}
    // The body runs before the members are destroyed, so `cache` still holds its reference while
    // the host is told to unlock.
    ~CacheLock() { host.UnlockCache(); }
    // A copy would unlock the cache a second time.
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;

    IImageAI& host;
    std::shared_ptr<VideoAICache> cache;
};

// The cache's last picture when nobody but the cache holds it and it has this size and type, so
// that the pass writes into pages already mapped; else a new picture, which the cache then keeps
// instead (the old one stays with whoever holds it). The cache holds at most one picture, shared.
cv::Mat ReusedPicture(VideoAICache& cache, int width, int height) {
    // The cast below is right only while whatever is stored in outputImage is a cv::Mat, so
    // nothing else may be put there.
    if (!cache.outputImage) cache.outputImage = std::make_shared<cv::Mat>();
    cv::Mat& kept = *std::static_pointer_cast<cv::Mat>(cache.outputImage);
    // Adding 0 reads the reference count atomically. A count of 1 means that only the cache's own
    // header refers to the pixels; a caller still holding an earlier FilterPri result makes it 2
    // or more. `u` is null while nothing has been allocated.
    const bool alone = kept.u != nullptr && CV_XADD(&kept.u->refcount, 0) == 1;
    if (!alone || kept.cols != width || kept.rows != height || kept.type() != CV_8UC3 || !kept.isContinuous()) {
        // The release has to come first: create() keeps the present buffer when size and type
        // already match, so a picture still held by a caller would be written over.
        kept.release();
        kept.create(height, width, CV_8UC3);
    }
    // Returns a second header on the same pixels, not a copy of them. What the pass writes is
    // therefore also what the cache keeps.
    return kept;
}

// Gives back every set of planes a run of tiles or windows fills (after a large output).
void ReleasePlanes(VideoAICache& cache) {
    cache.inputPlanes = FloatPlanes();
    cache.outputPlanes = FloatPlanes();
    cache.nextInputPlanes = FloatPlanes();
    cache.nextOutputPlanes = FloatPlanes();
}

// The range of pixels thread `t` of `n` handles; the last thread takes the remainder.
std::pair<size_t, size_t> ThreadRange(size_t pixels, int t, int n) {
    // 10 pixels on 4 threads give chunks of 2: 0-2, 2-4, 4-6, and 6-10 for the last. With fewer
    // pixels than threads the chunk is 0 and the last thread does them all.
    const size_t chunk = pixels / static_cast<size_t>(n);
    const size_t first = chunk * static_cast<size_t>(t);
    return {first, t == n - 1 ? pixels : first + chunk};
}

}  // namespace

// Both arguments are kept as references, so the host and the flag must outlive the filter. The
// flag is read anew at the start of each pass, which lets another thread switch it in between.
SuperResolutionImageFilter::SuperResolutionImageFilter(IImageAI& inferenceHost,
                                                       const std::atomic<bool>& runFlag)
    : host(inferenceHost), enabled(runFlag) {}

// Waits for a running pass to end, because a pass holds the mutex throughout; the setting thus
// never changes in the middle of one. The mutex is not recursive, so neither this nor the queries
// below may be called from a ByteRun step.
void SuperResolutionImageFilter::SetWarmUpFirstTile(bool warmUp) {
    std::lock_guard<std::mutex> lock(filterMutex);
    warmUpFirstTile = warmUp;
}

bool SuperResolutionImageFilter::WarmUpFirstTile() {
    std::lock_guard<std::mutex> lock(filterMutex);
    return warmUpFirstTile;
}

// Returns a copy, so the text stays valid when a later pass replaces it. A cancelled pass, or one
// without failed tiles, leaves the earlier text standing.
std::string SuperResolutionImageFilter::LastError() {
    std::lock_guard<std::mutex> lock(filterMutex);
    return lastError;
}

// Each run sets the count back to 0 once it holds the mutex, so a picture with alpha needs the sum
// that Filter makes after its second run.
int SuperResolutionImageFilter::FailedTiles() {
    std::lock_guard<std::mutex> lock(filterMutex);
    return failedTiles;
}

// `count` is in bytes, and one or two bytes left over at the end are ignored: 8 bytes are checked
// as 2 pixels. Null, or fewer than 3 bytes, gives false with `colour` set to black.
bool SuperResolutionImageFilter::IsSingleColour(const uint8_t* bytes, size_t count,
                                                std::array<uint8_t, 3>& colour, RowPool* rows) {
    colour = {0, 0, 0};
    const size_t pixels = count / 3;
    if (bytes == nullptr || pixels == 0) return false;
    colour = {bytes[0], bytes[1], bytes[2]};
    // The flag only goes from true to false and no other data is handed over through it, so
    // relaxed access is enough inside the loops.
    std::atomic<bool> same{true};
    auto check = [&](size_t first, size_t end) {
        for (size_t p = first; p < end; ++p) {
            // Checked now and then, so one thread's difference stops the others early.
            if ((p & 4095) == 0 && !same.load(std::memory_order_relaxed)) break;
            const uint8_t* pixel = bytes + 3 * p;
            if (pixel[0] != colour[0] || pixel[1] != colour[1] || pixel[2] != colour[2]) {
                same.store(false, std::memory_order_relaxed);
                break;
            }
        }
    };
    if (rows != nullptr) {
        rows->Run(
            static_cast<int64_t>(pixels),
            [&](int64_t first, int64_t end) { check(static_cast<size_t>(first), static_cast<size_t>(end)); },
            kSerialPixels);
        return same.load();
    }
#pragma omp parallel
    {
        const auto [first, end] = ThreadRange(pixels, omp_get_thread_num(), omp_get_num_threads());
        check(first, end);
    }
    // The parallel region ends with a barrier, so every thread has finished its range before the
    // flag is read.
    return same.load();
}

void SuperResolutionImageFilter::FillColour(cv::Mat& image, const std::array<uint8_t, 3>& colour,
                                            RowPool* rows) {
    // Both ways of filling treat the pixels as one unbroken run of bytes; with gaps between rows
    // they would write into memory that is not part of the image.
    CHECK_FATAL(image.type() == CV_8UC3 && image.isContinuous(),
                "FillColour needs a continuous 3-channel image");
    // With three equal components every byte of the image is the same, so one memset does it. A
    // continuous image 4 pixels wide and 2 high has a step of 12, hence 24 bytes.
    if (colour[0] == colour[1] && colour[1] == colour[2]) {
        std::memset(image.data, colour[0], image.step[0] * static_cast<size_t>(image.rows));
        return;
    }
    const size_t pixels = image.total();
    uint8_t* data = image.data;
    auto fill = [&](size_t first, size_t end) {
        for (size_t p = first; p < end; ++p) std::memcpy(data + 3 * p, colour.data(), 3);
    };
    if (rows != nullptr) {
        rows->Run(
            static_cast<int64_t>(pixels),
            [&](int64_t first, int64_t end) { fill(static_cast<size_t>(first), static_cast<size_t>(end)); },
            kSerialPixels);
        return;
    }
#pragma omp parallel
    {
        const auto [first, end] = ThreadRange(pixels, omp_get_thread_num(), omp_get_num_threads());
        fill(first, end);
    }
}

// Does not take the mutex itself, since FilterPri locks it for each run and a second lock on the
// same thread would never be granted.
bool SuperResolutionImageFilter::Filter(const cv::Mat& input, cv::Mat& output, const Progress& colourProgress,
                                        const Progress& alphaProgress, cv::Mat* wide,
                                        const std::shared_ptr<WindowFocus>& focus) {
    if (input.empty()) {
        LOG_ERROR("[ImageAI]filter() input frame holds no image.");
        return false;
    }
    // Asked here as well as in FilterPri, so that a cancelled picture with alpha is not split and
    // filled for nothing.
    if (!enabled.load()) {
        LOG_INFO("[ImageAI]filter was canceled by user.");
        return false;
    }
    if (input.depth() != CV_8U || (input.channels() != 3 && input.channels() != 4)) {
        LOG_ERROR("[ImageAI]filter() input_mat channel is not equal 3,4.");
        return false;
    }
    if (input.channels() == 3) {
        cv::Mat result;
        if (!FilterPri(input, result, colourProgress, wide, focus)) return false;
        output = result;
        return true;
    }
    std::vector<cv::Mat> channels;
    cv::split(input, channels);
    if (channels.size() != 4) {
        LOG_ERROR("[ImageAI]filter() split_rgba_mat size is not equal 4.");
        return false;
    }
    // This header shares the fourth plane, so the alpha survives when `channels` is cleared below
    // and only the colour planes are freed.
    cv::Mat alphaChannel = channels[3];
    cv::Mat colourResult;
    {
        // The block ends this copy's life before the alpha run starts, which keeps the peak memory
        // down.
        cv::Mat colour;
        cv::merge(std::vector<cv::Mat>{channels[0], channels[1], channels[2]}, colour);
        channels.clear();
        // The network would carry the colour stored under fully transparent pixels into the
        // visible edge, which the alpha run then half-covers: a dark fringe where it is black.
        HiddenColourFill::Fill(colour, alphaChannel);
        if (!FilterPri(colour, colourResult, colourProgress, wide, focus)) {
            LOG_WARN("[ImageAI]filterPri(rgb_mat_in) failed.");
            return false;
        }
    }
    // Each run counts its own failed tiles; the pass reports both runs, with the first run's text.
    const int colourFailed = FailedTiles();
    const std::string colourError = colourFailed > 0 ? LastError() : std::string();
    cv::Mat alphaResult;
    {
        cv::Mat grey;
        // FilterPri accepts three channels only, so the alpha is repeated in each of them.
        cv::merge(std::vector<cv::Mat>{alphaChannel, alphaChannel, alphaChannel}, grey);
        alphaChannel.release();
        // `colourResult` still refers to its pixels here, so ReusedPicture gives this run a new
        // picture instead of writing over the colour.
        const bool alphaOk = FilterPri(grey, alphaResult, alphaProgress);
        {
            // FilterPri has let go of the mutex by now. The alpha run began its count at 0, so
            // adding gives both runs: 2 colour tiles and 1 alpha tile make 3. This comes before
            // the check of `alphaOk`, so a failed alpha run does not lose the colour run's count.
            std::lock_guard<std::mutex> lock(filterMutex);
            failedTiles += colourFailed;
            if (colourFailed > 0) lastError = colourError;
        }
        if (!alphaOk) {
            LOG_WARN("[ImageAI]filterPri(aaa_mat_in) failed.");
            return false;
        }
    }
    cv::Mat alpha;
    // The grey weights (0.299, 0.587, 0.114) add up to 1, so a pixel whose three values agree
    // keeps its value. Where the model made them differ, the result is a weighted mean: 200, 210,
    // 200 gives 206.
    cv::cvtColor(alphaResult, alpha, cv::COLOR_RGB2GRAY);
    alphaResult.release();
    std::vector<cv::Mat> planes;
    cv::split(colourResult, planes);
    // The planes are copies, so the enlarged colour can go before the merge allocates the
    // four-channel picture.
    colourResult.release();
    planes.push_back(alpha);
    cv::Mat merged;
    cv::merge(planes, merged);
    output = merged;
    return true;
}

// The caller must hold `filterMutex`, because this reads `warmUpFirstTile` and writes `lastError`.
// The outputs count only when it returns true.
bool SuperResolutionImageFilter::PlanPass(int w, int h, ModelKey& key, std::vector<TileRect>& tiles,
                                          int& reach, int& runsAtOnce, bool preview, bool* fixedInput) {
    int platform = 0;
    if (fixedInput) *fixedInput = false;
    key = host.GetLoadedModel(&platform);
    TileInfo info;
    if (!key.IsEmpty()) {
        std::vector<std::pair<int32_t, int32_t>> candidates;
        // The size in the key becomes a candidate only when both sides are positive; otherwise the
        // list stays empty unless a user's model supplies a fixed size below.
        if (key.width > 0 && key.height > 0) candidates.emplace_back(key.width, key.height);
        int32_t tileW = key.width;
        int32_t tileH = key.height;
        // The loaded model's file may have tile sizes measured for it (the shipped models do).
        const std::shared_ptr<ModelInfo> catalogue = host.GetModelInfo(key.category);
        const std::string modelFile = TileSizeSelection::ModelFileOf(catalogue.get(), key.params, key.name);
        // A user's model brings the reach measured when it was added, and its fixed input size
        // bounds the windows (its wrapper pads smaller ones).
        int32_t knownReach = -1;
        // The cast gives null for a missing catalogue entry as well as for another kind of model.
        // Both then keep a known reach of -1 and the candidate from the key.
        if (const auto* custom = dynamic_cast<const CustomModelSource*>(catalogue.get())) {
            CustomModelEntry entry;
            if (custom->customEntry(key.name, entry)) {
                knownReach = entry.reach;
                // Replaces the list instead of adding to it: a key size of 512x512 with a fixed
                // input of 256x256 leaves 256x256 as the only candidate.
                if (entry.fixedWidth > 0) candidates = {{entry.fixedWidth, entry.fixedHeight}};
                if (fixedInput) *fixedInput = entry.fixedWidth > 0;
            }
        }
        // Two windows at once on an engine that takes them (each with half the area, see
        // TileSizeSelection): they keep the runtime's threads busier than one window's layers do.
        const int32_t runs = host.ConcurrentImageRuns() ? 2 : 1;
        TileSizeSelection::CalculateTileSize(key.params, PairF(w, h), candidates, platform, key.device,
                                             key.memory, tileW, tileH, tiles, info, warmUpFirstTile,
                                             modelFile, kDefaultMaxTextureSize, runs, knownReach,
                                             preview ? kPreviewAreaShare : 1);
    }
    // The block is logged before the plan is judged, so a refused pass also shows which model and
    // size it was for.
    auto style = key.params.options.find("style");
    LOG_INFO("[ImageAI]Super Resolution Filter: ");
    LOG_INFO("[ImageAI]Input Size   :%5d x%5d", w, h);
    LOG_INFO("[ImageAI]Model Key    :%s", key.name.c_str());
    LOG_INFO("[ImageAI]Model Style  :%s", style == key.params.options.end() ? "" : style->second.c_str());
    LOG_INFO("[ImageAI]Model Scale  :%d", key.scale);
    LOG_INFO("[ImageAI]Model Size   :%5d x%5d\n", key.width, key.height);
    LOG_INFO("[ImageAI]Tile Count   :%5d x%5d", info.count.x.ToInt(), info.count.y.ToInt());
    LOG_INFO("[ImageAI]Tile Size    :%5d x%5d", info.size.x.ToInt(), info.size.y.ToInt());
    LOG_INFO("[ImageAI]Tile Overlap :%5d x%5d\n", info.overlap.x.ToInt(), info.overlap.y.ToInt());
    reach = info.reach;
    runsAtOnce = info.runsAtOnce;
    if (key.IsEmpty()) {
        lastError = "No super-resolution model is loaded.";
        return false;
    }
    if (tiles.empty()) {
        // A model without a style has no tile plan; refused rather than run over no tiles.
        lastError = "No tile plan for model " + key.name + ".";
        LOG_ERROR("[ImageAI]%s", lastError.c_str());
        return false;
    }
    return true;
}

bool SuperResolutionImageFilter::FilterPriBytes(int w, int h, const ByteRun& byteRun, Progress progress) {
    std::lock_guard<std::mutex> lock(filterMutex);
    failedTiles = 0;
    // Looked at before the cache is locked, so a cancelled pass does not wait for another user of
    // the host.
    if (!enabled.load()) {
        LOG_INFO("[ImageAI]filterPri was canceled by user.");
        return false;
    }
    // The passes all take `filterMutex` first and the cache second. Keep that order: two threads
    // taking them in opposite orders could each wait for the other.
    CacheLock cacheLock(host);
    CHECK_FATAL(cacheLock.cache != nullptr, "SuperResolutionZELQAI got none cache.");
    if (w <= 0 || h <= 0 || !byteRun.read || !byteRun.write) return false;
    ModelKey key;
    std::vector<TileRect> tiles;
    int reach = -1;
    int runsAtOnce = 1;
    // Without a plan no step of `byteRun` is called, not even `sizeOutput`, since the output size
    // depends on the model's scale.
    if (!PlanPass(w, h, key, tiles, reach, runsAtOnce)) return false;

    using Clock = std::chrono::steady_clock;
    const int scale = key.scale;
    const int outW = w * scale;
    const int outH = h * scale;
    VideoAICache& cache = *cacheLock.cache;
    // The cast comes first so that the whole product is worked out in size_t. At scale 4, 640x360
    // needs 691200 bytes in and, as 2560x1440, 11059200 bytes out.
    const size_t inBytes = static_cast<size_t>(w) * h * 3;
    const size_t outBytes = static_cast<size_t>(outW) * outH * 3;
    if (cache.inputPixels.size() != inBytes || cache.outputPixels.size() != outBytes) {
        cache.inputPixels.resize(inBytes);
        cache.outputPixels.resize(outBytes);
    }
    const auto start = Clock::now();
    if (!byteRun.read(cache.inputPixels.data())) {
        if (byteRun.sizeOutput) byteRun.sizeOutput(outW, outH);
        LOG_WARN("[ImageAI]CvtGLTextureToCvMatMemory() failed");
        return false;
    }
    const auto readDone = Clock::now();
    // These headers point into the cache's buffers without owning them, so the buffers must have
    // their final size before this and must not be resized until the write is done.
    cv::Mat input(h, w, CV_8UC3, cache.inputPixels.data());
    cv::Mat output(outH, outW, CV_8UC3, cache.outputPixels.data());
    bool ok = true;
    std::array<uint8_t, 3> colour{};
    // The rows are still bottom first here, which makes no difference to a check for one colour
    // and saves the flip when it succeeds.
    if (IsSingleColour(cache.inputPixels.data(), inBytes, colour, cache.rows.get())) {
        LOG_INFO("[ImageAI]Maybe this picture is full of same color RGB(%d,%d,%d).", colour[0], colour[1],
                 colour[2]);
        // The model does not run on this branch and `progress` is not called, so a caller can't
        // rely on a last report to learn that the pass is over.
        FillColour(output, colour, cache.rows.get());
    } else {
        LOG_INFO("[ImageAI]This picture is not full of same color.");
        // The model sees the picture with its top row first.
        cv::Mat upright;
        cv::flip(input, upright, 0);
        cv::Mat result = ReusedPicture(cache, outW, outH);
        TiledInference run(host, enabled, warmUpFirstTile);
        run.SetRunsAtOnce(runsAtOnce);
        ok = run.inference_full_image(cacheLock.cache, std::move(progress), upright, result, scale, tiles,
                                      reach);
        // Taken before `ok` is looked at, so the count is also right after a run that failed.
        failedTiles = run.FailedTiles();
        if (ok) {
            // Turns the rows bottom first again for `write`. `output` already has the size and
            // type of `result`, so the flip writes into the cache's bytes; with a mismatch OpenCV
            // would allocate a new picture and `write` would get the old bytes.
            cv::flip(result, output, 0);
            if (failedTiles > 0) {
                lastError = FormatString("%d of %d tiles failed inference and hold a bicubic enlargement.",
                                         failedTiles, run.TileCount());
                LOG_WARN("[ImageAI]%s", lastError.c_str());
            }
        }
    }
    // Stands before the check of `ok`, so the size is also reported when the inference failed.
    if (byteRun.sizeOutput) byteRun.sizeOutput(outW, outH);
    if (!ok) {
        LOG_WARN("[ImageAI]inference_full_image() failed");
        return false;
    }
    const auto writeStart = Clock::now();
    if (!byteRun.write(cache.outputPixels.data(), outW, outH)) {
        LOG_WARN("[ImageAI]CvtCvMatMemoryToGLTexture() failed");
        return false;
    }
    const auto end = Clock::now();
    auto ms = [](Clock::duration d) {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    // The calc time runs from the end of the read to the start of the write, and so includes the
    // colour check, both flips and `sizeOutput` as well as the model.
    LOG_INFO("[ImageAI]Total: %ldms, GLTex2Mat: %ldms, calc: %ldms, Mat2GLTex: %ldms", ms(end - start),
             ms(readDone - start), ms(writeStart - readDone), ms(end - writeStart));
    return true;
}

bool SuperResolutionImageFilter::FilterWide(const cv::Mat& input, cv::Mat& wide, Progress progress) {
    std::lock_guard<std::mutex> lock(filterMutex);
    failedTiles = 0;
    if (!enabled.load()) {
        LOG_INFO("[ImageAI]filterWide was canceled by user.");
        return false;
    }
    // The type is checked before the samples are read as Vec3w, and an empty picture is refused
    // because pixel (0, 0) is read below.
    if (input.empty() || input.type() != CV_16UC3) {
        LOG_ERROR("[ImageAI]filterWide() needs 16-bit samples in three channels (type %d).", input.type());
        return false;
    }
    CacheLock cacheLock(host);
    CHECK_FATAL(cacheLock.cache != nullptr, "SuperResolutionZELQAI got none cache.");
    const int w = input.cols;
    const int h = input.rows;
    ModelKey key;
    std::vector<TileRect> tiles;
    int reach = -1;
    int runsAtOnce = 1;
    if (!PlanPass(w, h, key, tiles, reach, runsAtOnce)) return false;

    const int scale = key.scale;
    const auto start = std::chrono::steady_clock::now();
    // Allocated anew for each pass: the picture kept in the cache is 8-bit and is not used on this
    // road.
    cv::Mat wideResult(h * scale, w * scale, CV_16UC3);
    const cv::Vec3w first = input.at<cv::Vec3w>(0, 0);
    bool single = true;
    // Goes row by row through ptr(), so the input need not be continuous. Both loops stop at the
    // first pixel that differs, which in most textured pictures comes early.
    for (int y = 0; y < h && single; ++y) {
        const cv::Vec3w* row = input.ptr<cv::Vec3w>(y);
        for (int x = 0; x < w && single; ++x) single = row[x] == first;
    }
    if (single) {
        LOG_INFO("[ImageAI]The 16-bit picture is one colour (%d,%d,%d).", first[0], first[1], first[2]);
        wideResult.setTo(cv::Scalar(first[0], first[1], first[2]));
    } else {
        // The run writes bytes too; they are not used (the 8-bit picture is the byte pass's).
        cv::Mat bytes(wideResult.size(), CV_8UC3);
        TiledInference run(host, enabled, warmUpFirstTile);
        run.SetRunsAtOnce(runsAtOnce);
        // The run is given the address of `wideResult`, which therefore has its size already and
        // must live until the run ends.
        run.SetWideOutput(&wideResult);
        const bool ok =
            run.inference_full_image(cacheLock.cache, std::move(progress), input, bytes, scale, tiles, reach);
        failedTiles = run.FailedTiles();
        if (!ok) {
            LOG_WARN("[ImageAI]inference_full_image() of the 16-bit picture failed.");
            return false;
        }
        if (failedTiles > 0) {
            lastError = FormatString("%d of %d tiles failed inference and hold a bicubic enlargement.",
                                     failedTiles, run.TileCount());
            LOG_WARN("[ImageAI]%s", lastError.c_str());
        }
    }
    // Hands over a header on the finished picture; every failure returned before this, which is
    // what keeps the caller's `wide` unchanged.
    wide = wideResult;
    // Either side is enough: a 2048 pixel wide input at scale 4 reaches 8192. The cache's kept
    // picture is left alone, as this pass did not use it.
    if (wideResult.cols >= kLargeOutput || wideResult.rows >= kLargeOutput) ReleasePlanes(*cacheLock.cache);
    const auto total =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    LOG_INFO("[ImageAI]Inference of the 16-bit picture, all tiles total: %ldms.", static_cast<long>(total));
    return true;
}

bool SuperResolutionImageFilter::FilterPri(const cv::Mat& input, cv::Mat& output, Progress progress,
                                           cv::Mat* wide, const std::shared_ptr<WindowFocus>& focus) {
    std::lock_guard<std::mutex> lock(filterMutex);
    failedTiles = 0;
    if (!enabled.load()) {
        LOG_INFO("[ImageAI]filterPri was canceled by user.");
        return false;
    }
    CacheLock cacheLock(host);
    CHECK_FATAL(cacheLock.cache != nullptr, "SuperResolutionZELQAI got none cache.");
    if (input.empty() || input.type() != CV_8UC3) return false;

    const int w = input.cols;
    const int h = input.rows;
    ModelKey key;
    std::vector<TileRect> tiles;
    int reach = -1;
    int runsAtOnce = 1;
    bool fixedInput = false;
    // A focus marks the pass as a preview, so the plan lays the smaller windows.
    if (!PlanPass(w, h, key, tiles, reach, runsAtOnce, focus != nullptr, &fixedInput)) return false;

    const int scale = key.scale;
    const auto start = std::chrono::steady_clock::now();
    // Shares its pixels with the cache. Once the caller has the result, the next pass finds it in
    // use and allocates another, so a returned picture is not overwritten.
    cv::Mat result = ReusedPicture(*cacheLock.cache, w * scale, h * scale);
    // Stays empty unless `wide` is given. For a one-colour picture it is the byte result times
    // 257, which maps the full range exactly: 128 becomes 32896 and 255 becomes 65535.
    cv::Mat wideResult;
    // The input as one continuous block of bytes for the colour check.
    const cv::Mat continuous = input.isContinuous() ? input : input.clone();
    std::array<uint8_t, 3> colour{};
    RowPool* rows = cacheLock.cache->rows.get();
    if (IsSingleColour(continuous.data, continuous.total() * 3, colour, rows)) {
        LOG_INFO("[ImageAI]Maybe this picture is full of same color RGB(%d,%d,%d).", colour[0], colour[1],
                 colour[2]);
        FillColour(result, colour, rows);
        // One colour of bytes in, one colour out: nothing finer to carry.
        if (wide) result.convertTo(wideResult, CV_16U, 257.0);
    } else {
        LOG_INFO("[ImageAI]This picture is not full of same color.");
        TiledInference run(host, enabled, warmUpFirstTile);
        run.SetRunsAtOnce(runsAtOnce);
        run.SetFocus(focus);
        // The part in view first, in windows of its own: it shows sooner than in the grid's windows
        // around it. Not for a model padded to one input size (its edges would differ), nor on the
        // devices below -1 (several at once), whose engine builds its model again for every new
        // window size.
        run.SetViewFirst(focus != nullptr && !fixedInput && key.device >= -1);
        if (wide) {
            // Sized before the run is told of it, with the same width and height as the byte
            // result.
            wideResult.create(result.size(), CV_16UC3);
            run.SetWideOutput(&wideResult);
        }
        const bool ok = run.inference_full_image(cacheLock.cache, std::move(progress), input, result, scale,
                                                 tiles, reach);
        failedTiles = run.FailedTiles();
        if (!ok) {
            LOG_WARN("[ImageAI]inference_full_image() failed.");
            return false;
        }
        if (failedTiles > 0) {
            // The pass finished, but part of the picture is only resized: said, never silent.
            lastError = FormatString("%d of %d tiles failed inference and hold a bicubic enlargement.",
                                     failedTiles, run.TileCount());
            LOG_WARN("[ImageAI]%s", lastError.c_str());
        }
    }
    // Only headers are assigned here, after the last step that can fail, so a failed run leaves
    // the caller's pictures as they were.
    output = result;
    if (wide) *wide = wideResult;
    if (result.cols >= kLargeOutput || result.rows >= kLargeOutput) {
        ReleasePlanes(*cacheLock.cache);
        // Drops the cache's share of a large result, so its memory is freed as soon as the caller
        // lets go of it; `output` keeps it alive until then.
        cacheLock.cache->outputImage.reset();
    }
    const auto total =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    LOG_INFO("[ImageAI]Inference all tiles total: %ldms.", static_cast<long>(total));
    return true;
}
