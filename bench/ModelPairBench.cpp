// Compares two ONNX files of the same graph (a network and its retrained twin) on the same pixels,
// in alternation, so that both meet the same load: one thread's CPU time per call, which a busy
// machine hardly moves, and the wall time of one call on every usable CPU, which it moves a lot.
// Each file runs with ONNX Runtime's denormals kept and flushed to zero
// ("session.set_denormal_as_zero"); the program prints the medians, the ratio of the second file
// to the first, and how far flushing moves each file's output (in 8-bit levels).
//
//   bench_model_pair --first A.onnx --second B.onnx --scale N [--image PHOTO] [--size WxH] [--rounds R]
//
// The picture is the photograph (default: a validation photograph of the tree) mirrored out to the
// size (default 960x540), RGB in [0, 1], planes in as the program's sessions take them. Every round
// runs each of the four cases once per measure, in an order that turns round by round; the first
// round is a warm-up and is not counted. The load average is printed before and after.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <onnxruntime_cxx_api.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchSupport.h"
#include "bench/ProcessMeasures.h"

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One file under one denormal setting: a single-thread session (its one thread is the caller's,
// so the caller's CPU time is the call's) and an all-core one.
struct Case {
    std::string label;
    bool flush = false;
    std::unique_ptr<Ort::Session> single;
    std::unique_ptr<Ort::Session> allCores;
    std::vector<double> cpuSeconds;
    std::vector<double> wallSeconds;
    std::vector<float> output;
};

std::unique_ptr<Ort::Session> MakeSession(Ort::Env& environment, const std::string& bytes, int threads,
                                          bool flush) {
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(threads);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    if (flush) options.AddConfigEntry("session.set_denormal_as_zero", "1");
    return std::make_unique<Ort::Session>(environment, bytes.data(), bytes.size(), options);
}

}  // namespace

