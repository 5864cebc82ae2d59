// Times whole scaling plans with the shipped models (models/sr_x2.onnx, sr_x4.onnx) on one
// 1000x750 picture: "4k" (a resize, then x4), ratio 8 (x2, then x4) and a custom size of 3000x2000
// (x4, then a resize). The peer does the same work on the same pixels without the pipeline: one
// ONNX Runtime call per model pass over the whole image, and the same cv::resize for each plain
// resize. Prints per plan the wall time, output megapixels per second, peak memory and the ratio
// of the two times.
//
//   bench_scaling_plan [--runs N] [--verbose]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "src/gl/frames/CVFrame.h"
#include "bench/BenchSupport.h"
#include "bench/ProcessMeasures.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/PixelLayoutConverters.h"
#include "src/ai/effects/SRScalingPipeline.h"
#include "src/ai/effects/SRScalingPipelineResource.h"
#include "src/inference/modelmanager/ModelFile.h"
#include "src/inference/modelmanager/ModelInfoJson.h"
#include "src/foundation/log/CLog.h"

namespace {

using bench::HostMemory;
using bench::ReadBytes;
using bench::ResetPeak;
using bench::StatusMB;

using Clock = std::chrono::steady_clock;

// A model held in memory as a one-file model: the name and bytes are fixed at construction, and
// both lookups end in the same entry. The data it hands out is built from a pointer into the bytes
// member, which nothing here changes afterwards.
class ShippedFile : public ModelFile {
public:
    ShippedFile(std::string key, std::string fileName, std::string modelBytes)
        : ModelFile(std::move(key)), fileName(std::move(fileName)), bytes(std::move(modelBytes)) {}
    int getFileCount() override { return 1; }
    std::vector<std::string> getFileNames() override { return {fileName}; }
    // Only index 0 exists; another index gives an empty ModelFileData instead of an error.
    ModelFileData getFileDataAt(int index) override {
        if (index != 0) return {};
        return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    }
    ModelFileData getFileData(const std::string& name) override {
        return name == fileName ? getFileDataAt(0) : ModelFileData{};
    }

private:
    std::string fileName;
    std::string bytes;
};

// The shipped models as the model management lists them.
class ShippedCatalogue : public ModelInfoJson {
public:
    // Two models are listed, both of style smooth, one for each scale. The keys, such as
    // smooth_x4, are what requestModel is asked for.
    ShippedCatalogue() {
        Parse(R"({"arguments": {"options": ["style", "scale"], "style": ["moreDetail", "smooth"],
                                "scale": ["x2", "x4"]},
                  "models": {"smooth_x2": ["sr_x2", "1"], "smooth_x4": ["sr_x4", "2"]}})");
    }
    // Turns a listed key into a file: smooth_x4 leads to sr_x4.onnx in the shipped folder, read
    // from disk again at each request. An unknown key gives nullptr, but a file that cannot be
    // opened still gives an object, with zero bytes, because ReadBytes returns an empty string
    // then.
    std::shared_ptr<ModelFile> requestModel(const std::string& key) override {
        auto entry = models.find(key);
        if (entry == models.end()) return nullptr;
        const std::string file = entry->second.fileName + ".onnx";
        return std::make_shared<ShippedFile>(key, file,
                                             ReadBytes(std::string(PM_BENCH_SHIPPED_DIR) + "/" + file));
    }
};

