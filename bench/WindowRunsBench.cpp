// Times ONNX Runtime alone on the model runs of a window plan, under the session settings the tiled
// pass could use, against other plans and one call over the whole picture: which share of the pass's
// distance to one call is the runtime's (its threads, spinning, arena plan, run size) and which the
// pass's own. No conversion, no blend: each case's "pass" is its model runs over random input planes.
//
//   bench_window_runs --model M.onnx --scale N [--rounds R] --case LABEL=WxHxCOUNT[,option...] ...
//
// Options of a case: at-once=K (K callers share the runs, each on its own thread), sessions=S (the
// callers spread over S sessions; default one session for all), threads=T (intra-op threads of each
// session; default every usable CPU), spin=off|on|MICROSECONDS (workers' spinning, always stopped when
// a run returns; default off, as the engine), pattern (the runtime's memory pattern; default off, as
// the engine). One call as the super-resolution bench's baseline: `call=1920x1080x1,spin=on,pattern`.
// Every case runs two warm-up passes, then each round runs every case once in the order given; the
// program prints the median, fastest and slowest pass, the time per model pixel, the median of the
// first run of a pass against the others (one caller only), and the load average before and after.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <onnxruntime_cxx_api.h>

#include "bench/BenchSupport.h"
#include "bench/ProcessMeasures.h"

namespace {

struct Case {
    std::string label;
    int width = 0;
    int height = 0;
    int count = 0;
    int atOnce = 1;
    int sessionCount = 1;
    int threads = 0;
    std::string spin = "off";
    bool pattern = false;
    std::vector<std::unique_ptr<Ort::Session>> sessions;
    std::vector<std::vector<float>> inputs;   // one set of planes per caller
    std::vector<std::vector<float>> outputs;  // likewise
    std::vector<double> passes;
    std::vector<double> firstRuns;
    std::vector<double> laterRuns;
};

// "LABEL=WxHxCOUNT[,option...]"; false with a message for anything else.
bool ParseCase(const std::string& text, int cpus, Case& c) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    c.label = text.substr(0, equals);
    std::stringstream rest(text.substr(equals + 1));
    std::string item;
    std::getline(rest, item, ',');
    if (std::sscanf(item.c_str(), "%dx%dx%d", &c.width, &c.height, &c.count) != 3 || c.width < 1 ||
        c.height < 1 || c.count < 1)
        return false;
    c.threads = cpus;
    while (std::getline(rest, item, ',')) {
        const size_t at = item.find('=');
        const std::string key = item.substr(0, at);
        const std::string value = at == std::string::npos ? "" : item.substr(at + 1);
        if (key == "at-once") {
            c.atOnce = std::atoi(value.c_str());
        } else if (key == "sessions") {
            c.sessionCount = std::atoi(value.c_str());
        } else if (key == "threads") {
            c.threads = std::atoi(value.c_str());
        } else if (key == "spin" && !value.empty()) {
            c.spin = value;
        } else if (key == "pattern") {
            c.pattern = true;
        } else {
            return false;
        }
    }
    return c.atOnce >= 1 && c.sessionCount >= 1 && c.sessionCount <= c.atOnce && c.threads >= 1;
}

