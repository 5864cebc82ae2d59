/*
 * Holds an engine's last message and recorded shapes behind one mutex. Both shape queries pass
 * their list to one helper while they hold the lock, and the setters move their by-value arguments
 * into place. Construction also settles one environment variable for the process.
 */
#include "src/foundation/enginecommon/EngineBase.h"

#include <sched.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Writes dimension k through the k-th address when that address is set and the shape has more
// than k dimensions; an index without a recorded shape writes nothing and gives 0.
int32_t AnswerShapeQuery(const std::vector<std::vector<int64_t>>& shapes, uint32_t index, int64_t* d0,
                         int64_t* d1, int64_t* d2, int64_t* d3, int64_t* d4) {
    if (index >= shapes.size()) return 0;
    const std::vector<int64_t>& shape = shapes[index];
    int64_t* const targets[] = {d0, d1, d2, d3, d4};
    for (size_t k = 0; k < 5 && k < shape.size(); ++k) {
        if (targets[k] != nullptr) *targets[k] = shape[k];
    }
    // The full rank is returned even above five: {1, 3, 224, 224} writes d0 to d3, leaves d4
    // untouched and gives 4.
    return static_cast<int32_t>(shape.size());
}

}  // namespace

EngineBase::EngineBase() {
    QuietRuntimeTelemetry();
}

void EngineBase::QuietRuntimeTelemetry() {
    static std::once_flag once;
    // The final 0 keeps a value the environment already holds.
    std::call_once(once, [] { ::setenv("ORT_DISABLE_TELEMETRY", "1", 0); });
}

int32_t EngineBase::GetInputShape(uint32_t index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3,
                                  int64_t* d4) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return AnswerShapeQuery(m_inputShapes, index, d0, d1, d2, d3, d4);
}

int32_t EngineBase::GetOutputShape(uint32_t index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3,
                                   int64_t* d4) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return AnswerShapeQuery(m_outputShapes, index, d0, d1, d2, d3, d4);
}

std::string EngineBase::GetLastMessage() {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_lastMessage;
}

void EngineBase::SetLastMessage(std::string message) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_lastMessage = std::move(message);
}

void EngineBase::RecordRunShapes(std::vector<int64_t> inputShape, std::vector<int64_t> outputShape) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // Each run replaces the whole list, so only index 0 answers afterwards. One lock covers both
    // lists, which keeps input and output from the same run.
    m_inputShapes = {std::move(inputShape)};
    m_outputShapes = {std::move(outputShape)};
}

void EngineBase::Console(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // A line without an end could otherwise sit in the buffer.
    std::fflush(stdout);
}

int32_t EngineBase::AvailableCpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    // Reached when the mask cannot be read; hardware_concurrency may answer 0, hence the lower
    // bound.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}