int main(int argc, char** argv) {
    std::string first;
    std::string second;
    std::string photoPath = PM_BENCH_PHOTO;
    int scale = 0;
    int width = 960;
    int height = 540;
    int rounds = 6;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--first" && hasValue) {
            first = argv[++i];
        } else if (arg == "--second" && hasValue) {
            second = argv[++i];
        } else if (arg == "--scale" && hasValue) {
            scale = std::atoi(argv[++i]);
        } else if (arg == "--image" && hasValue) {
            photoPath = argv[++i];
        } else if (arg == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 8 || height < 8) {
                std::fprintf(stderr, "--size needs WxH\n");
                return 2;
            }
        } else if (arg == "--rounds" && hasValue) {
            rounds = std::max(2, std::atoi(argv[++i]));
        } else {
            const bool help = arg == "--help" || arg == "-h";
            std::fprintf(
                help ? stdout : stderr,
                "usage: %s --first A.onnx --second B.onnx --scale N [--image PHOTO] [--size WxH] "
                "[--rounds R]\n"
                "Times two files of one graph in alternation: one thread's CPU time per call and one\n"
                "all-core call, with denormals kept and flushed to zero; prints medians and ratios.\n",
                argv[0]);
            return help ? 0 : 2;
        }
    }
    if (first.empty() || second.empty() || scale < 1) {
        std::fprintf(stderr, "--first, --second and --scale are needed\n");
        return 2;
    }
    cv::Mat bgr = cv::imread(photoPath, cv::IMREAD_COLOR);
    if (bgr.empty()) {
        std::fprintf(stderr, "cannot read %s\n", photoPath.c_str());
        return 1;
    }
    // Mirrored copies keep a photograph's statistics at any size (an enlargement would smooth it).
    while (bgr.cols < width || bgr.rows < height)
        cv::copyMakeBorder(bgr, bgr, 0, std::max(0, std::min(bgr.rows, height - bgr.rows)), 0,
                           std::max(0, std::min(bgr.cols, width - bgr.cols)), cv::BORDER_REFLECT);
    cv::Mat rgb;
    cv::cvtColor(bgr(cv::Rect(0, 0, width, height)), rgb, cv::COLOR_BGR2RGB);
    const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<float> input(3 * plane);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                input[c * plane + static_cast<size_t>(y) * width + x] = rgb.at<cv::Vec3b>(y, x)[c] / 255.0f;

    Ort::Env environment(ORT_LOGGING_LEVEL_ERROR, "bench-model-pair");
    const int cores = bench::UsableCpus();
    std::vector<Case> cases;
    for (const std::string& path : {first, second}) {
        const std::string bytes = bench::ReadBytes(path);
        if (bytes.empty()) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        for (const bool flush : {false, true}) {
            Case each;
            each.label = path + (flush ? " (denormals as zero)" : "");
            each.flush = flush;
            each.single = MakeSession(environment, bytes, 1, flush);
            each.allCores = MakeSession(environment, bytes, cores, flush);
            cases.push_back(std::move(each));
        }
    }
    Ort::AllocatorWithDefaultOptions allocator;
    const Ort::AllocatedStringPtr inputName = cases[0].single->GetInputNameAllocated(0, allocator);
    const Ort::AllocatedStringPtr outputName = cases[0].single->GetOutputNameAllocated(0, allocator);
    const char* inputNames[] = {inputName.get()};
    const char* outputNames[] = {outputName.get()};
    const int64_t inShape[4] = {1, 3, height, width};
    const int64_t outShape[4] = {1, 3, static_cast<int64_t>(height) * scale,
                                 static_cast<int64_t>(width) * scale};
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeCPU);
    auto run = [&](Ort::Session& session, std::vector<float>& output) {
        output.assign(input.size() * static_cast<size_t>(scale * scale), 0.0f);
        Ort::Value in = Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), inShape, 4);
        Ort::Value out = Ort::Value::CreateTensor<float>(memory, output.data(), output.size(), outShape, 4);
        session.Run(Ort::RunOptions{nullptr}, inputNames, &in, 1, outputNames, &out, 1);
    };

    std::printf("%dx%d from %s, x%d, %d rounds (the first a warm-up), all-core sessions on %d CPUs\n", width,
                height, photoPath.c_str(), scale, rounds, cores);
    std::printf("load average before %s\n", bench::LoadAverage().c_str());
    try {
        // The one-thread calls of a round come first, then the all-core ones; the order of the
        // cases turns round by round, so that no case always follows the same one (an all-core
        // session's threads spin on for a while after its call, beside whatever runs next).
        for (int round = 0; round < rounds; ++round) {
            const size_t count = cases.size();
            for (size_t k = 0; k < count; ++k) {
                Case& each = cases[(k + static_cast<size_t>(round)) % count];
                const double start = ThreadCpuSeconds();
                run(*each.single, each.output);
                if (round > 0) each.cpuSeconds.push_back(ThreadCpuSeconds() - start);
            }
            for (size_t k = 0; k < count; ++k) {
                Case& each = cases[(k + static_cast<size_t>(round)) % count];
                const auto start = bench::Clock::now();
                run(*each.allCores, each.output);
                if (round > 0) each.wallSeconds.push_back(bench::SecondsSince(start));
            }
        }
    } catch (const Ort::Exception& error) {
        std::fprintf(stderr, "run failed: %s\n", error.what());
        return 1;
    }
    std::printf("load average after  %s\n", bench::LoadAverage().c_str());

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& each = cases[i];
        std::printf("%-60s one thread %.3f s CPU, all cores %.3f s", each.label.c_str(),
                    bench::Median(each.cpuSeconds), bench::Median(each.wallSeconds));
        if (each.flush) {
            // The kept-denormal case of the same file comes just before.
            const std::vector<float>& kept = cases[i - 1].output;
            double largest = 0.0;
            for (size_t k = 0; k < kept.size(); ++k)
                largest = std::max(largest, static_cast<double>(std::fabs(each.output[k] - kept[k])));
            std::printf(", output moved by at most %.4f of an 8-bit level", largest * 255.0);
        }
        std::printf("\n");
    }
    for (const bool flush : {false, true}) {
        const Case& a = cases[flush ? 1 : 0];
        const Case& b = cases[flush ? 3 : 2];
        std::printf("second / first%s: one thread %.2f, all cores %.2f\n",
                    flush ? " (denormals as zero)" : "",
                    bench::Median(b.cpuSeconds) / bench::Median(a.cpuSeconds),
                    bench::Median(b.wallSeconds) / bench::Median(a.wallSeconds));
    }
    return 0;
}
