// Times the super-resolution pass (tile plan, tiles, blending or windows) on a photograph against ONNX
// Runtime running the same model over the same pixels in one call, and prints output megapixels
// per second, peak memory and the ratio of the two times (the two take turns, run by run, so that
// both meet the same load on a shared machine). The one call is a session of its own,
// configured here (every usable CPU, full graph optimisation), not the project's engine, so that
// the engine's own settings are measured against an independent baseline.
//
//   bench_super_resolution [--image PHOTO | --size WxH] [--model MODEL.onnx --scale N] [--free-memory MB]
//                          [--output FILE] [--runs N] [--texture]
//
// Where the time goes: the pass of median time is split into the model runs, the input conversion,
// the blend with the output conversion, and the rest (window copies, page faults of a fresh output
// picture, the colour check), with its minor page faults, and one line per window. The model's work
// is counted from its graph (the multiply-adds of its convolutions, all at the input's resolution
// in these networks, int8 and float apart), so the pass, the model runs alone and the baseline are
// given in GFLOP/s (GOP/s with int8 convolutions) and as a fraction of this machine's peak: the fp32
// fused multiply-add peak, measured here with a register-only loop on every usable CPU (AVX-512 or
// AVX2, whichever the processor has), and for int8 convolutions the AVX-512 VNNI dot product's peak
// where the processor has it; a graph with both kinds is held against both, each kind at its own.
// Run with build/tests/libpm_test_avx2_only.so preloaded (LD_PRELOAD) on a processor with AVX-512,
// it measures the AVX2 paths of ONNX Runtime and of its own kernels (see tests/support/preload).
//
// --texture also runs the effect over a texture frame of the same pixels on a hidden GL device (read
// back, enlarged on the host, uploaded) and prints its read-back, enlargement and upload times and its
// ratio to the memory-image road.
//
// Without --image the program paints a 1280x720 (or --size) test photograph of its own (sky, sun, hills,
// textured ground, fine lines and text). Without --model it runs the generated benchmark
// networks at 2x and 4x. The pictures are RGB, as the effect takes them (read with OpenCV, which
// gives BGR, and turned round). --output writes the (last) enlarged image; --runs sets the runs of
// each side (the first cold, the median of the others warm; default 6); --verbose shows the log
// (per-tile times). The load average is printed before and after each model's runs.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <immintrin.h>
#include <sched.h>
#include <sys/resource.h>

#include <QApplication>
#include <onnxruntime_cxx_api.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "src/gl/frames/VideoFrame.h"
#include "bench/BenchSupport.h"
#include "bench/ProcessMeasures.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/DepthToSpaceTail.h"
#include "src/inference/imageai/PixelLayoutConverters.h"
#include "src/inference/imageai/RowPool.h"
#include "src/ai/effects/PlaneKernels.h"
#include "src/ai/effects/SuperResolutionAIZELQResource.h"
#include "src/ai/effects/SuperResolutionImageFilter.h"
#include "src/ai/effects/TiledInference.h"
#include "src/ai/effects/SuperResolutionZELQAI.h"
#include "src/inference/modelmanager/ModelFile.h"
#include "src/inference/modelmanager/ModelInfoJson.h"
#include "src/foundation/log/CLog.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/base/mediahost/AIProcessingEnabled.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/frames/GLEnvironment.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

using bench::HostMemory;
using bench::ReadBytes;
using bench::ResetPeak;
using bench::StatusMB;
using bench::UsableCpus;

using Clock = std::chrono::steady_clock;
// ONNX Runtime plans its memory on the first runs of each input shape: the first run is reported
// as "cold", the median of the later ones as "warm" (the machine may be shared).
int gRuns = 6;

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// --- The model's work, counted from its ONNX graph -------------------------------------------------
// A minimal protocol-buffer walk: ModelProto.graph (7) -> GraphProto.node (1) and .initializer (5);
// NodeProto.input (1), .op_type (4), .attribute (5); AttributeProto.name (1), .ints (8);
// TensorProto.dims (1), .name (8).

