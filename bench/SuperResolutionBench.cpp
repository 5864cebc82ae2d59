// Times the super-resolution pass (tile plan, tiles, blending or windows) on a photograph against ONNX
// Runtime running the same model over the same pixels in one call, and prints output megapixels
// per second, peak memory and the ratio of the two times (the two take turns, run by run, so that
// both meet the same load on a shared machine). The one call is a session of its own,
// configured here (every usable CPU, full graph optimisation), not the project's engine, so that
// the engine's own settings are measured against an independent baseline.
//
//   bench_super_resolution [--image PHOTO] [--model MODEL.onnx --scale N] [--free-memory MB] [--output FILE]
//                          [--runs N] [--texture]
//
// --texture also runs the effect over a texture frame of the same pixels on a hidden GL device (read
// back, enlarged on the host, uploaded) and prints its read-back, enlargement and upload times and its
// ratio to the memory-image road.
//
// Without --image the program paints a 1280x720 test photograph of its own (sky, sun, hills,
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
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include <QApplication>
#include <onnxruntime_cxx_api.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Decoder/CVFrame.h"
#include "Decoder/VideoFrame.h"
#include "bench/BenchSupport.h"
#include "bench/ProcessMeasures.h"
#include "common/ImageAI/ImageAI.h"
#include "common/ImageAI/PixelLayoutConverters.h"
#include "common/ImageAIEffects/SuperResolutionAIZELQResource.h"
#include "common/ImageAIEffects/SuperResolutionImageFilter.h"
#include "common/ImageAIEffects/SuperResolutionZELQAI.h"
#include "modelmanager/ModelFile.h"
#include "modelmanager/ModelInfoJson.h"
#include "platform/log/CLog.h"
#include "player/VideoUniversalInfo.h"
#include "player/host/AIProcessingEnabled.h"
#include "pluginbase/OpenGL/DeviceCreator.h"
#include "pluginbase/OpenGL/GLDevice.h"
#include "pluginbase/OpenGL/GLEnvironment.h"
#include "pluginbase/OpenGL/GlobalOpenGL.h"
#include "pluginbase/OpenGL/TempFramePool.h"
#include "utils/StringHelper.h"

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

// The 1, 5 and 15 minute load averages, as /proc/loadavg gives them.
std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    file >> one >> five >> fifteen;
    return FormatString("%.2f %.2f %.2f", one, five, fifteen);
}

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
    for (int run = 0; run < gRuns; ++run) {
        enlarged.release();
        ResetPeak();
        double before = StatusMB("VmRSS");
        Clock::time_point start = Clock::now();
        if (!filter.Filter(photo, enlarged, nullptr, nullptr)) return false;
        double seconds = bench::SecondsSince(start);
        if (run == 0)
            figures.effectCold = seconds;
        else
            warmRuns.push_back(seconds);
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
                "usage: %s [--image PHOTO] [--model MODEL.onnx --scale N] [--free-memory MB]\n"
                "       [--output FILE] [--runs N] [--texture] [--verbose]\n"
                "Times the tiled super-resolution pass against one call of an independent ONNX Runtime\n"
                "session on every usable CPU (same model, same pixels): times, ratio, output MP/s, model\n"
                "input over picture megapixels and peak memory of each. --free-memory plans the tiles as if\n"
                "MB megabytes of host memory were free (default: the free memory of the moment).\n",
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
        bgr = PaintPhotograph(1280, 720);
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
    cv::Mat enlarged;
    for (const auto& [path, runScale] : runs) {
        Figures figures;
        tilePlan.clear();
        {
            std::lock_guard<std::mutex> lock(logMutex);
            modelInputPixels = 0;
            passInputPixels = 0;
        }
        const std::string loadBefore = LoadAverage();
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
            loadBefore.c_str(), LoadAverage().c_str(), gRuns);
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
