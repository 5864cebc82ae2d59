#pragma once
// Device properties of the inference runtime layer, under the OpenVINO runtime's names and keys.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "src/foundation/openvino/Tensor.h"

namespace ov {

// A property value, kept as the text the runtime would print for it.
class Any {
public:
    Any() = default;
    Any(std::string text) : m_text(std::move(text)) {}  // NOLINT: implicit like the runtime's own
    Any(const char* text) : m_text(text) {}             // NOLINT
    Any(bool value) : m_text(value ? "YES" : "NO") {}   // NOLINT
    // A list value (property names); its text joins the items with blanks.
    Any(std::vector<std::string> items);  // NOLINT
    const std::string& as_string() const { return m_text; }
    const std::vector<std::string>& as_list() const { return m_items; }

private:
    std::string m_text;
    std::vector<std::string> m_items;
};

inline Any::Any(std::vector<std::string> items) : m_items(std::move(items)) {
    for (const std::string& item : m_items) {
        if (!m_text.empty()) m_text.push_back(' ');
        m_text.append(item);
    }
}

using AnyMap = std::map<std::string, Any>;
using PropertyValue = std::pair<std::string, Any>;

namespace hint {

enum class ExecutionMode { PERFORMANCE, ACCURACY };
enum class SchedulingCoreType { ANY_CORE, PCORE_ONLY, ECORE_ONLY };

inline PropertyValue execution_mode(ExecutionMode mode) {
    return {"EXECUTION_MODE_HINT", mode == ExecutionMode::PERFORMANCE ? "PERFORMANCE" : "ACCURACY"};
}
inline PropertyValue inference_precision(const element::Type& type) {
    return {"INFERENCE_PRECISION_HINT", type.get_type_name()};
}
inline PropertyValue scheduling_core_type(SchedulingCoreType type) {
    const char* names[] = {"ANY_CORE", "PCORE_ONLY", "ECORE_ONLY"};
    return {"SCHEDULING_CORE_TYPE", names[static_cast<int>(type)]};
}
inline PropertyValue enable_cpu_pinning(bool enable) {
    return {"ENABLE_CPU_PINNING", enable};
}

}  // namespace hint

namespace device {

// The device list of "MULTI", joined by commas in priority order.
template <class... Names>
PropertyValue priorities(const Names&... names) {
    std::string joined;
    auto append = [&joined](const std::string& name) {
        if (!joined.empty()) joined.push_back(',');
        joined.append(name);
    };
    (append(names), ...);
    return {"MULTI_DEVICE_PRIORITIES", joined};
}

}  // namespace device

// Threads of one inference on the CPU; 0 lets the runtime layer use every CPU the process may use.
inline PropertyValue inference_num_threads(int count) {
    return {"INFERENCE_NUM_THREADS", std::to_string(count)};
}

}  // namespace ov