bool ReadVarint(const std::string_view bytes, size_t& at, uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const uint8_t byte = static_cast<uint8_t>(bytes[at++]);
        value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

// Calls field(number, wireType, varint, payload) for every field of one message; false when malformed.
template <typename Field>
bool ForFields(std::string_view message, const Field& field) {
    size_t at = 0;
    while (at < message.size()) {
        uint64_t key = 0;
        if (!ReadVarint(message, at, key)) return false;
        const uint32_t number = static_cast<uint32_t>(key >> 3);
        const int type = static_cast<int>(key & 7);
        uint64_t value = 0;
        std::string_view payload;
        if (type == 0) {
            if (!ReadVarint(message, at, value)) return false;
        } else if (type == 2) {
            if (!ReadVarint(message, at, value) || value > message.size() - at) return false;
            payload = message.substr(at, value);
            at += value;
        } else if (type == 1 || type == 5) {
            at += type == 1 ? 8 : 4;
            if (at > message.size()) return false;
        } else {
            return false;
        }
        field(number, type, value, payload);
    }
    return true;
}

// Repeated int64 of a field, packed or not.
void AddInts(int type, uint64_t value, std::string_view payload, std::vector<int64_t>& into) {
    if (type == 0) {
        into.push_back(static_cast<int64_t>(value));
        return;
    }
    size_t at = 0;
    uint64_t item = 0;
    while (at < payload.size() && ReadVarint(payload, at, item)) into.push_back(static_cast<int64_t>(item));
}

// Multiply-adds of the graph's convolutions per pixel of the model's input, split by how they run: a
// quantised graph's convolutions take their weights through a DequantizeLinear of an int8
// initializer (int8), the others take a float initializer directly (float); a graph may keep some
// convolutions in float beside its int8 ones. Not counted when a convolution does not keep the
// input's resolution (a stride) or a weight cannot be found.
struct ConvWork {
    bool counted = false;
    double floatMacs = 0;
    double int8Macs = 0;
    double Total() const { return floatMacs + int8Macs; }
};

ConvWork CountConvWork(const std::string& model) {
    std::string_view graph;
    ForFields(model, [&](uint32_t number, int type, uint64_t, std::string_view payload) {
        if (number == 7 && type == 2) graph = payload;
    });
    std::map<std::string, double> weights;  // initializer name -> element count
    std::vector<std::pair<std::string, bool>> convolutions;  // weight name, keeps the resolution
    std::map<std::string, std::string> dequantised;          // DequantizeLinear output -> its input
    ForFields(graph, [&](uint32_t number, int type, uint64_t, std::string_view payload) {
        if (type != 2) return;
        if (number == 5) {
            std::vector<int64_t> dims;
            std::string name;
            ForFields(payload, [&](uint32_t field, int fieldType, uint64_t value, std::string_view bytes) {
                if (field == 1) AddInts(fieldType, value, bytes, dims);
                if (field == 8) name = std::string(bytes);
            });
            double count = 1;
            for (int64_t d : dims) count *= static_cast<double>(d);
            weights[name] = count;
        } else if (number == 1) {
            std::vector<std::string> inputs;
            std::vector<std::string> outputs;
            std::string op;
            bool unitStrides = true;
            ForFields(payload, [&](uint32_t field, int, uint64_t, std::string_view bytes) {
                if (field == 1) inputs.emplace_back(bytes);
                if (field == 2) outputs.emplace_back(bytes);
                if (field == 4) op = std::string(bytes);
                if (field == 5) {
                    std::string name;
                    std::vector<int64_t> ints;
                    ForFields(bytes, [&](uint32_t a, int aType, uint64_t aValue, std::string_view aBytes) {
                        if (a == 1) name = std::string(aBytes);
                        if (a == 8) AddInts(aType, aValue, aBytes, ints);
                    });
                    if (name == "strides")
                        unitStrides = std::all_of(ints.begin(), ints.end(), [](int64_t s) { return s == 1; });
                }
            });
            if (op == "Conv" && inputs.size() >= 2) convolutions.emplace_back(inputs[1], unitStrides);
            if (op == "DequantizeLinear" && !inputs.empty() && !outputs.empty()) dequantised[outputs[0]] = inputs[0];
        }
    });
    ConvWork work;
    for (const auto& [weight, unit] : convolutions) {
        auto found = weights.find(weight);
        bool int8 = false;
        const auto source = dequantised.find(weight);
        if (found == weights.end() && source != dequantised.end()) {
            found = weights.find(source->second);
            int8 = true;
        }
        if (!unit || found == weights.end()) return ConvWork();
        (int8 ? work.int8Macs : work.floatMacs) += found->second;
    }
    work.counted = !convolutions.empty();
    return work;
}

// --- This machine's peak --------------------------------------------------------------------------

// Twelve independent chains of fused multiply-adds in registers, per thread; returns a sum so that
// nothing is left out.
__attribute__((target("avx512f"))) float FmaChainsAvx512(long rounds) {
    __m512 acc[12];
    for (int k = 0; k < 12; ++k) acc[k] = _mm512_set1_ps(0.001f * static_cast<float>(k));
    const __m512 m = _mm512_set1_ps(0.9999999f);
    const __m512 a = _mm512_set1_ps(1e-7f);
    for (long i = 0; i < rounds; ++i) {
        for (int k = 0; k < 12; ++k) acc[k] = _mm512_fmadd_ps(acc[k], m, a);
    }
    __m512 sum = acc[0];
    for (int k = 1; k < 12; ++k) sum = _mm512_add_ps(sum, acc[k]);
    return _mm512_reduce_add_ps(sum);
}

__attribute__((target("avx2,fma"))) float FmaChainsAvx2(long rounds) {
    __m256 acc[12];
    for (int k = 0; k < 12; ++k) acc[k] = _mm256_set1_ps(0.001f * static_cast<float>(k));
    const __m256 m = _mm256_set1_ps(0.9999999f);
    const __m256 a = _mm256_set1_ps(1e-7f);
    for (long i = 0; i < rounds; ++i) {
        for (int k = 0; k < 12; ++k) acc[k] = _mm256_fmadd_ps(acc[k], m, a);
    }
    __m256 sum = acc[0];
    for (int k = 1; k < 12; ++k) sum = _mm256_add_ps(sum, acc[k]);
    float lanes[8];
    _mm256_storeu_ps(lanes, sum);
    return lanes[0] + lanes[7];
}

// vpdpbusd: 64 int8 multiply-adds per instruction into 16 int32 sums.
__attribute__((target("avx512f,avx512vnni"))) int DotChainsVnni(long rounds) {
    __m512i acc[12];
    for (int k = 0; k < 12; ++k) acc[k] = _mm512_set1_epi32(k);
    const __m512i u = _mm512_set1_epi8(3);
    const __m512i v = _mm512_set1_epi8(-2);
    for (long i = 0; i < rounds; ++i) {
        for (int k = 0; k < 12; ++k) acc[k] = _mm512_dpbusd_epi32(acc[k], u, v);
    }
    __m512i sum = acc[0];
    for (int k = 1; k < 12; ++k) sum = _mm512_add_epi32(sum, acc[k]);
    // The sums wrap over a long run; only the result's use matters (it keeps the loop), so the lanes
    // are added unsigned, where wrapping is defined.
    alignas(64) std::uint32_t lanes[16];
    _mm512_store_si512(lanes, sum);
    std::uint32_t total = 0;
    for (const std::uint32_t lane : lanes) total += lane;
    return static_cast<int>(total);
}

struct Peak {
    const char* kind = "none";
    double fp32GFlops = 0;  // 2 per fused multiply-add
    double int8GOps = 0;    // 2 per multiply-add; 0 without VNNI
};

// One loop per usable CPU at once; the work of all of them over the wall time.
double RunOnAll(int threads, double operationsPerRound, long rounds, const std::function<void(long)>& loop) {
    std::vector<std::thread> workers;
    const Clock::time_point start = Clock::now();
    for (int t = 0; t < threads; ++t) workers.emplace_back([&] { loop(rounds); });
    for (std::thread& worker : workers) worker.join();
    return operationsPerRound * static_cast<double>(rounds) * threads / bench::SecondsSince(start) / 1e9;
}

Peak MeasurePeak(int threads) {
    Peak peak;
    std::atomic<double> sink{0};
    constexpr long kRounds = 40'000'000;
    if (__builtin_cpu_supports("avx512f")) {
        peak.kind = "AVX-512";
        peak.fp32GFlops = RunOnAll(threads, 12 * 16 * 2, kRounds, [&](long r) { sink = sink + FmaChainsAvx512(r); });
    } else if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        peak.kind = "AVX2";
        peak.fp32GFlops = RunOnAll(threads, 12 * 8 * 2, kRounds, [&](long r) { sink = sink + FmaChainsAvx2(r); });
    }
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vnni"))
        peak.int8GOps = RunOnAll(threads, 12 * 64 * 2, kRounds, [&](long r) { sink = sink + DotChainsVnni(r); });
    if (sink.load() == 12345.678) std::printf(" ");
    return peak;
}

