#pragma once
// What every engine plug-in does alike: it keeps its last message and the port shapes it
// recorded, answers the shape queries from them, and checks a run's arguments the same way. The
// message and shapes are guarded, so an engine whose runs may overlap records them through
// SetLastMessage and RecordRunShapes.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "src/foundation/engine/include/IImageAIInference.h"

class EngineBase : public IImageAIInference {
public:
    int32_t GetInputShape(uint32_t index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3,
                          int64_t* d4) override;
    int32_t GetOutputShape(uint32_t index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3,
                           int64_t* d4) override;
    std::string GetLastMessage() override;
    void SetThreadCount(int32_t count) override { m_threadCount = count; }

    // The CPUs this process may run on (its affinity mask), at least 1.
    static int32_t AvailableCpuCount();

protected:
    // Keeps ONNX Runtime's telemetry off (QuietRuntimeTelemetry) before the engine makes the
    // runtime's environment.
    EngineBase();

    static constexpr char kOtherException[] = "another exception error.";

    // The bundled ONNX Runtime starts a telemetry layer with every environment, and that layer
    // leaves an empty "mat-debug-<pid>.log" in the temporary folder of each process. Its switch is
    // the variable ORT_DISABLE_TELEMETRY, read when the environment is made: set to 1 here unless
    // the process set it already (the program does, in main, before any thread runs). Once a process.
    static void QuietRuntimeTelemetry();

    // The engine's own failure lines go to standard output, without a line end.
    __attribute__((format(printf, 1, 2))) static void Console(const char* format, ...);

    // The output channels of an image run: the output C of `shapes`, 3 without a record.
    static int64_t ImageRunChannels(const int64_t* shapes) { return shapes != nullptr ? shapes[5] : 3; }
    static bool ImageRunOutputValid(const float* output, int32_t outWidth, int32_t outHeight,
                                    int64_t channels) {
        return output != nullptr && outWidth > 0 && outHeight > 0 && channels > 0 && channels <= 65535;
    }
    static bool DetectorOutputValid(float** output, uint64_t* count, uint64_t* dim1, uint64_t* dim2) {
        return output != nullptr && count != nullptr && dim1 != nullptr && dim2 != nullptr;
    }
    // The second and third dimension of a detector's output; one it lacks is reported as 0.
    template <class Shape>
    static void ReportDetectorDims(const Shape& shape, uint64_t* dim1, uint64_t* dim2) {
        *dim1 = shape.size() > 1 ? static_cast<uint64_t>(shape[1]) : 0;
        *dim2 = shape.size() > 2 ? static_cast<uint64_t>(shape[2]) : 0;
    }

    // The thread count asked for, else every CPU the process may use.
    int32_t ThreadCount() const { return m_threadCount > 0 ? m_threadCount : AvailableCpuCount(); }

    // The message and the shapes of a run, for runs that may overlap another.
    void SetLastMessage(std::string message);
    void RecordRunShapes(std::vector<int64_t> inputShape, std::vector<int64_t> outputShape);

    // Guards the members below; runs of one engine call the setters above from their own threads.
    mutable std::mutex m_stateMutex;

    std::string m_lastMessage;
    int32_t m_threadCount = 0;
    std::vector<std::vector<int64_t>> m_inputShapes;
    std::vector<std::vector<int64_t>> m_outputShapes;
};
