#pragma once
// A model compiled for one device of the inference runtime layer; every device executes on
// ONNX Runtime's CPU provider. Copies share the compiled session.

#include <memory>
#include <string>
#include <vector>

#include "src/foundation/openvino/Model.h"

namespace Ort {
struct Session;
}

namespace ov {

class InferRequest;

// What a compiled model and its requests share.
struct CompiledState {
    std::shared_ptr<Ort::Session> session;
    std::vector<PortInfo> inputs;
    std::vector<PortInfo> outputs;
    std::string device;
};

class CompiledModel {
public:
    CompiledModel() = default;
    explicit CompiledModel(std::shared_ptr<const CompiledState> state) : m_state(std::move(state)) {}

    explicit operator bool() const { return m_state != nullptr; }
    InferRequest create_infer_request() const;
    // The device the model was compiled for ("CPU", or the device "MULTI" chose).
    const std::string& Device() const;

private:
    std::shared_ptr<const CompiledState> m_state;
};

}  // namespace ov