// --- The blend's kernels alone -------------------------------------------------------------------

// One x4 window's blend from packed planes (486x366 model input, the 1920x1080 x4 windows) on one
// thread at each kernel level this processor has, best of five: 8-bit and 16-bit output.
void PrintBlendLevels() {
    constexpr int kW = 486;
    constexpr int kH = 366;
    DepthToSpaceTail tail;
    tail.block = 4;
    tail.columnRowDepth = true;
    tail.low = 0.0f;
    tail.high = 1.0f;
    std::vector<float> packed(static_cast<size_t>(48) * kW * kH);
    cv::RNG random(5);
    for (float& v : packed) v = static_cast<float>(random.uniform(-0.1, 1.1));
    cv::Mat bytes(kH * 4, kW * 4, CV_8UC3, cv::Scalar::all(0));
    cv::Mat words(kH * 4, kW * 4, CV_16UC3, cv::Scalar::all(0));
    RowPool oneThread(1);
    const std::vector<uint8_t> noRamp;
    std::printf("blend of one x4 window (%dx%d output) on one thread:", kW * 4, kH * 4);
    double plainMs = 0;
    for (PlaneKernels::Level level :
         {PlaneKernels::Level::Plain, PlaneKernels::Level::Avx2, PlaneKernels::Level::Avx512}) {
        if (!PlaneKernels::Supported(level)) continue;
        const PlaneKernels kernels(level);
        const double byteMs = bench::BestMs(5, [&] {
            TiledInference::BlendPackedPlanes(bytes, packed.data(), tail, kW, kH, 0, 0, cv::Rect(0, 0, kW * 4, kH * 4),
                                              noRamp, noRamp, &oneThread, &kernels);
        });
        const double wordMs = bench::BestMs(5, [&] {
            TiledInference::BlendPackedPlanesWide(words, packed.data(), tail, kW, kH, 0, 0,
                                                  cv::Rect(0, 0, kW * 4, kH * 4), noRamp, noRamp, &oneThread, &kernels);
        });
        if (level == PlaneKernels::Level::Plain) plainMs = byteMs;
        std::printf(" %s %.1f ms (16-bit %.1f ms, %.1fx)%s", PlaneKernels::Name(level), byteMs, wordMs,
                    plainMs / byteMs, level == PlaneKernels::Level::Avx512 ? "" : ",");
    }
    std::printf("\n");
}

// --- Where a pass's time goes ---------------------------------------------------------------------

// One window's times from its log line, in whole ms.
struct WindowTimes {
    int x = 0, y = 0, width = 0, height = 0;
    long infer = 0, in = 0, out = 0, total = 0;
};

struct PassSplit {
    double seconds = 0;
    long faults = 0;
    std::vector<WindowTimes> windows;
};

// Windows of the pass under way, from the log callback.
struct PassWindows {
    std::mutex mutex;
    std::vector<WindowTimes> windows;
};
PassWindows gPassWindows;

