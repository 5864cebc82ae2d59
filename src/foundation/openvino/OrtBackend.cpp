#include "src/foundation/openvino/OrtBackend.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "src/foundation/openvino/Exception.h"

namespace ov::ort {

std::shared_ptr<Ort::Env> Environment() {
    // ONNX Runtime allows one environment per process; every core of this layer shares it.
    static std::mutex mutex;
    static std::weak_ptr<Ort::Env> shared;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<Ort::Env> env = shared.lock();
    if (!env) {
        // The runtime's telemetry layer would leave an empty mat-debug-<pid>.log in the temporary
        // folder; its switch is read when the environment is made. A value already set stays.
        ::setenv("ORT_DISABLE_TELEMETRY", "1", 0);
        try {
            env = std::make_shared<Ort::Env>(ORT_LOGGING_LEVEL_ERROR, "openvino-layer");
        } catch (const Ort::Exception& error) {
            throw Exception(error.what());
        }
        shared = env;
    }
    return env;
}

std::shared_ptr<Ort::Session> CreateSession(const std::string& bytes,
                                            const std::map<std::string, int64_t>& fixed, bool optimiseAll,
                                            int threads) {
    std::shared_ptr<Ort::Env> env = Environment();
    try {
        Ort::SessionOptions options;
        options.SetGraphOptimizationLevel(optimiseAll ? GraphOptimizationLevel::ORT_ENABLE_ALL
                                                      : GraphOptimizationLevel::ORT_ENABLE_BASIC);
        options.SetIntraOpNumThreads(threads > 0 ? threads : AvailableCpuCount());
        // Spinning workers would take the cores from the conversions between runs.
        options.AddConfigEntry("session.intra_op.allow_spinning", "0");
        // A memory pattern would keep a block per input shape besides the arena's blocks of the
        // first run; runs of one shape then take twice their memory.
        options.DisableMemPattern();
        for (const auto& [name, length] : fixed) options.AddFreeDimensionOverrideByName(name.c_str(), length);
        auto session = std::make_shared<Ort::Session>(*env, bytes.data(), bytes.size(), options);
        // The session needs the environment for its whole life.
        return std::shared_ptr<Ort::Session>(session.get(), [session, env](Ort::Session*) mutable {
            session.reset();
            env.reset();
        });
    } catch (const Ort::Exception& error) {
        throw Exception(error.what());
    }
}

int AvailableCpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::vector<PortInfo> ReadPorts(Ort::Session& session, bool inputs) {
    try {
        Ort::AllocatorWithDefaultOptions allocator;
        const size_t count = inputs ? session.GetInputCount() : session.GetOutputCount();
        std::vector<PortInfo> ports(count);
        for (size_t i = 0; i < count; ++i) {
            Ort::AllocatedStringPtr name = inputs ? session.GetInputNameAllocated(i, allocator)
                                                  : session.GetOutputNameAllocated(i, allocator);
            ports[i].name = name.get();
            Ort::TypeInfo type = inputs ? session.GetInputTypeInfo(i) : session.GetOutputTypeInfo(i);
            if (type.GetONNXType() != ONNX_TYPE_TENSOR) continue;
            auto tensor = type.GetTensorTypeAndShapeInfo();
            for (int64_t length : tensor.GetShape()) ports[i].shape.emplace_back(length);
            std::vector<const char*> symbols(tensor.GetDimensionsCount(), nullptr);
            tensor.GetSymbolicDimensions(symbols.data(), symbols.size());
            for (const char* symbol : symbols) ports[i].dimensionNames.emplace_back(symbol ? symbol : "");
        }
        return ports;
    } catch (const Ort::Exception& error) {
        throw Exception(error.what());
    }
}

}  // namespace ov::ort
