/*
 * Binds caller tensors to the inputs and outputs of a compiled model, runs its ONNX Runtime
 * session and hands out the results. The setters fill slots in a state block that copies of a
 * request share. start_async() calls Run() on the calling thread and stores a failure instead of
 * throwing it, and wait() then rethrows it. Inputs must therefore be set before start_async(), and
 * unbound outputs can be read only after a run that succeeded.
 */
#include "src/foundation/openvino/InferRequest.h"

#include <onnxruntime_cxx_api.h>

#include "src/foundation/openvino/CompiledModel.h"
#include "src/foundation/openvino/Exception.h"

namespace ov {

struct InferRequest::State {
    // Shared ownership keeps the session and the port names alive while the request exists; Run()
    // passes raw pointers to those names.
    std::shared_ptr<const CompiledState> compiled;
    std::vector<Tensor> inputs;
    // One slot per model output; an empty slot means that the runtime allocates that output.
    std::vector<Tensor> boundOutputs;
    // The values of the last run; tensors handed out share them.
    std::shared_ptr<std::vector<Ort::Value>> results;
    std::exception_ptr failure;
    bool running = false;
};

namespace {

std::vector<int64_t> ToOrtShape(const Shape& shape) {
    // Iterators do not convert to int64_t, so the braces pick the range constructor and convert
    // each length.
    return {shape.begin(), shape.end()};
}

// The value only views the tensor's memory, so the tensor must outlive its use.
Ort::Value WrapTensor(const Tensor& tensor, const Ort::MemoryInfo& memory) {
    std::vector<int64_t> shape = ToOrtShape(tensor.get_shape());
    return Ort::Value::CreateTensor<float>(memory, tensor.data<float>(), tensor.get_size(), shape.data(),
                                           shape.size());
}

// Ranks must match and fixed dimensions must be equal, while open ones accept any length. For a
// port [1,3,?,?], [1,3,480,640] passes and [1,1,480,640] fails at index 1.
void CheckInputShape(const PortInfo& port, const Tensor& tensor) {
    const Shape& shape = tensor.get_shape();
    bool fits = shape.size() == port.shape.size();
    // Testing fits first keeps a tensor of higher rank from indexing past the port's shape.
    for (size_t i = 0; fits && i < shape.size(); ++i) {
        fits = !port.shape[i].is_static() || static_cast<int64_t>(shape[i]) == port.shape[i].get_length();
    }
    if (!fits) {
        throw Exception("The input tensor size is not equal to the model input type: got " +
                        ShapeToString(shape) + " expecting " + port.shape.to_string() + ".");
    }
}

}  // namespace

InferRequest::InferRequest(std::shared_ptr<const CompiledState> compiled)
    : m_state(std::make_shared<State>()) {
    m_state->compiled = std::move(compiled);
    m_state->inputs.resize(m_state->compiled->inputs.size());
    m_state->boundOutputs.resize(m_state->compiled->outputs.size());
}

void InferRequest::set_input_tensor(const Tensor& tensor) {
    set_input_tensor(0, tensor);
}

void InferRequest::set_input_tensor(size_t index, const Tensor& tensor) {
    if (!m_state) throw Exception("set_input_tensor: the request is empty");
    if (m_state->running) throw Busy("Infer Request is busy");
    if (index >= m_state->inputs.size())
        throw Exception("set_input_tensor: no input " + std::to_string(index));
    // Called for its type check alone, which also rejects a default-constructed Tensor because its
    // type is undefined.
    tensor.data<float>();  // only 32-bit float tensors are supported
    m_state->inputs[index] = tensor;
}

void InferRequest::set_output_tensor(const Tensor& tensor) {
    set_output_tensor(0, tensor);
}

void InferRequest::set_output_tensor(size_t index, const Tensor& tensor) {
    if (!m_state) throw Exception("set_output_tensor: the request is empty");
    if (m_state->running) throw Busy("Infer Request is busy");
    if (index >= m_state->boundOutputs.size())
        throw Exception("set_output_tensor: no output " + std::to_string(index));
    tensor.data<float>();
    m_state->boundOutputs[index] = tensor;
}

Tensor InferRequest::get_output_tensor(size_t index) const {
    if (!m_state) throw Exception("get_output_tensor: the request is empty");
    if (index >= m_state->boundOutputs.size())
        throw Exception("get_output_tensor: no output " + std::to_string(index));
    // A bound output is the caller's own tensor, so it is returned even before a run.
    if (m_state->boundOutputs[index]) return m_state->boundOutputs[index];
    if (!m_state->results || index >= m_state->results->size()) {
        throw Exception("get_output_tensor: the request has not run yet");
    }
    Ort::Value& value = (*m_state->results)[index];
    if (!value.IsTensor()) throw Exception("get_output_tensor: output is not a tensor");
    auto info = value.GetTensorTypeAndShapeInfo();
    Shape shape;
    for (int64_t length : info.GetShape()) shape.push_back(static_cast<size_t>(length));
    // Other element types are marked undefined, so data<float>() throws on them while the untyped
    // data() still gives the pointer.
    const element::Type type =
        info.GetElementType() == ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT ? element::f32 : element::undefined;
    // Passing the whole result vector as owner keeps this memory valid after the request drops its
    // results for the next run.
    return Tensor(type, shape, value.GetTensorMutableRawData(), m_state->results);
}

void InferRequest::Run() {
    const CompiledState& compiled = *m_state->compiled;
    Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    std::vector<const char*> inputNames;
    std::vector<Ort::Value> inputValues;
    for (size_t i = 0; i < compiled.inputs.size(); ++i) {
        const Tensor& tensor = m_state->inputs[i];
        // Missing or misshapen inputs throw here, before the previous results are released, so
        // those stay readable.
        if (!tensor) throw Exception("Input tensor " + compiled.inputs[i].name + " is not set");
        CheckInputShape(compiled.inputs[i], tensor);
        inputNames.push_back(compiled.inputs[i].name.c_str());
        inputValues.push_back(WrapTensor(tensor, memory));
    }
    std::vector<const char*> outputNames;
    auto results = std::make_shared<std::vector<Ort::Value>>();
    for (size_t i = 0; i < compiled.outputs.size(); ++i) {
        outputNames.push_back(compiled.outputs[i].name.c_str());
        const Tensor& bound = m_state->boundOutputs[i];
        // A null value asks the runtime to allocate the output; a wrapped tensor makes it write
        // into the caller's memory.
        results->push_back(bound ? WrapTensor(bound, memory) : Ort::Value(nullptr));
    }
    // The previous run's outputs go now; tensors already handed out keep them alive.
    m_state->results.reset();
    // If this throws, the results stay empty and get_output_tensor() reports unbound outputs as
    // not yet run.
    compiled.session->Run(Ort::RunOptions{nullptr}, inputNames.data(), inputValues.data(), inputValues.size(),
                          outputNames.data(), results->data(), results->size());
    m_state->results = std::move(results);
}

void InferRequest::start_async() {
    if (!m_state) throw Exception("start_async: the request is empty");
    if (m_state->running) throw Busy("Infer Request is busy");
    m_state->running = true;
    // Drops a failure that no wait() collected, so it cannot be blamed on this run.
    m_state->failure = nullptr;
    try {
        Run();
    } catch (const Exception&) {
        // Kept as it is, so its derived type survives until wait(); the handlers below convert
        // other errors to ov::Exception with the same text.
        m_state->failure = std::current_exception();
    } catch (const Ort::Exception& error) {
        m_state->failure = std::make_exception_ptr(Exception(error.what()));
    } catch (const std::exception& error) {
        m_state->failure = std::make_exception_ptr(Exception(error.what()));
    }
    m_state->running = false;
}

void InferRequest::wait() {
    if (!m_state) throw Exception("wait: the request is empty");
    if (m_state->failure) {
        std::exception_ptr failure = m_state->failure;
        // Cleared before the rethrow, so a failure is reported once and a second wait() returns
        // normally.
        m_state->failure = nullptr;
        std::rethrow_exception(failure);
    }
}

void InferRequest::infer() {
    start_async();
    wait();
}

}  // namespace ov