// The repository's own test photograph: smooth and textured areas, hard edges and fine detail.
cv::Mat PaintPhotograph(int width, int height) {
    cv::Mat image(height, width, CV_32FC3);
    for (int y = 0; y < height; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(height);
        image.row(y).setTo(cv::Scalar(235 - 90 * t, 190 - 60 * t, 120 + 40 * t));  // BGR sky
    }
    cv::circle(image, {width * 3 / 4, height / 5}, height / 10, cv::Scalar(170, 240, 255), cv::FILLED,
               cv::LINE_AA);
    cv::RNG random(1234);
    // Texture: noise at several scales, summed like a landscape's detail.
    cv::Mat texture(height, width, CV_32FC1, cv::Scalar(0));
    for (int octave = 0; octave < 6; ++octave) {
        const int cell = 4 << octave;
        cv::Mat coarse((height + cell - 1) / cell + 1, (width + cell - 1) / cell + 1, CV_32FC1);
        random.fill(coarse, cv::RNG::NORMAL, 0, 1);
        cv::Mat fine;
        cv::resize(coarse, fine, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
        texture += fine * static_cast<float>(6 + 3 * octave);
    }
    for (int y = 0; y < height; ++y) {
        const float* noise = texture.ptr<float>(y);
        cv::Vec3f* pixel = image.ptr<cv::Vec3f>(y);
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const double ridge = height * (0.55 + 0.08 * std::sin(u * 7.0) + 0.04 * std::sin(u * 23.0 + 1.0));
            const double field = height * (0.75 + 0.03 * std::sin(u * 3.0 + 2.0));
            if (y > field) {
                pixel[x] = cv::Vec3f(40, 120 + noise[x] * 0.8f, 90 + noise[x] * 0.5f);
            } else if (y > ridge) {
                pixel[x] = cv::Vec3f(70 + noise[x] * 0.4f, 100 + noise[x] * 0.6f, 110 + noise[x] * 0.6f);
            } else {
                pixel[x] += cv::Vec3f(noise[x] * 0.05f, noise[x] * 0.05f, noise[x] * 0.05f);
            }
        }
    }
    for (int i = 0; i < 40; ++i) {
        const int x = width / 10 + i * width / 60;
        cv::line(image, {x, height * 9 / 10}, {x + 6, height * 6 / 10}, cv::Scalar(30, 60, 50), 1,
                 cv::LINE_AA);
    }
    cv::putText(image, "Pixelmend 2x 4x", {width / 20, height / 8}, cv::FONT_HERSHEY_SIMPLEX, height / 360.0,
                cv::Scalar(250, 250, 250), 2, cv::LINE_AA);
    cv::Mat bytes;
    image.convertTo(bytes, CV_8UC3);
    return bytes;
}

class BenchModelFile : public ModelFile {
public:
    BenchModelFile(std::string key, std::string modelBytes)
        : ModelFile(std::move(key)), bytes(std::move(modelBytes)) {}
    int getFileCount() override { return 1; }
    std::vector<std::string> getFileNames() override { return {"model.onnx"}; }
    ModelFileData getFileDataAt(int index) override {
        if (index != 0) return {};
        return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    }
    ModelFileData getFileData(const std::string& fileName) override {
        return fileName == "model.onnx" ? getFileDataAt(0) : ModelFileData{};
    }

private:
    std::string bytes;
};

// A one-model catalogue: style "smooth" (whose tile-size tables apply) at the model's scale.
class BenchCatalogue : public ModelInfoJson {
public:
    // The model's file is named by its stem, as the shipped catalogue names it, so that a shipped
    // model (models/sr_x4.onnx) is planned with its own tile-size table; an int8 version
    // (sr_x4_int8.onnx) is planned as the program plans it, by its float model's package.
    BenchCatalogue(int scale, std::string path) : modelPath(std::move(path)) {
        std::string stem = std::filesystem::path(modelPath).stem().string();
        if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, "_int8") == 0) stem.resize(stem.size() - 5);
        Parse(FormatString(
            R"({"arguments": {"options": ["style", "scale"], "style": ["smooth"], "scale": ["x%d"]},
                               "models": {"smooth_x%d": ["%s", "1"]}})",
            scale, scale, stem.c_str()));
    }
    std::shared_ptr<ModelFile> requestModel(const std::string& key) override {
        return std::make_shared<BenchModelFile>(key, ReadBytes(modelPath));
    }

private:
    std::string modelPath;
};

struct Figures {
    double effectCold = 0;
    double referenceCold = 0;
    double effectSeconds = 0;
    double effectPeakMB = 0;
    double referenceSeconds = 0;
    double referencePeakMB = 0;
    std::string tiles;
    // The texture road (warm: best of the later runs), and its parts in the best run, in ms.
    double textureSeconds = 0;
    long readMs = 0;
    long calcMs = 0;
    long uploadMs = 0;
    int referenceThreads = 0;
    // Block of the depth-to-space the host took off the model (the blend does it); 1 when none.
    int hostBlock = 1;
    // The warm pass of median time, split.
    PassSplit split;
};

// The parts of the last texture run, from the effect's "Total:" line.
struct TextureTimes {
    std::mutex mutex;
    long total = -1, read = 0, calc = 0, upload = 0;
};
TextureTimes gTextureTimes;

