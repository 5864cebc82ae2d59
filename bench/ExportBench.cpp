// A batch export at 2x on the CPU through both roads of the export engine (fast: group export;
// rendering: preview road and writer thread), against a straight-line run over the same files:
// OpenCV imread, the same model through ONNX Runtime in one call per picture, OpenCV imwrite with
// the same format and quality (PNG at the program's default level 3 unless --level says otherwise).
// Prints pictures/s, output megapixels/s and peak memory per road and
// format, and each figure's ratio to the straight line. Needs an X display (xvfb-run).
//
//   bench_export [--images DIR | --count N --size WxH] [--model PATH] [--format jpeg|png]
//                [--path fast|rendering|both] [--out DIR] [--level 0-9] [--line yes|no]
//                [--free-memory MB] [--cli PATH]
//
// --cli PATH also runs that pixelmend-cli over the same files (a process of its own, its own data
// folder, the shipped models) and prints its start-up before the first picture (to its "start"
// line) and its time per picture against the straight line's, whose model is then the entry the
// command line loads on this processor (the int8 one on a VNNI processor); the straight line's own
// set-up (reading the model, the session) is printed beside it. --path none leaves the engine's
// roads out.
// --line no skips the straight line (one model call over a whole picture needs many gigabytes for a
// panorama): the roads' figures are printed without ratios. --free-memory plans the tiles as if that
// much host memory were free (default: 16 GB). Each road also prints the process's own peak
// (VmHWM), which is what a panorama's export is judged by.

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <onnxruntime_cxx_api.h>

#include <QApplication>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "src/model/effectmodel/VideoStream.h"
#include "src/host/export/ExportPictures.h"
#include "bench/ProcessMeasures.h"
#include "src/inference/imageai/ImageAI.h"
#include "src/inference/imageai/ModelPrecision.h"
#include "src/inference/imageai/PixelLayoutConverters.h"
#include "src/decoders/opencv/OpenCVResource.h"
#include "src/inference/modelmanager/ModelFile.h"
#include "src/inference/modelmanager/ModelInfoJson.h"
#include "src/pipeline/player/PlayerZELQ.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/host/resources/LocalResourceFolder.h"
#include "src/host/resources/PackResource.h"
#include "src/host/resources/ProjectResource.h"
#include "src/foundation/utils/JsonConfigurations.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace {

using bench::ReadBytes;
using bench::StatusMB;
using bench::ResetPeak;
using bench::UsableCpus;

using Clock = std::chrono::steady_clock;

// The model file handed to the inference host, read once.
class BytesModelFile : public ModelFile {
public:
    BytesModelFile(std::string key, std::string name, std::shared_ptr<const std::string> bytes)
        : ModelFile(std::move(key)), name(std::move(name)), bytes(std::move(bytes)) {}
    int getFileCount() override { return 1; }
    std::vector<std::string> getFileNames() override { return {name}; }
    ModelFileData getFileDataAt(int index) override {
        if (index != 0) return {};
        return {reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()};
    }
    ModelFileData getFileData(const std::string& fileName) override {
        return fileName == name ? getFileDataAt(0) : ModelFileData{};
    }

private:
    std::string name;
    std::shared_ptr<const std::string> bytes;
};

class OneModelCatalogue : public ModelInfoJson {
public:
    explicit OneModelCatalogue(const std::string& modelPath)
        : bytes(std::make_shared<const std::string>(ReadBytes(modelPath))) {
        Parse(R"({"arguments": {"options": ["style", "scale"], "style": ["smooth"], "scale": ["x2"]},
                  "models": {"smooth_x2": ["bench_model", "1"]}})");
    }
    std::shared_ptr<ModelFile> requestModel(const std::string& key) override {
        if (key != "smooth_x2") return nullptr;
        return std::make_shared<BytesModelFile>(key, "bench_model.onnx", bytes);
    }

private:
    std::shared_ptr<const std::string> bytes;
};

struct Figures {
    double seconds = 0;
    double setUpSeconds = 0;  // the straight line's model read and session, before its pictures
    double peakMB = 0;
    double processPeakMB = 0;  // VmHWM itself, not its growth
    int pictures = 0;
    double outputMP = 0;
    bool ok = false;
};

