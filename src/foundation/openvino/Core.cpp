/*
 * Keeps a registry of device names and compiles ONNX models for them through ONNX Runtime
 * sessions. The constructor settles which devices exist; later queries, settings and compilations
 * check names against that set. Reading a model opens a session just to learn its ports, and
 * compiling opens another from the model's bytes with the dimensions fixed in between. The device
 * name decides which stored settings apply and what the result reports, but is not passed to the
 * session.
 */
#include "src/foundation/openvino/Core.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "src/foundation/openvino/Exception.h"
#include "src/foundation/openvino/Model.h"
#include "src/foundation/openvino/OrtBackend.h"

namespace ov {
namespace {

constexpr char kMulti[] = "MULTI";
constexpr char kPriorities[] = "MULTI_DEVICE_PRIORITIES";

// Empty items are skipped: "GPU,,CPU" gives "GPU" and "CPU", and an empty text gives an empty
// list.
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
        // Bounded by both lists, as a port may carry fewer names than dimensions. Unnamed or still
        // open dimensions are left out, and a name used by several ports takes the last length
        // seen.
        for (size_t i = 0; i < port.shape.size() && i < port.dimensionNames.size(); ++i) {
            if (!port.dimensionNames[i].empty() && port.shape[i].is_static()) {
                fixed[port.dimensionNames[i]] = port.shape[i].get_length();
            }
        }
    }
    return fixed;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The processor's name as the system reports it: the first "model name" of /proc/cpuinfo.
std::string ProcessorName() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // Accepts the key only at the start of the line; rfind with position 0 looks nowhere else.
        if (line.rfind("model name", 0) != 0) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = Trimmed(line.substr(colon + 1));
        if (!name.empty()) return name;
    }
    return "CPU";
}

// The library of this layer that provides a device family ("GPU.1" belongs to "GPU").
std::string OwnLibrary(const std::string& deviceName) {
    // Without a dot, find returns npos and substr keeps the whole name. "GPU.1" becomes "gpu" and
    // then "libopenvino_intel_gpu_plugin.so".
    std::string family = deviceName.substr(0, deviceName.find('.'));
    for (char& c : family) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "libopenvino_intel_" + family + "_plugin.so";
}

// The device families whose plug-in list entry names this layer's library; nullopt without a list.
std::optional<std::set<std::string>> EnabledFamilies(const std::string& xmlConfigFile) {
    // No list differs from a list without matches: nullopt leaves the devices unfiltered, while an
    // empty set makes the constructor remove them all, CPU included.
    if (xmlConfigFile.empty()) return std::nullopt;
    std::ifstream file(xmlConfigFile, std::ios::binary);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    const std::string content = text.str();
    // Matches only entries with location directly before name, both in double quotes. Static, so
    // the pattern is compiled once.
    static const std::regex entry(R"re(<plugin\s+location="([^"]*)"\s+name="([^"]*)")re");
    std::set<std::string> enabled;
    for (auto it = std::sregex_iterator(content.begin(), content.end(), entry); it != std::sregex_iterator();
         ++it) {
        const std::string location = (*it)[1];
        const std::string name = (*it)[2];
        if (location == OwnLibrary(name)) enabled.insert(name);
    }
    return enabled;
}

}  // namespace

Core::Core(const std::string& xmlConfigFile) {
    m_devices.insert("CPU");
    if (const char* extra = std::getenv("PM_OPENVINO_VIRTUAL_DEVICES")) {
        for (const std::string& name : SplitList(extra)) {
            // MULTI is a selector among devices, not a device, so it never enters the set;
            // IsRegistered accepts it separately.
            if (name != kMulti) m_devices.insert(name);
        }
    }
    if (const auto enabled = EnabledFamilies(xmlConfigFile)) {
        for (auto it = m_devices.begin(); it != m_devices.end();) {
            const std::string family = it->substr(0, it->find('.'));
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            // Families are compared, so an entry "GPU" keeps both "GPU.0" and "GPU.1".
            it = enabled->count(family) != 0 ? std::next(it) : m_devices.erase(it);
        }
    }
    const std::string processor = ProcessorName();
    for (const std::string& device : m_devices) {
        m_deviceNames[device] = device == "CPU" ? processor : device + " (runs on the CPU)";
    }
}

Any Core::get_property(const std::string& deviceName, const std::string& name) const {
    // Looks among the real devices only, so asking about MULTI throws here although SetProperties
    // and Compile accept it.
    auto device = m_deviceNames.find(deviceName);
    if (device == m_deviceNames.end()) {
        throw Exception("Device with \"" + deviceName + "\" name is not registered in the OpenVINO Runtime");
    }
    if (name == "SUPPORTED_PROPERTIES") {
        return Any(std::vector<std::string>{"SUPPORTED_PROPERTIES", "FULL_DEVICE_NAME",
                                            "OPTIMIZATION_CAPABILITIES"});
    }
    if (name == "FULL_DEVICE_NAME") return Any(device->second);
    if (name == "OPTIMIZATION_CAPABILITIES") return Any("FP32");
    throw Exception("Unsupported property " + name + " by " + deviceName + " device");
}

std::shared_ptr<Model> Core::read_model(const std::string& model, const Tensor& weights) const {
    if (weights && weights.get_size() != 0)
        throw Exception("read_model: ONNX models take no separate weights");
    // This session serves only to read the input and output ports and is released on return. No
    // dimensions are fixed yet.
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
    // Merges by key: a repeated key takes the new value, and keys set earlier but not named now
    // stay.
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
    // Stored settings are looked up under the requested name, so a MULTI compilation uses those
    // set for MULTI, not those of the device it picks. Properties given with the call then
    // override them.
    if (auto kept = m_properties.find(deviceName); kept != m_properties.end()) settings = kept->second;
    for (const auto& [key, value] : properties) settings[key] = value;

    std::string target = deviceName;
    if (deviceName == kMulti) {
        auto priorities = settings.find(kPriorities);
        if (priorities == settings.end() || priorities->second.as_string().empty()) {
            throw Exception("[MULTI] the device priority list is empty");
        }
        target.clear();
        // The first registered name in list order wins: with only CPU registered, "GPU.1,CPU"
        // picks CPU. MULTI inside its own list is passed over.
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
    // Only the exact value "ACCURACY" passes false as the session's third argument, as read_model
    // does; a missing or different hint passes true.
    const bool accuracy = mode != settings.end() && mode->second.as_string() == "ACCURACY";
    auto state = std::make_shared<CompiledState>();
    int threads = 0;
    if (auto count = settings.find("INFERENCE_NUM_THREADS"); count != settings.end()) {
        try {
            // stoi reads leading digits, so "4x" gives 4; text without a number or out of int
            // range throws and lands in the handler.
            threads = std::stoi(count->second.as_string());
        } catch (const std::exception&) {
            threads = 0;  // not a number: every CPU
        }
    }
    // The ports may have been given fixed lengths since reading, so the session is built anew from
    // the bytes with those lengths by name.
    state->session = ort::CreateSession(model->Bytes(), FixedDimensions(*model), !accuracy, threads);
    state->inputs = model->InputPorts();
    state->outputs = model->OutputPorts();
    // The resolved name, so a model compiled for MULTI reports the device that was picked.
    state->device = target;
    return CompiledModel(std::move(state));
}

}  // namespace ov