std::unique_ptr<Ort::Session> MakeSession(Ort::Env& environment, const std::string& bytes, const Case& c) {
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(c.threads);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    options.AddConfigEntry("session.intra_op.allow_spinning", c.spin == "off" ? "0" : "1");
    if (c.spin != "off" && c.spin != "on")
        options.AddConfigEntry("session.intra_op.spin_duration_us", c.spin.c_str());
    options.AddConfigEntry("session.force_spinning_stop", "1");
    if (!c.pattern) options.DisableMemPattern();
    return std::make_unique<Ort::Session>(environment, bytes.data(), bytes.size(), options);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("ORT_DISABLE_TELEMETRY", "1", 0);
    std::string modelPath;
    int scale = 0;
    int rounds = 6;
    std::vector<std::string> caseTexts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--model" && hasValue) {
            modelPath = argv[++i];
        } else if (arg == "--scale" && hasValue) {
            scale = std::atoi(argv[++i]);
        } else if (arg == "--rounds" && hasValue) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--case" && hasValue) {
            caseTexts.push_back(argv[++i]);
        } else {
            std::fprintf(
                stderr,
                "usage: bench_window_runs --model M.onnx --scale N [--rounds R] "
                "--case LABEL=WxHxCOUNT[,at-once=K][,sessions=S][,threads=T][,spin=off|on|US][,pattern] "
                "...\n");
            return arg == "--help" ? 0 : 2;
        }
    }
    const std::string bytes = bench::ReadBytes(modelPath);
    if (bytes.empty() || scale < 1 || caseTexts.empty()) {
        std::fprintf(stderr, "needs a readable --model, --scale and at least one --case\n");
        return 2;
    }
    const int cpus = bench::UsableCpus();
    std::vector<Case> cases(caseTexts.size());
    for (size_t i = 0; i < caseTexts.size(); ++i) {
        if (!ParseCase(caseTexts[i], cpus, cases[i])) {
            std::fprintf(stderr, "unusable --case %s\n", caseTexts[i].c_str());
            return 2;
        }
    }

    Ort::Env environment(ORT_LOGGING_LEVEL_ERROR, "bench-window-runs");
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(0.0f, 1.0f);
    try {
        for (Case& c : cases) {
            for (int s = 0; s < c.sessionCount; ++s) c.sessions.push_back(MakeSession(environment, bytes, c));
            const size_t values = 3 * static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
            for (int k = 0; k < c.atOnce; ++k) {
                std::vector<float> planes(values);
                for (float& value : planes) value = sample(random);
                c.inputs.push_back(std::move(planes));
                c.outputs.emplace_back(values * static_cast<size_t>(scale) * static_cast<size_t>(scale));
            }
        }
    } catch (const Ort::Exception& error) {
        std::fprintf(stderr, "session: %s\n", error.what());
        return 1;
    }
    Ort::AllocatorWithDefaultOptions allocator;
    Ort::AllocatedStringPtr inputName = cases.front().sessions.front()->GetInputNameAllocated(0, allocator);
    Ort::AllocatedStringPtr outputName = cases.front().sessions.front()->GetOutputNameAllocated(0, allocator);
    const char* inputNames[] = {inputName.get()};
    const char* outputNames[] = {outputName.get()};
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeCPU);

    // One run of caller k of a case, into that caller's planes.
    auto runOnce = [&](Case& c, int k) {
        const int64_t inShape[4] = {1, 3, c.height, c.width};
        const int64_t outShape[4] = {1, 3, static_cast<int64_t>(c.height) * scale,
                                     static_cast<int64_t>(c.width) * scale};
        std::vector<float>& in = c.inputs[static_cast<size_t>(k)];
        std::vector<float>& out = c.outputs[static_cast<size_t>(k)];
        Ort::Value input = Ort::Value::CreateTensor<float>(memory, in.data(), in.size(), inShape, 4);
        Ort::Value output = Ort::Value::CreateTensor<float>(memory, out.data(), out.size(), outShape, 4);
        c.sessions[static_cast<size_t>(k % c.sessionCount)]->Run(Ort::RunOptions{nullptr}, inputNames, &input,
                                                                 1, outputNames, &output, 1);
    };
    // A pass: the case's runs, one after another, or shared out among its callers.
    auto pass = [&](Case& c, bool record) {
        const bench::Clock::time_point start = bench::Clock::now();
        if (c.atOnce == 1) {
            for (int run = 0; run < c.count; ++run) {
                const bench::Clock::time_point runStart = bench::Clock::now();
                runOnce(c, 0);
                if (record) (run == 0 ? c.firstRuns : c.laterRuns).push_back(bench::MsSince(runStart));
            }
        } else {
            std::vector<std::thread> callers;
            for (int k = 0; k < c.atOnce; ++k) {
                callers.emplace_back([&, k] {
                    for (int run = k; run < c.count; run += c.atOnce) runOnce(c, k);
                });
            }
            for (std::thread& caller : callers) caller.join();
        }
        if (record) c.passes.push_back(bench::SecondsSince(start));
    };

    const std::string loadBefore = bench::LoadAverage();
    try {
        for (Case& c : cases) {
            pass(c, false);
            pass(c, false);
        }
        for (int round = 0; round < rounds; ++round) {
            for (Case& c : cases) pass(c, true);
        }
    } catch (const Ort::Exception& error) {
        std::fprintf(stderr, "run: %s\n", error.what());
        return 1;
    }
    std::printf("%s x%d, %d usable CPUs, %d rounds; load average before %s, after %s\n", modelPath.c_str(),
                scale, cpus, rounds, loadBefore.c_str(), bench::LoadAverage().c_str());
    for (const Case& c : cases) {
        const double median = bench::Median(c.passes);
        const double pixels = static_cast<double>(c.width) * c.height * c.count;
        std::printf(
            "%-14s %d x %dx%d, %d at once on %d session(s) of %d threads, spin %s, %s: pass %.3f s "
            "(%.3f-%.3f), %.1f ns a model pixel",
            c.label.c_str(), c.count, c.width, c.height, c.atOnce, c.sessionCount, c.threads, c.spin.c_str(),
            c.pattern ? "memory pattern" : "no memory pattern", median,
            *std::min_element(c.passes.begin(), c.passes.end()),
            *std::max_element(c.passes.begin(), c.passes.end()), median / pixels * 1e9);
        if (!c.laterRuns.empty())
            std::printf("; first run %.0f ms, later runs %.0f ms", bench::Median(c.firstRuns),
                        bench::Median(c.laterRuns));
        std::printf("\n");
    }
    return 0;
}