// The texture road of the effect on a hidden GL device over the same pixels.
bool RunTexture(ImageAI& host, const cv::Mat& photo, Figures& figures) {
    GLDevice* device = GlobalOpenGL::Instance().AcquireDevice("bench_sr_texture", true);
    if (!device) return false;
    bool ok = true;
    {
        GLEnvironment env(device);
        auto pool = std::make_shared<TempFramePool>(device);
        auto info = std::make_shared<VideoUniversalInfo>(device, pool);
        auto effect = std::make_shared<SuperResolutionZELQAI>(
            std::make_shared<SuperResolutionAIZELQResource>(), nullptr, host);
        std::shared_ptr<VideoFrame> input =
            VideoFrame::FromCVFrame(device, CVFrame::Create(std::make_shared<cv::Mat>(photo.clone())));
        figures.textureSeconds = 1e30;
        for (int run = 0; run < gRuns && ok; ++run) {
            std::shared_ptr<VideoFrame> output = pool->CreateFrame(PairF(ValueKey(4), ValueKey(4)));
            const Clock::time_point start = Clock::now();
            ok = effect->filter(info, nullptr, {input}, output);
            const double seconds = bench::SecondsSince(start);
            if (run > 0 && seconds < figures.textureSeconds) {
                figures.textureSeconds = seconds;
                std::lock_guard<std::mutex> lock(gTextureTimes.mutex);
                figures.readMs = gTextureTimes.read;
                figures.calcMs = gTextureTimes.calc;
                figures.uploadMs = gTextureTimes.upload;
            }
        }
    }
    device->Recycle();
    return ok;
}

