// Prints the peak memory of one run of an image model on the CPU per tile edge, the figures the
// tile-size tables are written from. Each edge runs in a child process of its own, so that the
// runtime's pools of one edge never count for the next; the session is set up like the inference
// engine's (full graph optimisation, every usable CPU, idle threads sleeping, no memory pattern). The memory figure is
// the rise of the resident high-water mark over session creation and two runs, the caller's float
// planes of input and output included (the tiled pass holds those besides the runtime). A model
// whose output keeps the input grid with 3 x SCALE^2 channels (the enlargement still packed in
// depth, as the tiled pass runs the shipped models) is run with that output shape; the output's
// channel count is read from the model. With --runs N the median time of the runs after the first
// is printed too, per run and per input pixel.
//
//   model_memory [--runs N] MODEL.onnx SCALE [EDGE...]     (default edges 128 to 1024 in steps of 64)

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <onnxruntime_cxx_api.h>

namespace {

double StatusMB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stod(line.substr(length + 1)) / 1024.0;
    }
    return 0.0;
}

int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return 1;
}

struct EdgeFigures {
    double peakMB = -1.0;
    double medianSeconds = 0.0;
};

// The output's channel count as the model declares it; 3 when it is open or not given.
int64_t OutputChannels(Ort::Session& session) {
    Ort::TypeInfo info = session.GetOutputTypeInfo(0);
    const std::vector<int64_t> shape = info.GetTensorTypeAndShapeInfo().GetShape();
    return shape.size() == 4 && shape[1] > 0 ? shape[1] : 3;
}

// The runtime's peak for one edge in megabytes (negative on failure) and the median run time.
EdgeFigures MeasureEdge(const std::string& bytes, int scale, int edge, int runs) {
    EdgeFigures figures;
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    const double before = StatusMB("VmRSS");
    try {
        Ort::Env environment(ORT_LOGGING_LEVEL_ERROR, "model-memory");
        Ort::SessionOptions options;
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        options.SetIntraOpNumThreads(UsableCpus());
        options.AddConfigEntry("session.intra_op.allow_spinning", "0");
        options.DisableMemPattern();
        Ort::Session session(environment, bytes.data(), bytes.size(), options);
        Ort::AllocatorWithDefaultOptions allocator;
        Ort::AllocatedStringPtr inputName = session.GetInputNameAllocated(0, allocator);
        Ort::AllocatedStringPtr outputName = session.GetOutputNameAllocated(0, allocator);
        const char* inputNames[] = {inputName.get()};
        const char* outputNames[] = {outputName.get()};
        const size_t plane = static_cast<size_t>(edge) * static_cast<size_t>(edge);
        std::vector<float> input(3 * plane, 0.5f);
        std::vector<float> output(3 * plane * static_cast<size_t>(scale * scale));
        const int64_t inShape[4] = {1, 3, edge, edge};
        // 3 channels at SCALE times the edge, or 3 x SCALE^2 channels on the input's grid.
        const int64_t channels = OutputChannels(session);
        const int64_t outEdge = channels == 3 ? static_cast<int64_t>(edge) * scale : edge;
        if (channels != 3 && channels != 3LL * scale * scale) {
            std::fprintf(stderr, "edge %d: %lld output channels fit neither layout of scale %d\n", edge,
                         static_cast<long long>(channels), scale);
            return figures;
        }
        const int64_t outShape[4] = {1, channels, outEdge, outEdge};
        Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeCPU);
        std::vector<double> seconds;
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            Ort::Value in = Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), inShape, 4);
            Ort::Value out =
                Ort::Value::CreateTensor<float>(memory, output.data(), output.size(), outShape, 4);
            session.Run(Ort::RunOptions{nullptr}, inputNames, &in, 1, outputNames, &out, 1);
            if (run > 0)
                seconds.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        if (!seconds.empty()) {
            std::sort(seconds.begin(), seconds.end());
            figures.medianSeconds = seconds[seconds.size() / 2];
        }
    } catch (const Ort::Exception& error) {
        std::fprintf(stderr, "edge %d: %s\n", edge, error.what());
        return figures;
    }
    figures.peakMB = StatusMB("VmHWM") - before;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    // ONNX Runtime's telemetry would leave an empty mat-debug-<pid>.log in the temporary folder.
    ::setenv("ORT_DISABLE_TELEMETRY", "1", 0);
    const bool help = argc >= 2 && std::strcmp(argv[1], "--help") == 0;
    int runs = 2;
    if (!help && argc >= 3 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(2, std::atoi(argv[2]));
        argv += 2;
        argc -= 2;
    }
    if (argc < 3 || help) {
        std::fprintf(help ? stdout : stderr,
                     "usage: %s [--runs N] MODEL.onnx SCALE [EDGE...]\n"
                     "Peak memory of one CPU run per square tile edge (each in its own process); with\n"
                     "--runs, N runs and the median time of all but the first.\n",
                     argv[0]);
        return help ? 0 : 2;
    }
    std::ifstream stream(argv[1], std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    const std::string bytes = content.str();
    const int scale = std::atoi(argv[2]);
    if (bytes.empty() || scale < 1) {
        std::fprintf(stderr, "cannot read %s or bad scale %s\n", argv[1], argv[2]);
        return 2;
    }
    std::vector<int> edges;
    for (int i = 3; i < argc; ++i) edges.push_back(std::atoi(argv[i]));
    if (edges.empty()) {
        for (int edge = 128; edge <= 1024; edge += 64) edges.push_back(edge);
    }
    std::printf("model %s, scale %d, %d threads, %d runs\nedge  peak MB  bytes per input pixel  median ms  "
                "us per input pixel\n",
                argv[1], scale, UsableCpus(), runs);
    for (int edge : edges) {
        if (edge < 8) continue;
        int pipe[2];
        if (::pipe(pipe) != 0) return 1;
        const pid_t child = fork();
        if (child == 0) {
            ::close(pipe[0]);
            const EdgeFigures measured = MeasureEdge(bytes, scale, edge, runs);
            const ssize_t written = ::write(pipe[1], &measured, sizeof(measured));
            _exit(written == static_cast<ssize_t>(sizeof(measured)) ? 0 : 1);
        }
        ::close(pipe[1]);
        EdgeFigures figures;
        const ssize_t got = ::read(pipe[0], &figures, sizeof(figures));
        ::close(pipe[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (got != static_cast<ssize_t>(sizeof(figures)) || figures.peakMB < 0) {
            std::printf("%4d  failed\n", edge);
            continue;
        }
        const double pixels = static_cast<double>(edge) * edge;
        std::printf("%4d  %7.0f  %21.0f  %9.1f  %.3f\n", edge, figures.peakMB, figures.peakMB * 1048576.0 / pixels,
                    figures.medianSeconds * 1000.0, figures.medianSeconds * 1e6 / pixels);
    }
    return 0;
}
