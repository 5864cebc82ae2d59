#pragma once
// The entry point of the inference runtime layer: reads models, keeps device properties and
// compiles models for a device. "CPU" is always present and "MULTI" picks the first present
// device of its priority list. The environment variable PM_OPENVINO_VIRTUAL_DEVICES (a comma
// list such as "NPU,GPU") adds devices for tests; all of them execute on the CPU. A plug-in list
// file given to the constructor keeps only the devices whose entry names this layer's library
// for them ("libopenvino_intel_cpu_plugin.so", "..._gpu_...", "..._npu_..."); no file keeps all.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "src/foundation/openvino/CompiledModel.h"
#include "src/foundation/openvino/Properties.h"
#include "src/foundation/openvino/Tensor.h"

namespace ov {

class Model;

class Core {
public:
    explicit Core(const std::string& xmlConfigFile = {});

    // Reads an ONNX model from its bytes; weights must be an empty tensor (ONNX carries its own).
    // Throws ov::Exception with the runtime's text when the bytes are no model.
    std::shared_ptr<Model> read_model(const std::string& model, const Tensor& weights) const;

    // Throws ov::Exception for a device that is not registered.
    void set_property(const std::string& deviceName, const AnyMap& properties) {
        SetProperties(deviceName, properties);
    }
    template <class... Properties>
    void set_property(const std::string& deviceName, Properties&&... properties) {
        SetProperties(deviceName, AnyMap{std::forward<Properties>(properties)...});
    }

    CompiledModel compile_model(const std::shared_ptr<const Model>& model, const std::string& deviceName,
                                const AnyMap& properties = {}) const {
        return Compile(model, deviceName, properties);
    }
    template <class... Properties>
    CompiledModel compile_model(const std::shared_ptr<const Model>& model, const std::string& deviceName,
                                Properties&&... properties) const {
        return Compile(model, deviceName, AnyMap{std::forward<Properties>(properties)...});
    }

    std::vector<std::string> get_available_devices() const;

    // "SUPPORTED_PROPERTIES" gives the list of property names (Any::as_list); any listed name gives
    // its value as text. Throws ov::Exception for an unknown device or property name.
    Any get_property(const std::string& deviceName, const std::string& name) const;

private:
    bool IsRegistered(const std::string& deviceName) const;
    void SetProperties(const std::string& deviceName, const AnyMap& properties);
    CompiledModel Compile(const std::shared_ptr<const Model>& model, const std::string& deviceName,
                          const AnyMap& properties) const;

    std::set<std::string> m_devices;
    std::map<std::string, std::string> m_deviceNames;  // FULL_DEVICE_NAME of each device
    std::map<std::string, AnyMap> m_properties;
};

}  // namespace ov