bool RunOne(const cv::Mat& photo, const std::string& modelPath, int scale, int64_t freeMB, cv::Mat& enlarged,
            Figures& figures, bool texture) {
    ImageAI host(PM_BENCH_BIN_DIR);
    host.LoadInferenceLibraries({0});
    host.InitModels(
        {{"super_resolution", {"super_resolution", 0, std::make_shared<BenchCatalogue>(scale, modelPath)}}});
    ModelParams params;
    params.category = "super_resolution";
    params.options = {{"style", "smooth"}, {"scale", FormatString("x%d", scale)}};
    const ModelKey key =
        host.MakeModelKey(nullptr, params, PairF(photo.cols, photo.rows), -1, HostMemory(freeMB), false);
    if (key.IsEmpty()) return false;
    auto source =
        std::make_shared<ModelSource>(key, host.GetModelInfo("super_resolution")->requestModel(key.name));
    if (!host.LoadModel(source)) {
        std::fprintf(stderr, "model not loaded: %s\n", host.GetLastMessage().c_str());
        return false;
    }
    if (const auto tail = host.GetOutputTail()) figures.hostBlock = tail->block;
    SuperResolutionImageFilter filter(host, AIProcessingEnabled);
    {
        // First runs pay the runtime's one-off set-up; neither measurement should.
        cv::Mat small = photo(cv::Rect(0, 0, std::min(photo.cols, 96), std::min(photo.rows, 96))).clone();
        cv::Mat ignored;
        filter.Filter(small, ignored, nullptr, nullptr);
    }

    // The same pixels in one call of an independent session on every usable CPU: planes in, one
    // inference, planes out (only the call is timed).
    const std::string modelBytes = ReadBytes(modelPath);
    Ort::Env environment(ORT_LOGGING_LEVEL_ERROR, "bench-baseline");
    Ort::SessionOptions options;
    figures.referenceThreads = UsableCpus();
    options.SetIntraOpNumThreads(figures.referenceThreads);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    // Its threads spin inside its call (the runtime's default, its fastest) but stop when the call
    // returns: left spinning, they took the cores from the pass that follows (its first window ran
    // slower than the others), a cost of the baseline charged to the pass.
    options.AddConfigEntry("session.force_spinning_stop", "1");
    Ort::Session session(environment, modelBytes.data(), modelBytes.size(), options);
    Ort::AllocatorWithDefaultOptions allocator;
    Ort::AllocatedStringPtr inputName = session.GetInputNameAllocated(0, allocator);
    Ort::AllocatedStringPtr outputName = session.GetOutputNameAllocated(0, allocator);
    const char* inputNames[] = {inputName.get()};
    const char* outputNames[] = {outputName.get()};
    const size_t inValues = 3 * photo.total();
    std::vector<float> input(inValues);
    std::vector<float> output(inValues * static_cast<size_t>(scale * scale));
    ConvertHwcToChw(3, static_cast<size_t>(photo.cols), static_cast<size_t>(photo.rows), photo.data,
                    input.data(), 1.0 / 255.0);
    const int64_t inShape[4] = {1, 3, photo.rows, photo.cols};
    const int64_t outShape[4] = {1, 3, photo.rows * scale, photo.cols * scale};
    Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeCPU);

    // The pass and the call take turns, so that both meet the same load on a shared machine. Each
    // peak is the largest rise of the resident high-water mark over one run (the first runs grow
    // the runtime's pools).
    std::vector<double> warmRuns;
    std::vector<double> warmCalls;
    std::vector<PassSplit> warmSplits;
    for (int run = 0; run < gRuns; ++run) {
        enlarged.release();
        ResetPeak();
        double before = StatusMB("VmRSS");
        {
            std::lock_guard<std::mutex> lock(gPassWindows.mutex);
            gPassWindows.windows.clear();
        }
        const long faultsBefore = MinorFaults();
        Clock::time_point start = Clock::now();
        if (!filter.Filter(photo, enlarged, nullptr, nullptr)) return false;
        double seconds = bench::SecondsSince(start);
        PassSplit split;
        split.seconds = seconds;
        split.faults = MinorFaults() - faultsBefore;
        {
            std::lock_guard<std::mutex> lock(gPassWindows.mutex);
            split.windows = gPassWindows.windows;
        }
        if (run == 0) {
            figures.effectCold = seconds;
        } else {
            warmRuns.push_back(seconds);
            warmSplits.push_back(std::move(split));
        }
        figures.effectPeakMB = std::max(figures.effectPeakMB, StatusMB("VmHWM") - before);

        ResetPeak();
        before = StatusMB("VmRSS");
        start = Clock::now();
        try {
            Ort::Value in = Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), inShape, 4);
            Ort::Value out = Ort::Value::CreateTensor<float>(memory, output.data(), output.size(), outShape, 4);
            session.Run(Ort::RunOptions{nullptr}, inputNames, &in, 1, outputNames, &out, 1);
        } catch (const Ort::Exception& error) {
            std::fprintf(stderr, "one-call run failed: %s\n", error.what());
            return false;
        }
        seconds = bench::SecondsSince(start);
        if (run == 0)
            figures.referenceCold = seconds;
        else
            warmCalls.push_back(seconds);
        figures.referencePeakMB = std::max(figures.referencePeakMB, StatusMB("VmHWM") - before);
    }
    figures.effectSeconds = bench::Median(warmRuns);
    std::sort(warmSplits.begin(), warmSplits.end(),
              [](const PassSplit& a, const PassSplit& b) { return a.seconds < b.seconds; });
    if (!warmSplits.empty()) figures.split = warmSplits[warmSplits.size() / 2];
    figures.referenceSeconds = bench::Median(warmCalls);
    if (filter.FailedTiles() > 0) std::fprintf(stderr, "warning: %s\n", filter.LastError().c_str());
    if (texture && !RunTexture(host, photo, figures)) {
        std::fprintf(stderr, "texture run failed\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // ONNX Runtime's telemetry would leave an empty mat-debug-<pid>.log in the temporary folder.
    ::setenv("ORT_DISABLE_TELEMETRY", "1", 0);
    std::string imagePath;
    std::string modelPath;
    std::string outputPath;
    int scale = 0;
    int paintWidth = 1280;
    int paintHeight = 720;
    int64_t freeMB = 0;
    bool verbose = false;
    bool texture = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--image" && hasValue) {
            imagePath = argv[++i];
        } else if (arg == "--model" && hasValue) {
            modelPath = argv[++i];
        } else if (arg == "--scale" && hasValue) {
            scale = std::atoi(argv[++i]);
        } else if (arg == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &paintWidth, &paintHeight) != 2 || paintWidth < 16 ||
                paintHeight < 16) {
                std::fprintf(stderr, "--size takes WxH (at least 16x16)\n");
                return 2;
            }
        } else if (arg == "--free-memory" && hasValue) {
            freeMB = std::atoll(argv[++i]);
        } else if (arg == "--runs" && hasValue) {
            gRuns = std::max(2, std::atoi(argv[++i]));
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--texture") {
            texture = true;
        } else if (arg == "--output" && hasValue) {
            outputPath = argv[++i];
        } else {
            const bool help = arg == "--help" || arg == "-h";
            std::fprintf(
                help ? stdout : stderr,
                "usage: %s [--image PHOTO | --size WxH] [--model MODEL.onnx --scale N] [--free-memory MB]\n"
                "       [--output FILE] [--runs N] [--texture] [--verbose]\n"
                "Times the tiled super-resolution pass against one call of an independent ONNX Runtime\n"
                "session on every usable CPU (same model, same pixels): times, ratio, output MP/s, model\n"
                "input over picture megapixels and peak memory of each. --free-memory plans the tiles as if\n"
                "MB megabytes of host memory were free (default: the free memory of the moment). The pass of\n"
                "median time is split into model runs, input conversion, blend and the rest, per window, and\n"
                "the work is given in GFLOP/s against this machine's measured fused multiply-add peak.\n",
                argv[0]);
            return help ? 0 : 2;
        }
    }
    if (!modelPath.empty() && scale < 1) {
        std::fprintf(stderr, "--model needs --scale (the model's integer scale)\n");
        return 2;
    }
    // Only warnings and errors reach the console; the tile plan lines are picked up for the report.
    std::mutex logMutex;
    std::string tilePlan;
    // Model input of the tiles of each pass: the host logs every run's input size, and a pass ends with
    // the line of its last tile.
    double modelInputPixels = 0;
    double passInputPixels = 0;
    CLogSetLogFunc([&](const CLogRecord& record) {
        std::lock_guard<std::mutex> lock(logMutex);
        int width = 0;
        int height = 0;
        const size_t size = record.message.find("ModelSize:");
        if (record.message.rfind("[ImageAI]DoInference ", 0) == 0 && size != std::string::npos &&
            std::sscanf(record.message.c_str() + size, "ModelSize:%dx%d", &width, &height) == 2)
            passInputPixels += static_cast<double>(width) * height;
        int index = 0;
        int total = 0;
        WindowTimes window;
        const size_t times = record.message.find("infer: ");
        if (std::sscanf(record.message.c_str(), "[ImageAI]inference tile (%d/%d): %d %d %d %d", &index, &total,
                        &window.x, &window.y, &window.width, &window.height) == 6 &&
            times != std::string::npos &&
            std::sscanf(record.message.c_str() + times, "infer: %ldms, hwc2chw: %ldms, chw2hwc: %ldms, total: %ldms",
                        &window.infer, &window.in, &window.out, &window.total) == 4) {
            std::lock_guard<std::mutex> windows(gPassWindows.mutex);
            gPassWindows.windows.push_back(window);
        }
        if (std::sscanf(record.message.c_str(), "[ImageAI]inference tile (%d/%d)", &index, &total) == 2 &&
            index == total) {
            modelInputPixels = passInputPixels;
            passInputPixels = 0;
        }
        if (record.message.find("Tile Count") != std::string::npos) tilePlan.clear();
        if (record.message.find("Tile Count") != std::string::npos ||
            record.message.find("Tile Size") != std::string::npos)
            tilePlan += record.message.substr(record.message.find(':') + 1) + " ";
        long textureTotal = 0, read = 0, calc = 0, upload = 0;
        const size_t at = record.message.find("Total: ");
        if (at != std::string::npos &&
            std::sscanf(record.message.c_str() + at, "Total: %ldms, GLTex2Mat: %ldms, calc: %ldms, Mat2GLTex: %ldms",
                        &textureTotal, &read, &calc, &upload) == 4) {
            std::lock_guard<std::mutex> times(gTextureTimes.mutex);
            gTextureTimes.total = textureTotal;
            gTextureTimes.read = read;
            gTextureTimes.calc = calc;
            gTextureTimes.upload = upload;
        }
        if (record.level >= LOGLEVEL_WARN || (verbose && record.level >= LOGLEVEL_INFO))
            std::fprintf(stderr, "%s\n", record.message.c_str());
    });

    // The texture road needs GL: a hidden device of the global context, without a display.
    std::unique_ptr<QApplication> app;
    if (texture) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        DeviceCreator::Instance()->SetSpareStock(2, 1);
    }
    cv::Mat bgr;
    std::string photoName;
    if (imagePath.empty()) {
        bgr = PaintPhotograph(paintWidth, paintHeight);
        photoName = "painted test photograph";
    } else {
        bgr = cv::imread(imagePath, cv::IMREAD_COLOR);
        photoName = imagePath;
        if (bgr.empty()) {
            std::fprintf(stderr, "cannot read image %s\n", imagePath.c_str());
            return 1;
        }
    }
    // The effect and the models take RGB; OpenCV reads and paints BGR.
    cv::Mat photo;
    cv::cvtColor(bgr, photo, cv::COLOR_BGR2RGB);
    bgr.release();
    std::vector<std::pair<std::string, int>> runs;
    if (modelPath.empty()) {
        runs = {{std::string(PM_BENCH_MODEL_DIR) + "/sr_bench_x2.onnx", 2},
                {std::string(PM_BENCH_MODEL_DIR) + "/sr_bench_x4.onnx", 4}};
    } else {
        runs = {{modelPath, scale}};
    }
    std::printf("machine: %u hardware threads; image: %s, %dx%d (%.2f MP)\n",
                std::thread::hardware_concurrency(), photoName.c_str(), photo.cols, photo.rows,
                photo.total() / 1e6);
    const Peak peak = MeasurePeak(UsableCpus());
    std::printf("peak on %d CPUs (register-only loops, at this moment's load %s): fp32 %s FMA %.0f GFLOP/s",
                UsableCpus(), bench::LoadAverage().c_str(), peak.kind, peak.fp32GFlops);
    if (peak.int8GOps > 0) std::printf(", int8 AVX-512 VNNI %.0f GOP/s", peak.int8GOps);
    std::printf("; output kernels: %s\n", PlaneKernels::Name(PlaneKernels::ForCpu().Active()));
    PrintBlendLevels();
    cv::Mat enlarged;
    for (const auto& [path, runScale] : runs) {
        Figures figures;
        tilePlan.clear();
        {
            std::lock_guard<std::mutex> lock(logMutex);
            modelInputPixels = 0;
            passInputPixels = 0;
        }
        const std::string loadBefore = bench::LoadAverage();
        if (!RunOne(photo, path, runScale, freeMB, enlarged, figures, texture)) {
            std::fprintf(stderr, "run of %s failed\n", path.c_str());
            return 1;
        }
        const double outputMP = static_cast<double>(enlarged.total()) / 1e6;
        double inputRatio = 0;
        {
            // The last pass's tiles (every pass over the photo runs the same tiles).
            std::lock_guard<std::mutex> lock(logMutex);
            inputRatio = modelInputPixels / static_cast<double>(photo.total());
        }
        std::printf(
            "%dx %s -> %dx%d, tiles (count, size):%s\n"
            "   threads: pipeline engine %d (every usable CPU, no settings store here), baseline session %d\n"
            "   pipeline: warm %.3f s = %.2f MP/s of output (cold %.3f s = %.2f MP/s), peak +%.0f MB\n"
            "   baseline: warm %.3f s = %.2f MP/s (cold %.3f s), peak +%.0f MB\n"
            "   pipeline / baseline: warm %.2f, cold %.2f; model input / picture: %.3f\n"
            "   model graph: %s\n"
            "   load average before %s, after %s; %d runs each, alternating\n",
            runScale, path.substr(path.find_last_of('/') + 1).c_str(), enlarged.cols, enlarged.rows,
            tilePlan.c_str(), UsableCpus(), figures.referenceThreads, figures.effectSeconds,
            outputMP / figures.effectSeconds, figures.effectCold, outputMP / figures.effectCold,
            figures.effectPeakMB, figures.referenceSeconds, outputMP / figures.referenceSeconds,
            figures.referenceCold, figures.referencePeakMB, figures.effectSeconds / figures.referenceSeconds,
            figures.effectCold / figures.referenceCold, inputRatio,
            figures.hostBlock > 1
                ? FormatString(
                      "the pipeline's blend does the model's last depth-to-space (block %d); the baseline "
                      "runs the whole model",
                      figures.hostBlock)
                      .c_str()
                : "pipeline and baseline run the whole model",
            loadBefore.c_str(), bench::LoadAverage().c_str(), gRuns);
        const PassSplit& split = figures.split;
        long model = 0, in = 0, out = 0;
        for (const WindowTimes& w : split.windows) {
            model += w.infer;
            in += w.in;
            out += w.out;
        }
        const double passMs = split.seconds * 1000.0;
        const double otherMs = std::max(0.0, passMs - static_cast<double>(model + in + out));
        auto share = [passMs](double ms) { return passMs > 0 ? 100.0 * ms / passMs : 0.0; };
        std::printf("   median warm pass %.0f ms: model runs %ld ms (%.0f%%), input conversion %ld ms (%.0f%%), "
                    "blend and output conversion %ld ms (%.0f%%), faults and other %.0f ms (%.0f%%, %ld minor "
                    "faults = %.0f MB)\n",
                    passMs, model, share(static_cast<double>(model)), in, share(static_cast<double>(in)), out,
                    share(static_cast<double>(out)), otherMs, share(otherMs), split.faults,
                    static_cast<double>(split.faults) * 4096.0 / 1e6);
        for (size_t i = 0; i < split.windows.size(); ++i) {
            const WindowTimes& w = split.windows[i];
            std::printf("     window %zu/%zu at %d,%d %dx%d: model %ld ms, input %ld ms, blend %ld ms, other %ld ms\n",
                        i + 1, split.windows.size(), w.x, w.y, w.width, w.height, w.infer, w.in, w.out,
                        std::max(0L, w.total - w.infer - w.in - w.out));
        }
        const ConvWork work = CountConvWork(ReadBytes(path));
        if (work.counted) {
            // Each kind of multiply-add against its own peak: the fp32 FMA loop's for the float
            // convolutions, the VNNI loop's for the int8 ones. The layers run one after another, so
            // the time the whole graph would take at peak is the sum of the two kinds' times, and the
            // fraction of peak is that time over the measured one (for a graph of one kind, its rate
            // over its peak).
            const bool mixed = work.floatMacs > 0 && work.int8Macs > 0;
            const char* unit = work.int8Macs > 0 ? "GOP/s" : "GFLOP/s";
            const bool peakKnown =
                (work.floatMacs == 0 || peak.fp32GFlops > 0) && (work.int8Macs == 0 || peak.int8GOps > 0);
            double secondsAtPeak = 0;  // per input pixel
            if (work.floatMacs > 0 && peak.fp32GFlops > 0)
                secondsAtPeak += 2.0 * work.floatMacs / (peak.fp32GFlops * 1e9);
            if (work.int8Macs > 0 && peak.int8GOps > 0)
                secondsAtPeak += 2.0 * work.int8Macs / (peak.int8GOps * 1e9);
            const double passPixels = modelInputPixels;
            const double passG = 2.0 * work.Total() * passPixels / figures.effectSeconds / 1e9;
            const double modelG =
                model > 0 ? 2.0 * work.Total() * passPixels / (static_cast<double>(model) / 1000.0) / 1e9
                          : 0.0;
            const double baselineG =
                2.0 * work.Total() * static_cast<double>(photo.total()) / figures.referenceSeconds / 1e9;
            auto ofPeak = [&](double g) {
                if (g <= 0 || !peakKnown) return 0.0;
                return 100.0 * secondsAtPeak * g * 1e9 / (2.0 * work.Total());
            };
            const std::string peakName =
                mixed ? "the fp32 and int8 peaks" : (work.int8Macs > 0 ? "the int8 peak" : "peak");
            std::printf(
                "   work: %.0f multiply-adds per input pixel (convolutions: %.0f int8, %.0f float); "
                "pass %.0f %s (%.0f%% of %s), its model runs alone %.0f %s (%.0f%%), baseline %.0f %s "
                "(%.0f%%)\n",
                work.Total(), work.int8Macs, work.floatMacs, passG, unit, ofPeak(passG), peakName.c_str(),
                modelG, unit, ofPeak(modelG), baselineG, unit, ofPeak(baselineG));
        } else {
            std::printf(
                "   work: not counted (a convolution of the graph changes the resolution or has no weights "
                "found)\n");
        }
        if (texture) {
            std::printf("   texture frame: warm %.3f s (read-back %ld ms, enlargement %ld ms, upload %ld ms)\n"
                        "   texture / memory image: warm %.2f\n",
                        figures.textureSeconds, figures.readMs, figures.calcMs, figures.uploadMs,
                        figures.textureSeconds / figures.effectSeconds);
        }
    }
    std::printf("resident memory at the end: %.0f MB\n", StatusMB("VmRSS"));
    if (!outputPath.empty()) {
        cv::Mat written;
        cv::cvtColor(enlarged, written, cv::COLOR_RGB2BGR);
        if (!cv::imwrite(outputPath, written)) {
            std::fprintf(stderr, "cannot write %s\n", outputPath.c_str());
            return 1;
        }
    }
    CLogSetLogFunc(nullptr);
    return 0;
}