// A picture with smooth areas, edges and texture, from a fixed seed.
cv::Mat Picture(int width, int height) {
    // Integer division: 1000x750 starts from 125x93 noise pixels. The cubic enlargement by about
    // eight turns them into soft blotches, so both sides need at least 8 pixels.
    cv::Mat noise(height / 8, width / 8, CV_8UC3);
    cv::RNG(99).fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat image;
    cv::resize(noise, image, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    for (int i = 0; i < 30; ++i)
        cv::line(image, {i * width / 30, 0}, {width - i * width / 30, height - 1}, cv::Scalar(240, 240, 240),
                 2);
    return image;
}

// The best warm time, the first (cold) time and the largest memory growth of one side. The warm
// time starts huge so that the first warm run replaces it.
struct Figures {
    double seconds = 1e30;
    double cold = 0;
    double peakMB = 0;
};

// Run 0 gives the cold time and the later ones compete for the best warm time: of three runs, the
// faster of the last two counts. The peak is taken over all runs, the cold one included.
void Measure(int runs, Figures& figures, const std::function<bool()>& run) {
    for (int i = 0; i < runs; ++i) {
        // The mark must be reset before each run, or an earlier, higher peak would be read again.
        // Subtracting the resident size at the start leaves only what the run added.
        ResetPeak();
        const double before = StatusMB("VmRSS");
        const Clock::time_point start = Clock::now();
        if (!run()) throw std::runtime_error("run failed");
        const double seconds = bench::SecondsSince(start);
        if (i == 0)
            figures.cold = seconds;
        else
            figures.seconds = std::min(figures.seconds, seconds);
        figures.peakMB = std::max(figures.peakMB, StatusMB("VmHWM") - before);
    }
    // With a single run there is no warm one, so the cold time stands in for it and the ratios
    // stay meaningful.
    if (runs == 1) figures.seconds = figures.cold;
}

// The plan's passes done by hand: the whole image through the model in one call per model pass,
// cv::resize (bilinear) for each plain resize, at the sizes the plan reports.
bool Peer(ImageAI& host, const std::vector<ScalingOperation>& passes,
          const VideoAIEffect::RefreshInformation& report, const cv::Mat& input, cv::Mat& output) {
    // Shares the input's pixels without copying. They stay untouched, since each pass writes into
    // a new Mat.
    cv::Mat current = input;
    for (size_t i = 0; i < passes.size(); ++i) {
        // Passes and report are read by the same index, so both must describe the same plan.
        const int width = report.passes[i].outputSize.x.ToInt();
        const int height = report.passes[i].outputSize.y.ToInt();
        cv::Mat next;
        if (passes[i].IsResize()) {
            cv::resize(current, next, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
        } else {
            if (!host.LoadModel(passes[i].model)) return false;
            // Three floats per pixel: a 1000x750 input takes 2,250,000, and its x4 output of
            // 4000x3000 takes 36,000,000, or 144 MB.
            std::vector<float> in(3 * current.total());
            std::vector<float> out(3 * static_cast<size_t>(width) * static_cast<size_t>(height));
            // Bytes 0 to 255 become floats 0 to 1 in separate planes. No row stride is passed, so
            // the Mat has to be continuous, as the clones, resizes and created Mats here are.
            ConvertHwcToChw(3, static_cast<size_t>(current.cols), static_cast<size_t>(current.rows),
                            current.data, in.data(), 1.0 / 255.0);
            // Input shape, then output shape, each as batch, channels, height, width; the call
            // itself takes width before height.
            const int64_t shapes[8] = {1, 3, current.rows, current.cols, 1, 3, height, width};
            if (!host.DoInferenceImage(current.cols, current.rows, in.data(), shapes, width, height,
                                       out.data()))
                return false;
            next.create(height, width, CV_8UC3);
            ConvertChwToHwc(3, static_cast<size_t>(width), static_cast<size_t>(height), out.data(), next.data,
                            255.0);
        }
        current = next;
    }
    output = current;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            // Text that is not a number reads as 0 and becomes one run. A --runs without a value
            // falls through to the usage message.
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--verbose") {
            verbose = true;
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--verbose]\n", argv[0]);
            return 2;
        }
    }
    CLogSetLogFunc([verbose](const CLogRecord& record) {
        if (record.level >= LOGLEVEL_WARN || (verbose && record.level >= LOGLEVEL_INFO))
            std::fprintf(stderr, "%s\n", record.message.c_str());
    });

    // Declared before the pipeline that is given it, so it is destroyed after it.
    ImageAI host(PM_BENCH_BIN_DIR);
    host.LoadInferenceLibraries({0});
    host.InitModels({{"super_resolution", {"super_resolution", 0, std::make_shared<ShippedCatalogue>()}}});
    auto pipeline =
        std::make_shared<SRScalingPipeline>(std::make_shared<SRScalingPipelineResource>(), nullptr, host);

    const cv::Mat picture = Picture(1000, 750);
    const PairF size(picture.cols, picture.rows);
    SRSScale custom;
    custom.SetCustomSize(PairF(3000, 2000));
    const std::vector<std::pair<std::string, SRSScale>> plans = {{"4k", SRSScale::FromResolution(3)},
                                                                 {"ratio 8", SRSScale::FromRatio(8)},
                                                                 {"custom 3000x2000", custom}};

    std::printf("machine: %u hardware threads; picture 1000x750; %d runs per measurement (best warm run)\n",
                std::thread::hardware_concurrency(), runs);
    for (const auto& [name, target] : plans) {
        if (!pipeline->Init(size, "moreDetail", target, "")) {
            std::fprintf(stderr, "%s: no plan\n", name.c_str());
            return 1;
        }
        // The host's real free memory goes in here, so the plan can differ between machines and
        // moments.
        auto operations = pipeline->CurrentOperations(-1, HostMemory(), size);
        for (auto& operation : operations)
            operation.model = std::make_shared<ModelSource>(
                *operation.key, host.GetModelInfo("super_resolution")->requestModel(operation.key->name));
        // The models have to be attached before the passes are fetched below, because Peer loads
        // each model from those passes.
        pipeline->SetModels(operations);
        const auto report = pipeline->GetRefreshInformation(size);
        const auto passes = pipeline->GetOperations();
        std::string planText;
        for (const auto& pass : passes) planText += pass.IsResize() ? std::string(" R") : " " + pass.scale;

        Figures mine;
        Figures peer;
        std::shared_ptr<CVFrame> output;
        // The new frame and the clone of the picture are inside the timed part, so their cost
        // counts for the pipeline.
        Measure(runs, mine, [&] {
            output = CVFrame::Create();
            return pipeline->filter(nullptr, nullptr,
                                    {CVFrame::Create(std::make_shared<cv::Mat>(picture.clone()))}, output);
        });
        const cv::Size made = output->GetMat()->size();
        // Frees the pipeline's result before the peer's memory baseline is read; its size was
        // saved above.
        output.reset();
        cv::Mat peerOutput;
        Measure(runs, peer, [&] { return Peer(host, passes, report, picture, peerOutput); });
        const double mp = static_cast<double>(made.area()) / 1e6;
        std::printf(
            "%s (passes:%s) -> %dx%d (%.1f MP)\n"
            "   pipeline: warm %.2f s = %.2f MP/s (cold %.2f s), peak +%.0f MB\n"
            "   peer:     warm %.2f s = %.2f MP/s (cold %.2f s), peak +%.0f MB\n"
            "   pipeline / peer (warm): %.2f\n",
            name.c_str(), planText.c_str(), made.width, made.height, mp, mine.seconds, mp / mine.seconds,
            mine.cold, mine.peakMB, peer.seconds, mp / peer.seconds, peer.cold, peer.peakMB,
            mine.seconds / peer.seconds);
    }
    CLogSetLogFunc(nullptr);
    return 0;
}
