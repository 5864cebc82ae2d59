/*
 * Offers model loading by device name and properties on top of ONNX Runtime sessions.
 * SetProperties keeps settings per device name; Compile merges them with those of the call,
 * resolves the device and opens the session that the compiled model keeps. The resolved device is
 * recorded in the compiled state and is not passed to CreateSession.
 */
#include "platform/openvino/Core.h"

#include <cstdlib>
#include <map>

#include "platform/openvino/Exception.h"
#include "platform/openvino/Model.h"
#include "platform/openvino/OrtBackend.h"

namespace ov {
namespace {

constexpr char kMulti[] = "MULTI";
constexpr char kPriorities[] = "MULTI_DEVICE_PRIORITIES";

// Cuts at commas and drops empty items: "A,,B" gives A and B, an empty text gives nothing. Blanks
// are not trimmed. The end of the text counts as a last comma, which moves start past text.size()
// and ends the loop.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// The open dimensions of the model's inputs that now have a length, by their names in the model.
std::map<std::string, int64_t> FixedDimensions(const Model& model) {
    std::map<std::string, int64_t> fixed;
    for (const PortInfo& port : model.InputPorts()) {
        for (size_t i = 0; i < port.shape.size() && i < port.dimensionNames.size(); ++i) {
            // A dimension named "N" of length 640 gives {"N": 640}; unnamed and still open ones
            // are left out. When two ports share a name, the later port's length wins.
            if (!port.dimensionNames[i].empty() && port.shape[i].is_static()) {
                fixed[port.dimensionNames[i]] = port.shape[i].get_length();
            }
        }
    }
    return fixed;
}

}  // namespace

Core::Core(const std::string&) {
    m_devices.insert("CPU");
    if (const char* extra = std::getenv("PM_OPENVINO_VIRTUAL_DEVICES")) {
        for (const std::string& name : SplitList(extra)) {
            // MULTI is a choice among devices, so it stays out of the set; IsRegistered accepts it
            // separately.
            if (name != kMulti) m_devices.insert(name);
        }
    }
}

std::shared_ptr<Model> Core::read_model(const std::string& model, const Tensor& weights) const {
    if (weights && weights.get_size() != 0)
        throw Exception("read_model: ONNX models take no separate weights");
    // Opened just to read the ports, with no dimensions fixed; Compile creates its own session
    // from the model's bytes.
    std::shared_ptr<Ort::Session> session = ort::CreateSession(model, {}, false);
    return std::make_shared<Model>(model, ort::ReadPorts(*session, true), ort::ReadPorts(*session, false));
}

bool Core::IsRegistered(const std::string& deviceName) const {
    return deviceName == kMulti || m_devices.count(deviceName) != 0;
}

void Core::SetProperties(const std::string& deviceName, const AnyMap& properties) {
    if (!IsRegistered(deviceName)) {
        throw Exception("Device with \"" + deviceName + "\" name is not registered in the OpenVINO Runtime");
    }
    AnyMap& kept = m_properties[deviceName];
    for (const auto& [key, value] : properties) kept[key] = value;
}

std::vector<std::string> Core::get_available_devices() const {
    return {m_devices.begin(), m_devices.end()};
}

CompiledModel Core::Compile(const std::shared_ptr<const Model>& model, const std::string& deviceName,
                            const AnyMap& properties) const {
    if (!model) throw Exception("compile_model: model is null");
    AnyMap settings;
    if (auto kept = m_properties.find(deviceName); kept != m_properties.end()) settings = kept->second;
    // Properties of this call win over the kept ones, for this compile only, because settings is a
    // copy. The kept ones belong to the name asked for, so MULTI does not take over those of the
    // device it picks.
    for (const auto& [key, value] : properties) settings[key] = value;

    std::string target = deviceName;
    if (deviceName == kMulti) {
        auto priorities = settings.find(kPriorities);
        if (priorities == settings.end() || priorities->second.as_string().empty()) {
            throw Exception("[MULTI] the device priority list is empty");
        }
        target.clear();
        // The first registered name in the list wins: with only CPU registered, "GPU,CPU" gives
        // CPU. A MULTI inside the list is skipped.
        for (const std::string& name : SplitList(priorities->second.as_string())) {
            if (name != kMulti && m_devices.count(name) != 0) {
                target = name;
                break;
            }
        }
        if (target.empty()) {
            throw Exception("[MULTI] none of the devices in " + priorities->second.as_string() +
                            " is available");
        }
    } else if (!IsRegistered(deviceName)) {
        throw Exception("Device with \"" + deviceName + "\" name is not registered in the OpenVINO Runtime");
    }

    auto mode = settings.find("EXECUTION_MODE_HINT");
    // Only the exact text ACCURACY makes the third argument of CreateSession false; without a hint
    // it is true.
    const bool accuracy = mode != settings.end() && mode->second.as_string() == "ACCURACY";
    auto state = std::make_shared<CompiledState>();
    int threads = 0;
    if (auto count = settings.find("INFERENCE_NUM_THREADS"); count != settings.end()) {
        try {
            // stoi accepts leading digits, so "4x" gives 4; a number too large for int also throws
            // and ends as 0.
            threads = std::stoi(count->second.as_string());
        } catch (const std::exception&) {
            threads = 0;  // not a number: every CPU
        }
    }
    state->session = ort::CreateSession(model->Bytes(), FixedDimensions(*model), !accuracy, threads);
    state->inputs = model->InputPorts();
    state->outputs = model->OutputPorts();
    state->device = target;
    return CompiledModel(std::move(state));
}

}  // namespace ov