// The straight line: read, one model call, write, picture by picture on this thread.
Figures StraightLine(const std::vector<std::string>& files, const std::string& modelPath, int format,
                     int level, const std::string& out) {
    Figures figures;
    const auto setUp = Clock::now();
    const std::string modelBytes = ReadBytes(modelPath);
    Ort::Env environment(ORT_LOGGING_LEVEL_ERROR, "bench-export");
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(UsableCpus());
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    Ort::Session session(environment, modelBytes.data(), modelBytes.size(), options);
    Ort::AllocatorWithDefaultOptions allocator;
    Ort::AllocatedStringPtr inputName = session.GetInputNameAllocated(0, allocator);
    Ort::AllocatedStringPtr outputName = session.GetOutputNameAllocated(0, allocator);
    const char* inputNames[] = {inputName.get()};
    const char* outputNames[] = {outputName.get()};
    Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeCPU);
    ResetPeak();
    const double before = StatusMB("VmRSS");
    const auto start = Clock::now();
    figures.setUpSeconds = std::chrono::duration<double>(start - setUp).count();
    for (size_t i = 0; i < files.size(); ++i) {
        cv::Mat bgr = cv::imread(files[i], cv::IMREAD_COLOR);
        if (bgr.empty()) return figures;
        cv::Mat rgb;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        std::vector<float> input(3 * rgb.total());
        std::vector<float> output(input.size() * 4);
        ConvertHwcToChw(3, static_cast<size_t>(rgb.cols), static_cast<size_t>(rgb.rows), rgb.data,
                        input.data(), 1.0 / 255.0);
        const int64_t inShape[4] = {1, 3, rgb.rows, rgb.cols};
        const int64_t outShape[4] = {1, 3, rgb.rows * 2, rgb.cols * 2};
        Ort::Value in = Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), inShape, 4);
        Ort::Value result =
            Ort::Value::CreateTensor<float>(memory, output.data(), output.size(), outShape, 4);
        session.Run(Ort::RunOptions{nullptr}, inputNames, &in, 1, outputNames, &result, 1);
        cv::Mat enlarged(rgb.rows * 2, rgb.cols * 2, CV_8UC3);
        ConvertChwToHwc(3, static_cast<size_t>(enlarged.cols), static_cast<size_t>(enlarged.rows),
                        output.data(), enlarged.data, 255.0);
        cv::cvtColor(enlarged, enlarged, cv::COLOR_RGB2BGR);
        const std::string path = out + "/line_" + std::to_string(i) + (format == 0 ? ".jpeg" : ".png");
        if (format == 0)
            cv::imwrite(path, enlarged, {cv::IMWRITE_JPEG_QUALITY, 100});
        else
            cv::imwrite(path, enlarged, {cv::IMWRITE_PNG_COMPRESSION, level});
        figures.outputMP += enlarged.total() / 1e6;
        ++figures.pictures;
    }
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.processPeakMB = StatusMB("VmHWM");
    figures.peakMB = figures.processPeakMB - before;
    figures.ok = true;
    return figures;
}

Figures ExportRun(IPlayerZELQ* player, const std::vector<std::string>& files, bool fast, int format,
                  int level, const std::string& out, int64_t freeMB) {
    Figures figures;
    auto folder = std::make_shared<LocalResourceFolder>(0, "");
    folder->SetTitle("batch", false);
    for (const auto& file : files) {
        auto resource = std::make_shared<OpenCVResource>();
        if (!resource->Load(file)) return figures;
        folder->Append(std::make_shared<ProjectResource>(std::make_shared<PackResource>(resource), ""));
        const auto stream = resource->GetVideoStream();
        figures.outputMP += 4.0 * stream->width * stream->height / 1e6;
    }
    ExportPictures engine;
    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false;
    PictureOutputError code = NoError;
    engine.setFinshCallback([&](const PictureOutputError& result) {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        code = result;
        condition.notify_all();
    });
    engine.setModelDownloadCallback([](std::vector<ModelKey>) { return true; });
    engine.setPlayer(player);
    engine.setOutputPath(out);
    engine.setGpuIndex(-1);
    DeviceMemoryInfo memory;
    memory.hostTotal = freeMB << 20;
    engine.setMemory(memory);
    engine.setStyle("smooth");
    engine.setTargetScaleRatio(SRSScale::FromRatio(2));
    engine.setBlocks(std::make_shared<ExportPictures::BlockList>());
    engine.setFormat(format);
    engine.setCompress(level);
    engine.setFastExport(fast);
    engine.setResources({folder});
    ResetPeak();
    const double before = StatusMB("VmRSS");
    const auto start = Clock::now();
    if (!engine.start()) return figures;
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!condition.wait_for(lock, std::chrono::minutes(30), [&] { return finished; })) return figures;
    }
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.processPeakMB = StatusMB("VmHWM");
    figures.peakMB = figures.processPeakMB - before;
    figures.pictures = static_cast<int>(files.size());
    figures.ok = code == NoError;
    return figures;
}

// pixelmend-cli over the files in a process of its own: seconds from its start to its "start" line
// (set up: Qt, OpenGL, the runtime, the models' catalogue) and from there to its last picture.
struct CliFigures {
    double startUp = 0;
    double pictures = 0;
    double whole = 0;
    int done = 0;
    bool ok = false;
};

CliFigures CliRun(const std::string& cli, const std::vector<std::string>& files, int format, int level,
                  const std::filesystem::path& work) {
    CliFigures figures;
    const auto quoted = [](const std::string& text) {
        std::string result = "'";
        for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return result + "'";
    };
    std::string command = "env PIXELMEND_DATA_DIR=" + quoted((work / "cli-data").string()) +
                          " DISPLAY= " + quoted(cli) + " enhance --json --scale 2 --style smooth -o " +
                          quoted((work / "cli-out").string());
    if (format == 0) {
        command += " --format jpg --quality 100";
    } else {
        command += " --format png --compression ";
        command += std::to_string(level);
    }
    for (const auto& file : files) {
        command += ' ';
        command += quoted(file);
    }
    command += " 2>/dev/null";
    const auto spawned = Clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return figures;
    Clock::time_point started{}, last{};
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::string line(buffer);
        if (line.find("\"event\":\"start\"") != std::string::npos) started = Clock::now();
        if (line.find("\"event\":\"done\"") != std::string::npos) {
            last = Clock::now();
            ++figures.done;
        }
    }
    const int status = ::pclose(pipe);
    figures.whole = std::chrono::duration<double>(Clock::now() - spawned).count();
    if (status != 0 || started == Clock::time_point{} || figures.done != static_cast<int>(files.size()))
        return figures;
    figures.startUp = std::chrono::duration<double>(started - spawned).count();
    figures.pictures = std::chrono::duration<double>(last - started).count();
    figures.ok = true;
    return figures;
}

void Print(const char* name, const Figures& figures, const Figures& line) {
    const double rate = figures.pictures / figures.seconds;
    const double mp = figures.outputMP / figures.seconds;
    if (!line.ok) {
        std::printf("%-22s %8.2f pictures/s  %8.2f MP/s  peak +%7.1f MB (process peak %7.1f MB)\n", name,
                    rate, mp, figures.peakMB, figures.processPeakMB);
        return;
    }
    const double lineRate = line.pictures / line.seconds;
    const double lineMp = line.outputMP / line.seconds;
    std::printf("%-22s %8.2f pictures/s (x%.2f)  %8.2f MP/s (x%.2f)  peak +%7.1f MB (x%.2f)\n", name, rate,
                rate / lineRate, mp, mp / lineMp, figures.peakMB,
                line.peakMB > 0 ? figures.peakMB / line.peakMB : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    // ONNX Runtime's telemetry would leave an empty mat-debug-<pid>.log in the temporary folder.
    ::setenv("ORT_DISABLE_TELEMETRY", "1", 0);
    // The preview thread's screens are widgets.
    QApplication application(argc, argv);
    std::string images, model = std::string(PM_BENCH_SHIPPED_DIR) + "/sr_x2.onnx", out, path = "both";
    std::string formatText = "jpeg", lineText = "yes", cli;
    int64_t freeMB = 16 * 1024;
    int count = 12, width = 1280, height = 720;
    // The program's default PNG level (the ExpLeven setting).
    int level = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--images")
            images = value;
        else if (option == "--count")
            count = std::stoi(value);
        else if (option == "--size")
            std::sscanf(value.c_str(), "%dx%d", &width, &height);
        else if (option == "--model")
            model = value;
        else if (option == "--format")
            formatText = value;
        else if (option == "--path")
            path = value;
        else if (option == "--out")
            out = value;
        else if (option == "--level")
            level = std::stoi(value);
        else if (option == "--line")
            lineText = value;
        else if (option == "--free-memory")
            freeMB = std::stoll(value);
        else if (option == "--cli")
            cli = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    const int format = formatText == "png" ? 1 : 0;
    const bool keep = !out.empty();
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "pm_bench_export";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work / "cache");
    if (out.empty()) out = (work / "out").string();
    std::filesystem::create_directories(out);

    std::vector<std::string> files;
    if (!images.empty()) {
        for (const auto& item : std::filesystem::directory_iterator(images))
            files.push_back(item.path().string());
        std::sort(files.begin(), files.end());
    } else {
        for (int i = 0; i < count; ++i) {
            cv::Mat picture(height, width, CV_8UC3);
            cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(255));
            cv::GaussianBlur(picture, picture, cv::Size(0, 0), 3.0);
            cv::circle(picture, cv::Point(width / 2, height / 2), height / 3,
                       cv::Scalar(30 * i % 255, 90, 200), cv::FILLED);
            const std::string file = (work / ("picture_" + std::to_string(i) + ".jpg")).string();
            cv::imwrite(file, picture, {cv::IMWRITE_JPEG_QUALITY, 95});
            files.push_back(file);
        }
    }

    // The engine's settings, its raw cache and its inference host, as the program sets them up.
    auto settings = CJsonConfigurations::Create();
    settings->Load((work / "config.json").string());
    settings->SetString("STORAGED_IMAGE_PATH", (work / "cache").string());
    static PluginHostInterface table;
    table.major = 1;
    table.host = settings.get();
    table.InvokeService = [](const char* name, void* param, void* hostObject) -> int32_t {
        if (std::string(name) != "GetConfiguration") return -1;
        *static_cast<void**>(param) = hostObject;
        return 0;
    };
    SetMediaHostInterface(&table);
    auto& host = dynamic_cast<ImageAI&>(ImageAI::Instance());
    host.LoadInferenceLibraries({0});
    host.InitModels(
        {{"super_resolution", {"super_resolution", 0, std::make_shared<OneModelCatalogue>(model)}}});
    GLInfo info;
    if (!InitPlayerDevices(info)) {
        std::fprintf(stderr, "no OpenGL 3.3 (run under xvfb-run)\n");
        return 1;
    }
    std::unique_ptr<IPlayerZELQ> player(CreatePlayerZELQ(nullptr, nullptr, nullptr, nullptr, nullptr));

    if (!cli.empty()) {
        // The peer runs the entry the command line loads here.
        const ModelPrecision precision(ModelPrecision::ThisProcessor(), false);
        const std::string int8 = std::string(PM_BENCH_SHIPPED_DIR) + "/sr_x2_int8.onnx";
        model =
            std::string(PM_BENCH_SHIPPED_DIR) +
            (precision.PrefersInt8("sr_x2") && std::filesystem::exists(int8) ? "/sr_x2_int8.onnx" : "/sr_x2.onnx");
    }
    std::printf("bench_export: %zu pictures, %s (PNG level %d), model %s, %d usable CPUs\n", files.size(),
                formatText.c_str(), level, model.c_str(), UsableCpus());
    Figures line;
    if (lineText != "no") {
        line = StraightLine(files, model, format, level, out);
        if (!line.ok) {
            std::fprintf(stderr, "straight-line run failed\n");
            return 1;
        }
        Print("straight line", line, line);
        std::printf("straight line set-up (model read, session) %.3f s\n", line.setUpSeconds);
    }
    if (!cli.empty()) {
        const CliFigures run = CliRun(cli, files, format, level, work);
        if (!run.ok) {
            std::fprintf(stderr, "pixelmend-cli failed (%d of %zu pictures)\n", run.done, files.size());
            return 1;
        }
        const double perPicture = run.pictures / static_cast<double>(files.size());
        std::printf("pixelmend-cli          start-up before the first picture %.3f s, %.3f s a picture",
                    run.startUp, perPicture);
        if (line.ok) {
            const double linePicture = line.seconds / line.pictures;
            std::printf(
                " (x%.2f the straight line's %.3f s); whole run %.2f s (x%.2f the straight line with its "
                "set-up)",
                perPicture / linePicture, linePicture, run.whole,
                run.whole / (line.seconds + line.setUpSeconds));
        }
        std::printf("\n");
    }
    for (bool fast : {true, false}) {
        if (path == "none" || (fast && path == "rendering") || (!fast && path == "fast")) continue;
        const std::string folder = out + (fast ? "/fast" : "/rendering");
        std::filesystem::create_directories(folder);
        const Figures figures = ExportRun(player.get(), files, fast, format, level, folder, freeMB);
        if (!figures.ok) {
            std::fprintf(stderr, "%s export failed\n", fast ? "fast" : "rendering");
            return 1;
        }
        Print(fast ? "export, fast path" : "export, rendering path", figures, line);
    }
    player.reset();
    if (!keep) std::filesystem::remove_all(work);
    return 0;
}
